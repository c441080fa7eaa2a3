#include "platform/chromium/launch_flags.h"

namespace cpt::platform::chromium {

std::vector<std::string> launch_arguments(const LaunchSettings& settings) {
    std::vector<std::string> args = {
        settings.executable.string(),
        "--remote-debugging-pipe",
        "--user-data-dir=" + settings.profile.string(),
        "--disk-cache-dir=" + settings.cache.string(),
        // A window of the shell, not a browser: no first-run or default-browser questions, no
        // sync, extensions, component updates or traffic of the browser's own.
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-sync",
        "--disable-extensions",
        "--disable-component-update",
        "--disable-background-networking",
        "--disable-default-apps",
        "--hide-crash-restore-bubble",
        "--class=" + settings.window_class,
        "--user-agent=" + settings.user_agent,
        "--window-size=" + std::to_string(settings.width) + "," + std::to_string(settings.height),
    };
    if (settings.position)
        args.push_back("--window-position=" + std::to_string(settings.position->first) + "," +
                       std::to_string(settings.position->second));
    // The sandbox cannot run as root; the caller warns about it.
    if (settings.running_as_root) args.push_back("--no-sandbox");
    args.push_back(std::string("--app=") + kPlaceholderUrl);
    return args;
}

std::vector<std::pair<std::string, std::string>> launch_environment(
    const LaunchSettings& settings) {
    return {{"CHROME_CONFIG_HOME", settings.profile.string()}};
}

}  // namespace cpt::platform::chromium
