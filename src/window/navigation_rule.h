#pragma once

#include <string>
#include <string_view>

#include "web/url.h"

namespace cpt::window {

enum class NavigationRuling {
    Allow,
    OpenInBrowser,  // refuse, and hand the target to the system's default handler
};

// Which navigations of the main web view stay in it: unparseable targets, the app URL's own
// origin and the schemes the web view shows itself stay; other http(s) origins go to the
// browser, and schemes the web view cannot show (mailto:, tel:, …) to their handler, so that
// they never replace the page.
NavigationRuling navigation_rule(const web::Url& app_url, std::string_view target_url);

// "navigation refused: <target>; handed to the system's handler", the debug line of a refusal.
std::string refused_navigation_line(std::string_view target_url);
// The same for a frame inside the page, for which nothing is opened.
std::string refused_frame_line(std::string_view target_url);

}  // namespace cpt::window
