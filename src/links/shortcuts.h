#pragma once

#include "platform/app.h"
#include "result.h"

namespace cpt::links {

// Registers Shift+Control+Alt+I (inspector) and then Shift+Control+Alt+L (log folder); the first
// refusal stops and is reported with the service's message.
Result<void> setup_diagnostics_shortcuts(platform::App& app);

}  // namespace cpt::links
