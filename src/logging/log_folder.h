#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "config/environment.h"
#include "result.h"

namespace cpt::logging {

// Name of the log file inside the log folder.
inline constexpr std::string_view kLogFileName = "counselport-desktop.log";

// The user's log folder for the application `identifier`: ~/Library/Logs/<identifier> on macOS,
// ${XDG_STATE_HOME:-~/.local/state}/<identifier> on Linux. `home` and `xdg_state_home` are the
// environment's values; a relative XDG_STATE_HOME is ignored, as the base-directory rules ask.
Result<std::filesystem::path> log_folder_for(config::TargetOs os, std::string_view identifier,
                                             const std::optional<std::string>& home,
                                             const std::optional<std::string>& xdg_state_home);

// The log folder of this system, from the given environment (the account database stands in for
// a missing HOME).
Result<std::filesystem::path> log_folder(std::string_view identifier, const config::EnvLookup& env);

// Creates the folder and any missing parents; an existing folder is fine.
Result<void> create_log_folder(const std::filesystem::path& folder);

}  // namespace cpt::logging
