#pragma once

#include <vector>

#include "platform/app.h"
#include "web/url.h"

namespace cpt::links {

inline constexpr const char* kDeepLinkEvent = "deep-link://new-url";

// Routes the first of `urls`: an inspector link toggles the inspector, any other link takes the
// main web view to the app URL followed by the link's path, query and fragment. Silent on failure.
void handle_deep_link(platform::App& app, std::vector<web::Url> urls);

// Routes the links that started the process, then every later delivery.
void route_start_links_and_subscribe(platform::App& app);

}  // namespace cpt::links
