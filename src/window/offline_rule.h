#pragma once

#include "platform/window.h"
#include "web/url.h"

namespace cpt::window {

// Whether a failed load of the top frame shows the offline page: the app's own origin could
// not be reached (no network, no name, no server, a failed secure connection), or the app URL
// itself answered with a server error. Other sites keep the engine's error page, and a page of
// the app that fails on its server keeps the server's answer.
bool shows_offline_page(const web::Url& app_url, const platform::LoadFailure& failure);

}  // namespace cpt::window
