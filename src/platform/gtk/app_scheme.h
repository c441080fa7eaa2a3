#pragma once

#include "platform/builder.h"

namespace cpt::platform::gtk {

// Serves the app-local origin from `assets` to every web view, as a secure origin, each
// response with the policy the handler built for it.
void register_app_scheme(AssetHandler assets);

}  // namespace cpt::platform::gtk
