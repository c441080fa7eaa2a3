#pragma once

#include <optional>
#include <string>

#include "logging/log_folder.h"
#include "platform/builder.h"
#include "result.h"
#include "startup/environment.h"

namespace cpt::startup {

// Where the web engine keeps the user's sessions (cookies, storage, databases) and its HTTP
// cache: ~/Library/Application Support/<identifier> and ~/Library/Caches/<identifier> on
// macOS; ${XDG_DATA_HOME:-~/.local/share}/<identifier> and ${XDG_CACHE_HOME:-~/.cache}/<identifier>
// on Linux. Removing both signs the user out of everything. Relative XDG values are ignored,
// as the base-directory rules ask.
Result<platform::EngineFolders> engine_folders_for(
    logging::TargetOs os, const std::string& identifier, const std::optional<std::string>& home,
    const std::optional<std::string>& xdg_data_home,
    const std::optional<std::string>& xdg_cache_home);

// The folders of this system, from the given environment.
Result<platform::EngineFolders> engine_folders(const std::string& identifier, const EnvLookup& env);

}  // namespace cpt::startup
