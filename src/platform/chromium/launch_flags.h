#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cpt::platform::chromium {

struct LaunchSettings {
    std::filesystem::path executable;
    std::filesystem::path profile;  // the shell's own profile, never the user's browser profile
    std::filesystem::path cache;
    std::string window_class;  // WM_CLASS, matching the desktop entry
    std::string user_agent;
    int width = 0;
    int height = 0;
    // Where the window goes; the browser's choice when absent.
    std::optional<std::pair<int, int>> position;
    bool running_as_root = false;
};

// The browser's command line. The window starts on a blank placeholder so that the shell can
// put its rules in place before the app's first page loads. The protocol travels over the
// pipe only: a debugging port would let any local process drive the browser with the user's
// session.
std::vector<std::string> launch_arguments(const LaunchSettings& settings);

// Variables the browser gets on top of the shell's environment. Crash reports go below the
// browser's default configuration folder whatever the profile is, so that folder is the
// profile too: nothing lands in the user's own browser folders.
std::vector<std::pair<std::string, std::string>> launch_environment(const LaunchSettings& settings);

// The placeholder page the window shows until the shell sends it to the app.
inline constexpr const char* kPlaceholderUrl = "data:text/html,%3Ctitle%3ECounselport%3C/title%3E";

}  // namespace cpt::platform::chromium
