/*
 * Tests file_download, which moves a staged part file into a destination folder under the next
 * free numbered name, and download_folder_for, which picks where downloads go. The fixture keeps
 * parts in the staging folder inside a scratch folder, and SetUp creates that staging folder
 * before each test.
 */
#include "downloads/download_filing.h"

#include <gtest/gtest.h>

#include "support/scratch_folder.h"

namespace cpt::downloads {
namespace {

using testing::read_file;
using testing::ScratchFolder;
using testing::write_file;

class FileDownload : public ::testing::Test {
  protected:
    void SetUp() override { std::filesystem::create_directories(staging_folder(folder.path())); }

    std::filesystem::path staged(const std::string& content) {
        // The counter gives each staged part a distinct name within one test.
        auto path = staging_folder(folder.path()) / ("part-" + std::to_string(++count_));
        write_file(path, content);
        return path;
    }

    ScratchFolder folder;
    int count_ = 0;
};

TEST_F(FileDownload, NeverReplacesAFileAndNumbersTheNextFreeName) {
    // Numbering starts at 1 and skips names already taken. With report.pdf and report (2).pdf
    // present, the first download gets (1) and the second gets (3), and neither existing file is
    // touched.
    write_file(folder.path() / "report.pdf", "the user's own");
    write_file(folder.path() / "report (2).pdf", "an older copy");
    std::vector<std::filesystem::path> saved;
    for (const char* content : {"first", "second"}) {
        auto part = staged(content);
        auto filed = file_download(part, folder.path(), "report.pdf");
        ASSERT_TRUE(filed) << filed.error();
        // Once filed, the staged part no longer exists.
        EXPECT_FALSE(std::filesystem::exists(part));
        saved.push_back(*filed);
    }
    EXPECT_EQ(saved,
              (std::vector{folder.path() / "report (1).pdf", folder.path() / "report (3).pdf"}));
    EXPECT_EQ(read_file(folder.path() / "report.pdf"), "the user's own");
    EXPECT_EQ(read_file(folder.path() / "report (2).pdf"), "an older copy");
    EXPECT_EQ(read_file(saved[0]), "first");
    EXPECT_EQ(read_file(saved[1]), "second");
}

TEST_F(FileDownload, AFolderThatCannotTakeTheFileFailsAndLeavesNothingBehind) {
    auto part = staged("content");
    const auto gone = folder.path() / "removed meanwhile";
    auto filed = file_download(part, gone, "report.pdf");
    ASSERT_FALSE(filed);
    EXPECT_EQ(filed.error(),
              "cannot save " + (gone / "report.pdf").string() + ": No such file or directory");
    // On failure the part is still removed, and the missing folder is not created.
    EXPECT_FALSE(std::filesystem::exists(part));
    EXPECT_FALSE(std::filesystem::exists(gone));
}

TEST(DownloadFolder, IsTheDesktopsFolderElseDownloadsInTheHome) {
    EXPECT_EQ(download_folder_for("/home/u", "/home/u/Téléchargements"), "/home/u/Téléchargements");
    EXPECT_EQ(download_folder_for("/home/u", std::nullopt), "/home/u/Downloads");
    // A desktop without the folder configured names the home itself, and relative names mean
    // nothing.
    EXPECT_EQ(download_folder_for("/home/u", "/home/u"), "/home/u/Downloads");
    EXPECT_EQ(download_folder_for("/home/u", "Downloads"), "/home/u/Downloads");
}

}  // namespace
}  // namespace cpt::downloads
