#pragma once

#include <webkit2/webkit2.h>

#include "platform/builder.h"

namespace cpt::platform::webkit {

// Serves the app-local origin from `assets` to every web view of `context`, as a secure origin,
// each response with the policy the handler built for it.
void register_app_scheme(WebKitWebContext* context, AssetHandler assets);

}  // namespace cpt::platform::webkit
