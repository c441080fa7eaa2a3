#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "logging/logging.h"

namespace cpt::logging {

// "ERROR", "WARN", "INFO", "DEBUG" or "TRACE".
std::string_view level_name(Level level);

// "[YYYY-MM-DD][HH:MM:SS][target][LEVEL] message\n", the time in UTC without fractions.
std::string format_line(const Record& record, std::chrono::system_clock::time_point when);

// What goes to standard error when an output cannot take `line`.
std::string write_failure_message(std::string_view line, const Record& record,
                                  std::string_view error_text);

}  // namespace cpt::logging
