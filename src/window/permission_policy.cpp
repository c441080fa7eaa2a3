/*
 * Decides each permission request of the main web view by origin and kind, and words the log line
 * of a refusal.
 */
#include "window/permission_policy.h"

namespace cpt::window {

using platform::PermissionDecision;
using platform::PermissionKind;

platform::PermissionDecision permission_policy(const web::Url& app_url,
                                               const platform::PermissionRequest& request) {
    const std::string app_origin = app_url.origin();
    // An opaque app origin ("null") would match every sandboxed frame.
    if (app_origin == "null") return PermissionDecision::Deny;
    // Both origins must be the app's: the app's own frame inside another site's page is denied,
    // and so is another site's frame inside the app.
    if (request.frame_origin != app_origin || request.top_origin != app_origin)
        return PermissionDecision::Deny;
    switch (request.kind) {
        case PermissionKind::Microphone:
        case PermissionKind::Camera:
            return PermissionDecision::Grant;
        // The engine's picker lets the user choose what to share, rather than a blanket grant.
        case PermissionKind::ScreenShare:
            return PermissionDecision::AskWithPicker;
        case PermissionKind::Other:
            return PermissionDecision::Deny;
    }
    // Reached only by a kind value outside the listed ones; it is denied.
    return PermissionDecision::Deny;
}

std::string permission_denied_line(const platform::PermissionRequest& request) {
    // PermissionKind::Other keeps this generic wording.
    const char* kind = "a permission";
    switch (request.kind) {
        case PermissionKind::Microphone:
            kind = "microphone";
            break;
        case PermissionKind::Camera:
            kind = "camera";
            break;
        case PermissionKind::ScreenShare:
            kind = "screen sharing";
            break;
        case PermissionKind::Other:
            break;
    }
    return std::string("permission denied: ") + kind + " for " + request.frame_origin + " in " +
           request.top_origin;
}

}  // namespace cpt::window
