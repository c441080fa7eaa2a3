#pragma once

#include <memory>

#include "platform/builder.h"
#include "platform/web_engine.h"
#include "result.h"

namespace cpt::platform::gtk {

// Chooses the engine of the main window from CPT_DESKTOP_ENGINE and CPT_DESKTOP_CHROMIUM,
// starts it and logs which engine runs and whether it can make calls. Call after GTK is up.
Result<std::unique_ptr<WebEngine>> start_engine(const EngineFolders& folders);

}  // namespace cpt::platform::gtk
