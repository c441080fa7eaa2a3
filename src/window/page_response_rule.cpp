#include "window/page_response_rule.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace cpt::window {

bool shows_as_page(std::string_view mime_type) {
    std::string essence(mime_type.substr(0, mime_type.find(';')));
    essence.erase(essence.find_last_not_of(" \t") + 1);
    essence.erase(0, std::min(essence.size(), essence.find_first_not_of(" \t")));
    std::transform(essence.begin(), essence.end(), essence.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    constexpr std::array<std::string_view, 3> pages = {"", "text/html", "application/xhtml+xml"};
    return std::find(pages.begin(), pages.end(), essence) != pages.end();
}

}  // namespace cpt::window
