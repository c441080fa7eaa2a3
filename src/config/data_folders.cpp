/*
 * Works out the web engine's data and cache folders from the target system, the home folder and
 * the XDG variables; engine_folders feeds in this process's own values.
 */
#include "config/data_folders.h"

namespace cpt::config {

namespace {

bool usable_xdg(const std::optional<std::string>& value) {
    // An XDG value counts only when it is absolute; unset, empty or relative values fall back to
    // the home-based default.
    return value && !value->empty() && value->front() == '/';
}

}  // namespace

Result<EngineFolders> engine_folders_for(TargetOs os, const std::string& identifier,
                                         const std::optional<std::string>& home,
                                         const std::optional<std::string>& xdg_data_home,
                                         const std::optional<std::string>& xdg_cache_home) {
    // macOS always needs home; Linux needs it only when an XDG value is unusable, so with both set
    // absolutely a missing HOME is no error.
    const bool need_home =
        os == TargetOs::MacOs || !usable_xdg(xdg_data_home) || !usable_xdg(xdg_cache_home);
    if (need_home && (!home || home->empty()))
        return fail("cannot determine the user's home folder");
    if (os == TargetOs::MacOs) {
        std::filesystem::path library = std::filesystem::path(*home) / "Library";
        return EngineFolders{library / "Application Support" / identifier,
                             library / "Caches" / identifier};
    }
    std::filesystem::path data = usable_xdg(xdg_data_home)
                                     ? std::filesystem::path(*xdg_data_home)
                                     : std::filesystem::path(*home) / ".local" / "share";
    std::filesystem::path cache = usable_xdg(xdg_cache_home)
                                      ? std::filesystem::path(*xdg_cache_home)
                                      : std::filesystem::path(*home) / ".cache";
    // For example, XDG_DATA_HOME=/d with no usable cache value and home /h gives /d/<id> and
    // /h/.cache/<id>.
    return EngineFolders{data / identifier, cache / identifier};
}

Result<EngineFolders> engine_folders(const std::string& identifier, const EnvLookup& env) {
    return engine_folders_for(config::kThisOs, identifier, home_folder(env), env("XDG_DATA_HOME"),
                              env("XDG_CACHE_HOME"));
}

}  // namespace cpt::config
