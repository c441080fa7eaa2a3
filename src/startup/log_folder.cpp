/*
 * Finds the folder for the shell's logs on each system, creates it and asks the opener to show it
 * to the user.
 */
#include "startup/log_folder.h"

#include <system_error>

#include "startup/bundle_config.h"
#include "startup/unicode_text.h"

namespace cpt::logging {

Result<std::filesystem::path> log_folder_for(TargetOs os, const std::optional<std::string>& home,
                                             const std::optional<std::string>& xdg_state_home) {
    const std::string& identifier = startup::bundle_config().identifier;
    // Only an absolute XDG_STATE_HOME counts; an empty or relative value such as "state" falls
    // back to ~/.local/state/<identifier>.
    if (os == TargetOs::Linux && xdg_state_home && !xdg_state_home->empty() &&
        xdg_state_home->front() == '/')
        return std::filesystem::path(*xdg_state_home) / identifier;
    // Checked after the XDG case, so Linux with an absolute XDG_STATE_HOME needs no home folder at
    // all.
    if (!home || home->empty()) return fail("cannot determine the user's home folder");
    std::filesystem::path base(*home);
    if (os == TargetOs::MacOs) return base / "Library" / "Logs" / identifier;
    return base / ".local" / "state" / identifier;
}

Result<std::filesystem::path> log_folder(const startup::EnvLookup& env) {
    return log_folder_for(kThisOs, startup::home_folder(env), env("XDG_STATE_HOME"));
}

Result<void> create_log_folder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return fail("cannot create log folder " + folder.string() + ": " + error.message());
    return success();
}

Result<void> open_log_directory(platform::App& app) {
    CPT_TRY(auto folder, log_folder(startup::process_environment));
    // The folder may not exist before anything has been logged, so it is created before the opener
    // is asked for it.
    CPT_TRY_VOID(create_log_folder(folder));
    return app.opener().open_path(startup::utf8_with_replacements(folder.string()));
}

}  // namespace cpt::logging
