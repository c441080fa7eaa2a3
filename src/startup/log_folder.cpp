#include "startup/log_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <system_error>
#include <vector>

#include "startup/bundle_config.h"
#include "startup/unicode_text.h"

namespace cpt::logging {

namespace {

std::optional<std::string> home_from_account_database() {
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir || *found->pw_dir == '\0')
        return std::nullopt;
    return std::string(found->pw_dir);
}

constexpr TargetOs kThisOs =
#ifdef __APPLE__
    TargetOs::MacOs;
#else
    TargetOs::Linux;
#endif

}  // namespace

Result<std::filesystem::path> log_folder_for(TargetOs os, const std::optional<std::string>& home,
                                             const std::optional<std::string>& xdg_state_home) {
    const std::string& identifier = startup::bundle_config().identifier;
    if (os == TargetOs::Linux && xdg_state_home && !xdg_state_home->empty() &&
        xdg_state_home->front() == '/')
        return std::filesystem::path(*xdg_state_home) / identifier;
    if (!home || home->empty()) return fail("cannot determine the user's home folder");
    std::filesystem::path base(*home);
    if (os == TargetOs::MacOs) return base / "Library" / "Logs" / identifier;
    return base / ".local" / "state" / identifier;
}

Result<std::filesystem::path> log_folder(const startup::EnvLookup& env) {
    std::optional<std::string> home = env("HOME");
    if (!home || home->empty()) home = home_from_account_database();
    return log_folder_for(kThisOs, home, env("XDG_STATE_HOME"));
}

Result<void> create_log_folder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return fail("cannot create log folder " + folder.string() + ": " + error.message());
    return success();
}

Result<void> open_log_directory(platform::App& app) {
    auto folder = log_folder(startup::process_environment);
    if (!folder) return fail(folder.error());
    if (auto created = create_log_folder(*folder); !created) return created;
    return app.opener().open_path(startup::utf8_with_replacements(folder->string()));
}

}  // namespace cpt::logging
