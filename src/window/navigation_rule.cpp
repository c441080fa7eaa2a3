#include "window/navigation_rule.h"

namespace cpt::window {

NavigationRuling navigation_rule(const web::Url& app_url, std::string_view target_url) {
    auto target = web::parse_url(target_url);
    if (!target) return NavigationRuling::Allow;
    if (web::same_origin(*target, app_url)) return NavigationRuling::Allow;
    if (target->scheme() != "http" && target->scheme() != "https") return NavigationRuling::Allow;
    return NavigationRuling::OpenInBrowser;
}

}  // namespace cpt::window
