#pragma once

#include <filesystem>
#include <string_view>

#include "config/environment.h"
#include "logging/logging.h"
#include "result.h"

namespace cpt::logging {

// Info, or debug when diagnostics are on.
Level shell_level_filter(bool diagnostics);

// Sets up the log file in the log folder of `identifier` (creating the folder) and installs the
// process-wide logger that writes every line to standard output and to that file. Failures leave
// the logger as it was.
Result<void> install_shell_logger(bool diagnostics, std::string_view identifier,
                                  const config::EnvLookup& env);

}  // namespace cpt::logging
