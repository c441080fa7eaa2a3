#pragma once

#include <filesystem>

#include "logging/logging.h"
#include "result.h"
#include "startup/environment.h"

namespace cpt::logging {

// Info, or debug when diagnostics are on.
Level shell_level_filter(bool diagnostics);

// Sets up the log file in the log folder (creating the folder) and installs the process-wide
// logger that writes every line to standard output and to that file. Failures leave the logger
// as it was.
Result<void> install_shell_logger(bool diagnostics, const startup::EnvLookup& env);

}  // namespace cpt::logging
