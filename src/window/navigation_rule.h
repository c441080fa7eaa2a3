#pragma once

#include <string_view>

#include "web/url.h"

namespace cpt::window {

enum class NavigationRuling {
    Allow,
    OpenInBrowser,  // refuse, and hand the target to the system's default handler
};

// Which navigations of the main web view stay in it: unparseable targets, the app URL's own
// origin and every scheme other than http and https stay; other http(s) origins go to the browser.
NavigationRuling navigation_rule(const web::Url& app_url, std::string_view target_url);

}  // namespace cpt::window
