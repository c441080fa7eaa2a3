#pragma once

#include <functional>
#include <string_view>

#include "logging/logging.h"

namespace cpt::updates {

// The update service logs under its own target, apart from the shell's lines.
inline constexpr std::string_view kUpdaterLogTarget = "counselport_updater";

// Where the update code sends its lines; tests pass a recorder, the shell the process logger.
using LogSink =
    std::function<void(logging::Level level, std::string_view target, std::string_view message)>;

inline LogSink process_log_sink() {
    return &logging::log;
}

}  // namespace cpt::updates
