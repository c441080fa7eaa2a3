/*
 * Logs the engine's name, version and whether calls are available, and adds a warning with the
 * reason when they are not.
 */
#include "platform/web_engine.h"

#include "logging/logging.h"

namespace cpt::platform {

void log_engine_info(const EngineInfo& info) {
    logging::info(logging::kShellTarget,
                  "web engine: " + info.name + " " + info.version +
                      (info.calls_available ? ", calls available" : ", calls not available"));
    if (!info.calls_available)
        logging::warn(logging::kShellTarget,
                      "calls are not available: " + info.calls_unavailable_reason);
}

}  // namespace cpt::platform
