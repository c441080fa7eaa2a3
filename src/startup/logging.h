#pragma once

#include <string_view>

namespace cpt::logging {

enum class Level { Error, Warn, Info, Debug, Trace };

// Target of every line of the shell's own code.
inline constexpr std::string_view kShellTarget = "counselport_desktop_lib";

// Writes one record through the process-wide logger. Records logged before the logger is
// installed, or below its level filter, are dropped. Safe to call from any thread.
void log(Level level, std::string_view target, std::string_view message);

inline void error(std::string_view target, std::string_view message) {
    log(Level::Error, target, message);
}
inline void warn(std::string_view target, std::string_view message) {
    log(Level::Warn, target, message);
}
inline void info(std::string_view target, std::string_view message) {
    log(Level::Info, target, message);
}
inline void debug(std::string_view target, std::string_view message) {
    log(Level::Debug, target, message);
}

}  // namespace cpt::logging
