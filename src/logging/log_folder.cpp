/*
 * Works out where logs go for an application identifier and creates that folder. log_folder_for
 * decides from the OS and the given HOME and XDG_STATE_HOME values. log_folder feeds it this
 * system's OS and environment, and create_log_folder makes the resulting folder exist.
 */
#include "logging/log_folder.h"

#include <system_error>

namespace cpt::logging {

Result<std::filesystem::path> log_folder_for(config::TargetOs os, std::string_view identifier,
                                             const std::optional<std::string>& home,
                                             const std::optional<std::string>& xdg_state_home) {
    // XDG_STATE_HOME is used only on Linux and only when it starts with '/'; a value like "state",
    // or an empty one, falls back to HOME. With XDG_STATE_HOME=/var/s and identifier "app", the
    // folder is /var/s/app.
    if (os == config::TargetOs::Linux && xdg_state_home && !xdg_state_home->empty() &&
        xdg_state_home->front() == '/')
        return std::filesystem::path(*xdg_state_home) / identifier;
    // HOME is needed only when XDG_STATE_HOME was not used; an empty HOME counts as missing.
    if (!home || home->empty()) return fail("cannot determine the user's home folder");
    std::filesystem::path base(*home);
    if (os == config::TargetOs::MacOs) return base / "Library" / "Logs" / identifier;
    // Any OS other than macOS, Linux included, gets <home>/.local/state/<identifier>.
    return base / ".local" / "state" / identifier;
}

Result<std::filesystem::path> log_folder(std::string_view identifier,
                                         const config::EnvLookup& env) {
    return log_folder_for(config::kThisOs, identifier, config::home_folder(env),
                          env("XDG_STATE_HOME"));
}

Result<void> create_log_folder(const std::filesystem::path& folder) {
    std::error_code error;
    // create_directories reports no error when the folder already exists, so only a real failure
    // produces the message.
    std::filesystem::create_directories(folder, error);
    if (error) return fail("cannot create log folder " + folder.string() + ": " + error.message());
    return success();
}

}  // namespace cpt::logging
