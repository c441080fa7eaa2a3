/*
 * Decides from a response's MIME type whether it is shown as the page.
 */
#include "window/page_response_rule.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "text/ascii_text.h"

namespace cpt::window {

bool shows_as_page(std::string_view mime_type) {
    // Parameters after ';' are dropped and the rest is trimmed and lowercased: " Text/HTML;
    // charset=utf-8" becomes "text/html".
    const std::string essence = text::ascii_lowercase(
        text::trim_ascii_white_space(mime_type.substr(0, mime_type.find(';'))));
    // The empty essence stands for an untyped response.
    constexpr std::array<std::string_view, 3> pages = {"", "text/html", "application/xhtml+xml"};
    return std::find(pages.begin(), pages.end(), essence) != pages.end();
}

}  // namespace cpt::window
