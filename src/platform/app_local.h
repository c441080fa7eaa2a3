#pragma once

#include <string_view>

#include "web/url.h"

namespace cpt::platform {

// The app-local origin, through which the shell serves its own page: no network content ever
// has it. WebKitGTK serves a scheme of the shell's own. Chromium loads no custom scheme, so
// there it is an https host that never resolves (".invalid" is reserved for that), answered by
// request interception before any lookup; the navigation rule keeps every other engine's
// windows off it.
inline constexpr std::string_view kAppLocalScheme = "cpt-app";
inline constexpr std::string_view kAppLocalHost = "localhost";
inline constexpr std::string_view kInterceptedAppLocalOrigin = "https://cpt-app.invalid";

// Whether `url` is on the app-local origin of either engine: scheme and host both count.
bool is_app_local(const web::Url& url);

}  // namespace cpt::platform
