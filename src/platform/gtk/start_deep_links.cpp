/*
 * Splits command-line arguments into deep links and everything else, and keeps the links the
 * process started with. A deep link is an argument that begins with one of the schemes, in any
 * letter case, followed by a colon. deep_link_arguments and restart_arguments use the same test,
 * so each argument after the first goes into exactly one of the two results. Argument zero only
 * ever goes into the restart list.
 */
#include "platform/gtk/start_deep_links.h"

#include <algorithm>
#include <cctype>

#include "text/ascii_text.h"

namespace cpt::platform::gtk {

namespace {

// Schemes are case-insensitive: "COUNSELPORT:" is as much a link as "counselport:".
bool is_deep_link(const std::string& argument, const std::vector<std::string>& schemes) {
    return std::any_of(schemes.begin(), schemes.end(), [&](const std::string& scheme) {
        // The size check makes sure a character follows the scheme. With scheme "counselport",
        // "counselport:" matches, but "counselport" and "counselportx:" do not.
        return argument.size() > scheme.size() && argument[scheme.size()] == ':' &&
               text::starts_with_ignoring_ascii_case(argument, scheme);
    });
}

}  // namespace

std::vector<std::string> deep_link_arguments(const std::vector<std::string>& arguments,
                                             const std::vector<std::string>& schemes) {
    std::vector<std::string> links;
    // The first argument names the executable, never a link.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (is_deep_link(arguments[i], schemes)) links.push_back(arguments[i]);
    }
    return links;
}

std::vector<std::string> restart_arguments(const std::vector<std::string>& arguments,
                                           const std::vector<std::string>& schemes) {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i == 0 || !is_deep_link(arguments[i], schemes)) kept.push_back(arguments[i]);
    }
    return kept;
}

void StartDeepLinks::set_start_links(std::vector<std::string> links) {
    // An empty list keeps whatever was there before, so current() stays empty until some links
    // arrive.
    if (!links.empty()) links_ = std::move(links);
}

}  // namespace cpt::platform::gtk
