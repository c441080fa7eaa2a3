#include "window/navigation_rule.h"

#include <algorithm>
#include <array>

#include "platform/app_local.h"

namespace cpt::window {

namespace {

// Schemes besides http and https whose documents the web view loads itself; file: stays with
// it too, so that no address from a page ever reaches a file's default handler.
bool web_view_shows(std::string_view scheme) {
    constexpr std::array<std::string_view, 6> shown = {
        "about", "blob", "data", "javascript", "file", platform::kAppLocalScheme};
    return std::find(shown.begin(), shown.end(), scheme) != shown.end();
}

}  // namespace

NavigationRuling navigation_rule(const web::Url& app_url, std::string_view target_url) {
    auto target = web::parse_url(target_url);
    if (!target) return NavigationRuling::Allow;
    if (web::same_origin(*target, app_url)) return NavigationRuling::Allow;
    if (target->scheme() != "http" && target->scheme() != "https")
        return web_view_shows(target->scheme()) ? NavigationRuling::Allow
                                                : NavigationRuling::OpenInBrowser;
    return NavigationRuling::OpenInBrowser;
}

std::string refused_navigation_line(std::string_view target_url) {
    return "navigation refused: " + std::string(target_url) + "; handed to the system's handler";
}

std::string refused_frame_line(std::string_view target_url) {
    return "navigation refused: " + std::string(target_url) + "; a frame inside the page";
}

}  // namespace cpt::window
