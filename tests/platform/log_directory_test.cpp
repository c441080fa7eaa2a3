/*
 * Tests open_log_directory, which creates the application's log folder under XDG_STATE_HOME when
 * needed and asks the app's opener to show it. Errors from the opener or the filesystem come back
 * as text. The fixture points XDG_STATE_HOME at a scratch folder and restores the previous value
 * afterwards.
 */
#include "platform/log_directory.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/fake_platform.h"
#include "support/scratch_folder.h"

namespace cpt::platform {
namespace {

// open_log_directory reads the process environment: point it at a scratch folder.
class OpenLogDirectory : public ::testing::Test {
  protected:
    void SetUp() override {
        // Saved only when set, so TearDown can tell an unset variable from a set one.
        if (const char* value = std::getenv("XDG_STATE_HOME")) saved_ = value;
        // The overwrite flag 1 replaces any inherited value.
        setenv("XDG_STATE_HOME", scratch.path().c_str(), 1);
    }
    void TearDown() override {
        if (saved_)
            setenv("XDG_STATE_HOME", saved_->c_str(), 1);
        else
            unsetenv("XDG_STATE_HOME");
    }

    testing::ScratchFolder scratch;
    // The folder the code is expected to use: the application identifier under the state
    // directory.
    std::filesystem::path folder = scratch.path() / "com.counselport.desktop";
    testing::FakeApp app;
    std::optional<std::string> saved_;
};

TEST_F(OpenLogDirectory, CreatesTheMissingFolderAndShowsIt) {
    ASSERT_TRUE(open_log_directory(app));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // The opener gets the folder path, exactly once.
    EXPECT_EQ(app.opener_.paths, std::vector<std::string>{folder.string()});
}

TEST_F(OpenLogDirectory, ExistingFolderIsOnlyShown) {
    std::filesystem::create_directories(folder);
    testing::write_file(folder / "counselport-desktop.log", "kept\n");
    ASSERT_TRUE(open_log_directory(app));
    // The existing file is untouched, so an existing folder is neither recreated nor emptied.
    EXPECT_EQ(testing::read_file(folder / "counselport-desktop.log"), "kept\n");
    EXPECT_EQ(app.opener_.paths.size(), 1u);
}

TEST_F(OpenLogDirectory, FailuresComeBackAsText) {
    // The opener's failure text comes back unchanged as the error.
    app.opener_.fail = "no file manager";
    auto opened = open_log_directory(app);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), "no file manager");

    testing::write_file(scratch.path() / "blocker", "");
    // A regular file where the state directory should be makes creating the folder fail; TearDown
    // undoes this setenv as well.
    setenv("XDG_STATE_HOME", (scratch.path() / "blocker").c_str(), 1);
    auto blocked = open_log_directory(app);
    ASSERT_FALSE(blocked);
    EXPECT_NE(blocked.error().find("cannot create log folder"), std::string::npos);
}

}  // namespace
}  // namespace cpt::platform
