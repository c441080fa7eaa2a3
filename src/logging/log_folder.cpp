#include "logging/log_folder.h"

#include <system_error>

#include "config/bundle_config.h"
#include "startup/unicode_text.h"

namespace cpt::logging {

Result<std::filesystem::path> log_folder_for(config::TargetOs os,
                                             const std::optional<std::string>& home,
                                             const std::optional<std::string>& xdg_state_home) {
    const std::string& identifier = config::bundle_config().identifier;
    if (os == config::TargetOs::Linux && xdg_state_home && !xdg_state_home->empty() &&
        xdg_state_home->front() == '/')
        return std::filesystem::path(*xdg_state_home) / identifier;
    if (!home || home->empty()) return fail("cannot determine the user's home folder");
    std::filesystem::path base(*home);
    if (os == config::TargetOs::MacOs) return base / "Library" / "Logs" / identifier;
    return base / ".local" / "state" / identifier;
}

Result<std::filesystem::path> log_folder(const config::EnvLookup& env) {
    return log_folder_for(config::kThisOs, config::home_folder(env), env("XDG_STATE_HOME"));
}

Result<void> create_log_folder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return fail("cannot create log folder " + folder.string() + ": " + error.message());
    return success();
}

Result<void> open_log_directory(platform::App& app) {
    auto folder = log_folder(config::process_environment);
    if (!folder) return fail(folder.error());
    if (auto created = create_log_folder(*folder); !created) return created;
    return app.opener().open_path(startup::utf8_with_replacements(folder->string()));
}

}  // namespace cpt::logging
