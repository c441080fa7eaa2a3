#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/builder.h"
#include "platform/gtk/desktop_identity.h"
#include "platform/web_engine.h"
#include "result.h"

namespace cpt::platform::gtk {

// Chooses the engine of the main window from CPT_DESKTOP_ENGINE and CPT_DESKTOP_CHROMIUM,
// starts it and logs which engine runs and whether it can make calls. Call after GTK is up.
// `on_fatal` ends the shell when the engine cannot keep its window.
Result<std::unique_ptr<WebEngine>> start_engine(const EngineFolders& folders,
                                                const DesktopIdentity& identity,
                                                std::function<void(int status)> on_fatal);

}  // namespace cpt::platform::gtk
