/*
 * Checks the Chromium command line built from LaunchSettings. The executable comes first, followed
 * by the shell's own profile, cache, window class, user agent and size, and flags that quiet
 * background activity. The pipe is the only debugging channel, and the placeholder page is the
 * last argument. Only running_as_root decides the sandbox flag.
 */
#include "platform/chromium/launch_flags.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace cpt::platform::chromium {
namespace {

// Fixed settings with no window position; only the root flag varies between tests.
LaunchSettings settings(bool root) {
    return LaunchSettings{
        .executable = "/usr/bin/chromium",
        .profile = "/home/u/.local/share/com.counselport.desktop/chromium",
        .cache = "/home/u/.cache/com.counselport.desktop/chromium",
        .window_class = "com.counselport.desktop",
        .user_agent = "CounselportDesktop/0.1.0 (compatible; Counselport Desktop)",
        .width = 1280,
        .height = 800,
        .position = std::nullopt,
        .running_as_root = root};
}

// Matches a whole argument exactly, so flags that carry a value are checked with their full text.
bool has(const std::vector<std::string>& args, const std::string& flag) {
    return std::find(args.begin(), args.end(), flag) != args.end();
}

TEST(LaunchArguments, TheBrowserRunsOnTheShellsProfileAndSpeaksOnlyOverThePipe) {
    auto args = launch_arguments(settings(false));
    EXPECT_EQ(args.front(), "/usr/bin/chromium");
    EXPECT_TRUE(has(args, "--remote-debugging-pipe"));
    EXPECT_TRUE(has(args, "--user-data-dir=/home/u/.local/share/com.counselport.desktop/chromium"));
    EXPECT_TRUE(has(args, "--disk-cache-dir=/home/u/.cache/com.counselport.desktop/chromium"));
    EXPECT_TRUE(has(args, "--class=com.counselport.desktop"));
    EXPECT_TRUE(
        has(args, "--user-agent=CounselportDesktop/0.1.0 (compatible; Counselport Desktop)"));
    // Width and height join with a comma, so 1280 and 800 give --window-size=1280,800.
    EXPECT_TRUE(has(args, "--window-size=1280,800"));
    for (const char* quiet :
         {"--no-first-run", "--no-default-browser-check", "--disable-sync", "--disable-extensions",
          "--disable-component-update", "--disable-background-networking"})
        EXPECT_TRUE(has(args, quiet)) << quiet;
    // No debugging port, whatever form it takes; the sandbox stays on.
    for (const std::string& arg : args) {
        // Prefix checks catch the flag with or without an attached value.
        EXPECT_FALSE(arg.starts_with("--remote-debugging-port")) << arg;
        EXPECT_FALSE(arg.starts_with("--remote-debugging-address")) << arg;
    }
    EXPECT_FALSE(has(args, "--no-sandbox"));
    // The window starts on the placeholder: the shell sends it to the app once its rules hold.
    EXPECT_EQ(args.back(), std::string("--app=") + kPlaceholderUrl);
}

TEST(LaunchArguments, AsRootTheSandboxIsOff) {
    EXPECT_TRUE(has(launch_arguments(settings(true)), "--no-sandbox"));
}

}  // namespace
}  // namespace cpt::platform::chromium
