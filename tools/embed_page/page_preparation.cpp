/*
 * Prepares an HTML page for embedding by scanning its text directly rather than parsing it. Style
 * opening tags get a nonce attribute inserted after the tag name, and the bodies of script
 * elements without a src attribute are collected. Both rely on find_open_tag, which matches a tag
 * name case-insensitively only when a space, slash or '>' follows it, so <styles> or <scriptx> are
 * not matched.
 */
#include "page_preparation.h"

#include <algorithm>
#include <cctype>

namespace cpt::tools {

namespace {

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Position of the next opening tag `<name` (followed by white space, '/' or '>') from `from`.
std::size_t find_open_tag(std::string_view html, std::string_view name, std::size_t from) {
    for (std::size_t at = html.find('<', from); at != std::string_view::npos;
         at = html.find('<', at + 1)) {
        // after is the index just past the name. If the text ends there the tag cannot be
        // completed, and neither could one at any later '<', so the search stops.
        std::size_t after = at + 1 + name.size();
        if (after >= html.size()) return std::string_view::npos;
        char next = html[after];
        bool ends_name =
            next == '>' || next == '/' || std::isspace(static_cast<unsigned char>(next));
        if (ends_name && equals_ignoring_case(html.substr(at + 1, name.size()), name)) return at;
    }
    return std::string_view::npos;
}

std::size_t find_ignoring_case(std::string_view haystack, std::string_view needle,
                               std::size_t from) {
    // Compares each window of the text case-insensitively; a needle longer than the rest of the
    // text is never found.
    for (std::size_t at = from; at + needle.size() <= haystack.size(); ++at)
        if (equals_ignoring_case(haystack.substr(at, needle.size()), needle)) return at;
    return std::string_view::npos;
}

}  // namespace

std::string add_style_nonces(std::string_view html, std::string_view placeholder) {
    std::string result;
    std::size_t copied = 0;
    for (std::size_t at = find_open_tag(html, "style", 0); at != std::string_view::npos;
         at = find_open_tag(html, "style", at + 1)) {
        // For "<style>" at 0, name_end is 6, so the copy stops after the name and the attribute
        // lands before '>' or any existing attributes, giving <style nonce="P">.
        std::size_t name_end = at + 1 + std::string_view("style").size();
        result.append(html.substr(copied, name_end - copied));
        result.append(" nonce=\"").append(placeholder).append("\"");
        copied = name_end;
    }
    // Appends the tail after the last style tag, or the whole text when there was none.
    result.append(html.substr(copied));
    return result;
}

std::vector<std::string> inline_script_texts(std::string_view html) {
    std::vector<std::string> texts;
    for (std::size_t at = find_open_tag(html, "script", 0); at != std::string_view::npos;
         at = find_open_tag(html, "script", at + 1)) {
        // The body starts after the first '>'. If there is no '>' or no closing </script, the scan
        // stops and keeps what it has collected.
        std::size_t tag_end = html.find('>', at);
        if (tag_end == std::string_view::npos) break;
        std::size_t close = find_ignoring_case(html, "</script", tag_end + 1);
        if (close == std::string_view::npos) break;
        std::string_view open_tag = html.substr(at, tag_end - at);
        // An opening tag containing src= anywhere, in any case, counts as external and its body is
        // skipped.
        if (find_ignoring_case(open_tag, "src=", 0) == std::string_view::npos)
            texts.emplace_back(html.substr(tag_end + 1, close - tag_end - 1));
        // Resuming at the closing tag keeps a '<script' inside a body from being taken as a new
        // element.
        at = close;
    }
    return texts;
}

}  // namespace cpt::tools
