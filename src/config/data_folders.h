#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "config/environment.h"
#include "result.h"

namespace cpt::config {

// Where the web engine keeps what must outlive a run (cookies, storage, databases) and what may
// be thrown away (the HTTP cache). Both folders belong to the shell alone; each engine keeps
// its own subfolder.
struct EngineFolders {
    std::filesystem::path data;
    std::filesystem::path cache;
};

// Where the web engine keeps the user's sessions (cookies, storage, databases) and its HTTP
// cache: ~/Library/Application Support/<identifier> and ~/Library/Caches/<identifier> on
// macOS; ${XDG_DATA_HOME:-~/.local/share}/<identifier> and ${XDG_CACHE_HOME:-~/.cache}/<identifier>
// on Linux. Removing both signs the user out of everything. Relative XDG values are ignored,
// as the base-directory rules ask.
Result<EngineFolders> engine_folders_for(TargetOs os, const std::string& identifier,
                                         const std::optional<std::string>& home,
                                         const std::optional<std::string>& xdg_data_home,
                                         const std::optional<std::string>& xdg_cache_home);

// The folders of this system, from the given environment.
Result<EngineFolders> engine_folders(const std::string& identifier, const EnvLookup& env);

}  // namespace cpt::config
