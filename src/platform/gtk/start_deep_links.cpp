#include "platform/gtk/start_deep_links.h"

namespace cpt::platform::gtk {

std::vector<std::string> deep_link_arguments(const std::vector<std::string>& arguments,
                                             const std::vector<std::string>& schemes) {
    std::vector<std::string> links;
    // The first argument names the executable, never a link.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        for (const std::string& scheme : schemes) {
            if (arguments[i].starts_with(scheme + ":")) {
                links.push_back(arguments[i]);
                break;
            }
        }
    }
    return links;
}

void StartDeepLinks::set_start_links(std::vector<std::string> links) {
    if (!links.empty()) links_ = std::move(links);
}

}  // namespace cpt::platform::gtk
