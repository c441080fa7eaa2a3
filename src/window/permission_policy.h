#pragma once

#include <string>

#include "platform/window.h"
#include "web/url.h"

namespace cpt::window {

// Which permission requests of the main web view are granted. Calls need the microphone and
// camera without a prompt, but only the app itself may have them: its own origin, in the top
// frame or in frames of the same origin under it. Screen sharing goes to the app through the
// engine's picker. Every other origin and every other kind of request is denied.
platform::PermissionDecision permission_policy(const web::Url& app_url,
                                               const platform::PermissionRequest& request);

// "permission denied: microphone for <frame origin> in <top origin>", the info line of a page's
// request that was refused.
std::string permission_denied_line(const platform::PermissionRequest& request);

}  // namespace cpt::window
