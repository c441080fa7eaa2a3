/*
 * Checks how bundle_path_for_executable maps an executable path to its bundle folder: the .app
 * above Contents/MacOS, the Contents folder for an executable one level deeper, and otherwise the
 * executable's own folder. It also checks that a bare name fails. Finally it checks that
 * running_executable_path and locate_running_bundle agree for this test binary.
 */
#include "updates/bundle_locator.h"

#include <gtest/gtest.h>

namespace cpt::updates {
namespace {

namespace fs = std::filesystem;

TEST(BundlePathForExecutable, IsTheAppFolderOrTheExecutablesFolder) {
    const std::pair<const char*, const char*> cases[] = {
        {"/Applications/Counselport.app/Contents/MacOS/counselport",
         "/Applications/Counselport.app"},
        {"/Users/a/Apps/Counselport.app/Contents/MacOS/sub/counselport",
         "/Users/a/Apps/Counselport.app/Contents"},
        {"/opt/counselport/counselport", "/opt/counselport"},
        {"/counselport", "/"},
    };
    for (const auto& [executable, bundle] : cases) {
        const auto located = bundle_path_for_executable(executable);
        ASSERT_TRUE(located.ok()) << executable;
        EXPECT_EQ(*located, fs::path(bundle)) << executable;
    }
    const auto bare = bundle_path_for_executable("counselport");
    ASSERT_FALSE(bare.ok());
    EXPECT_EQ(bare.error(), "Failed to determine updater package extract path.");
}

TEST(RunningExecutablePath, IsThisTestProgram) {
    const auto executable = running_executable_path();
    ASSERT_TRUE(executable.ok()) << executable.error();
    EXPECT_EQ(executable->filename(), "updates_tests");
    // The test binary sits outside any .app, so its bundle is simply its parent folder.
    EXPECT_EQ(*locate_running_bundle(), executable->parent_path());
}

}  // namespace
}  // namespace cpt::updates
