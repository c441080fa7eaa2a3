// Downloads run for real: files the server sends and files the page makes land in the
// desktop's download folder under a free name, the user's own files untouched, and a download
// that breaks off leaves nothing behind.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "e2e/support/notification_server.h"
#include "e2e/support/shell_test.h"
#include "e2e/support/wait.h"

namespace cpt::e2e {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string rather than an error, so the waits below can
// poll files that are not written yet.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class DownloadsTest : public ShellTest {
  protected:
    fs::path downloads() const { return session.home() / "Downloads"; }

    // The files the user sees in the download folder (the hidden staging folder aside).
    std::vector<std::string> visible_files() const {
        std::vector<std::string> names;
        std::error_code error;
        // The error_code overload means a Downloads folder that does not exist yet, before any
        // download, gives an empty list instead of throwing.
        for (const auto& entry : fs::directory_iterator(downloads(), error)) {
            const std::string name = entry.path().filename().string();
            // Names starting with a dot are skipped, so the hidden staging folder never counts
            // among the user's files.
            if (!name.starts_with(".")) names.push_back(name);
        }
        // Sorted so that the expected lists can be written in byte order: "report (1).pdf" comes
        // before "report.pdf" because a space (0x20) sorts before a dot (0x2E).
        std::sort(names.begin(), names.end());
        return names;
    }

    bool staging_is_empty() const {
        std::error_code error;
        // A staging folder that is missing also counts as empty: is_empty then sets the error, and
        // the error turns the result true.
        return fs::is_empty(downloads() / ".counselport-downloads", error) || error;
    }

    bool has_files(const std::vector<std::string>& names) {
        // Only the exact set of names ends the wait; one extra or one missing file keeps it false
        // until the wait runs out.
        return wait_until([&] { return visible_files() == names; });
    }

    // After the driver has answered: a navigation that turns into a download stops the page's
    // requests under way, the driver's answer among them.
    void follow_link(const std::string& href, bool download_attribute = false) {
        // The href is pasted inside a single-quoted script string, so it must not contain a single
        // quote.
        page_later("const link = document.createElement('a'); link.href = '" + href + "';" +
                   (download_attribute ? "link.download = '';" : "") +
                   "document.body.appendChild(link); link.click(); link.remove();");
    }
};

TEST_F(DownloadsTest, TheSameDownloadTwiceGivesTwoFilesAndTheUsersOwnFileStays) {
    fs::create_directories(downloads());
    // The user's own file is there before the shell starts, so the first download must take the
    // next free name.
    std::ofstream(downloads() / "report.pdf") << "the user's edited copy";
    start();

    follow_link("/attachment?name=report.pdf&text=first");
    // Traced: report.pdf is taken, so the first download becomes "report (1).pdf" and the second
    // becomes "report (2).pdf".
    ASSERT_TRUE(has_files({"report (1).pdf", "report.pdf"}))
        << testing::PrintToString(visible_files());
    follow_link("/attachment?name=report.pdf&text=second");
    ASSERT_TRUE(has_files({"report (1).pdf", "report (2).pdf", "report.pdf"}))
        << testing::PrintToString(visible_files());

    EXPECT_EQ(contents(downloads() / "report.pdf"), "the user's edited copy");
    EXPECT_EQ(contents(downloads() / "report (1).pdf"), "first");
    EXPECT_EQ(contents(downloads() / "report (2).pdf"), "second");
    EXPECT_TRUE(staging_is_empty());
    // The page is still at "/": the navigation turned into a download and never left the page.
    EXPECT_EQ(page("return location.pathname;"), "/");
    const std::string log = session.log_text();
    EXPECT_NE(
        log.find("[INFO] download saved: " + (downloads() / "report (1).pdf").string() + "\n"),
        std::string::npos)
        << log;
    EXPECT_NE(
        log.find("[INFO] download saved: " + (downloads() / "report (2).pdf").string() + "\n"),
        std::string::npos)
        << log;
}

// The file manager the notification's click opens writes down the folder it was given.
TEST_F(DownloadsTest, EachOutcomeIsNotifiedAndAClickShowsTheFolder) {
    const fs::path shown = session.home() / "shown-folders.txt";
    const fs::path file_manager = session.home() / "file-manager.sh";
    std::ofstream(file_manager) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << shown.string()
                                << "'\n";
    // owner_all includes execute permission, which the entry's Exec line needs to run the script.
    fs::permissions(file_manager, fs::perms::owner_all);
    std::ofstream(session.home() / ".local/share/applications/cpt-test-files.desktop")
        << "[Desktop Entry]\nType=Application\nName=Test files\nExec=" << file_manager.string()
        << " %u\nMimeType=inode/directory;\n";
    // Append mode keeps any lines the session already put in mimeapps.list.
    std::ofstream(session.home() / ".config/mimeapps.list", std::ios::app)
        << "inode/directory=cpt-test-files.desktop\n";
    // The notification server is set up on the session bus before the shell starts, so the shell's
    // first notification already reaches it.
    NotificationServer server(session.environment.at("DBUS_SESSION_BUS_ADDRESS"));
    start();

    follow_link("/attachment?name=report.pdf");
    ASSERT_TRUE(server.wait_for_posts(1));
    EXPECT_EQ(server.posted[0].summary, "Download complete");
    EXPECT_EQ(server.posted[0].body, "report.pdf is in Downloads");
    EXPECT_NE(
        std::find(server.posted[0].actions.begin(), server.posted[0].actions.end(), "default"),
        server.posted[0].actions.end());
    server.click(1);
    EXPECT_TRUE(wait_until([&] {
        return contents(shown).find(downloads().string()) != std::string::npos;
    })) << contents(shown);

    follow_link("/broken-attachment");
    // The same server keeps counting posts, so the failure is the second post, at index 1.
    ASSERT_TRUE(server.wait_for_posts(2));
    EXPECT_EQ(server.posted[1].summary, "Download failed");
    EXPECT_EQ(server.posted[1].body, "broken.bin could not be saved.");
}

TEST_F(DownloadsTest, FilesMadeByPageScriptNeverReplaceEachOther) {
    start();
    // Both blobs are saved under the same suggested name, and which one lands first is not fixed;
    // the texts are sorted before comparing for that reason.
    for (const char* text : {"one", "two"}) {
        page(std::string("const link = document.createElement('a');"
                         "link.href = URL.createObjectURL(new Blob(['") +
             text +
             "'], {type: 'text/plain'}));"
             "link.download = 'notes.txt'; document.body.appendChild(link); link.click();");
    }
    ASSERT_TRUE(has_files({"notes (1).txt", "notes.txt"}))
        << testing::PrintToString(visible_files());
    std::vector<std::string> texts = {contents(downloads() / "notes.txt"),
                                      contents(downloads() / "notes (1).txt")};
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"one", "two"}));
}

TEST_F(DownloadsTest, ADownloadThatBreaksOffIsReportedAndLeavesNothingBehind) {
    start();
    follow_link("/broken-attachment");
    EXPECT_TRUE(wait_until([&] {
        // The wait is on the log because a failed download leaves no file to wait for.
        return session.log_text().find("[INFO] download failed: broken.bin: ") != std::string::npos;
    })) << session.log_text();
    EXPECT_TRUE(visible_files().empty()) << testing::PrintToString(visible_files());
    EXPECT_TRUE(staging_is_empty());
    EXPECT_EQ(page("return location.pathname;"), "/");
}

}  // namespace
}  // namespace cpt::e2e
