/*
 * Decides which access grants let a bridge call through. check_access parses the calling frame's
 * URL and asks the platform whether it is app-local. It then keeps each resolved grant whose
 * command matches exactly and whose window glob matches the window label, and which admits the
 * page. Local grants admit only local pages. Remote grants admit only non-local pages whose URL
 * passes the grant's compiled page pattern. Those patterns are compiled once, on first use, into a
 * static map shared by all later calls.
 */
#include "bridge/access.h"

#include <map>
#include <optional>
#include <string>

#include "platform/builder.h"
#include "web/url.h"
#include "web/url_pattern.h"

namespace cpt::bridge {

namespace {

// Patterns are compiled once; one that does not compile admits nothing.
const web::UrlPattern* compiled_pattern(std::string_view text) {
    // Built on the first call from resolved_grants() and never rebuilt; a function-local static is
    // initialized once even under concurrent first calls.
    static const auto patterns = [] {
        std::map<std::string_view, std::optional<web::UrlPattern>> compiled;
        for (const auto& grant : resolved_grants()) {
            // Local grants carry no pattern, and a pattern shared by several grants is compiled
            // only once.
            if (grant.local || compiled.contains(grant.remote_pattern)) continue;
            auto pattern = web::UrlPattern::compile_page_pattern(grant.remote_pattern);
            // A pattern that fails to compile is kept as nullopt, so later lookups return nullptr
            // rather than retrying.
            compiled.emplace(grant.remote_pattern,
                             pattern ? std::optional(std::move(*pattern)) : std::nullopt);
        }
        return compiled;
    }();
    auto found = patterns.find(text);
    if (found == patterns.end() || !found->second) return nullptr;
    return &*found->second;
}

bool grant_admits(const Grant& grant, const std::optional<web::Url>& page, bool local_page) {
    if (grant.local) return local_page;
    // A frame URL that did not parse gets no remote grant, and since it is not local either, no
    // grant at all.
    if (local_page || !page) return false;
    const auto* pattern = compiled_pattern(grant.remote_pattern);
    return pattern && pattern->test(*page);
}

}  // namespace

bool window_pattern_matches(std::string_view pattern, std::string_view label) {
    // Iterative glob with single-star backtracking: linear enough for labels, no recursion.
    std::size_t p = 0, l = 0;
    // star is the position of the last `*` seen. star_label is the label index that star's run
    // currently ends at; each backtrack grows the run by one character.
    std::optional<std::size_t> star, star_label;
    while (l < label.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == label[l])) {
            ++p;
            ++l;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_label = l;
        } else if (star) {
            // Backtrack: e.g. pattern "*b", label "abb". After "b" matches the second character,
            // the third finds the pattern at its end, so the star absorbs one more character and
            // "b" matches the last one.
            p = *star + 1;
            l = ++*star_label;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

Result<std::vector<const Grant*>> check_access(const CallSite& call) {
    std::optional<web::Url> page;
    if (auto parsed = web::parse_url(call.frame_url)) page = std::move(*parsed);
    const bool local_page = page && platform::is_app_local(*page);

    std::vector<const Grant*> kept;
    for (const auto& grant : resolved_grants()) {
        // Exact, case-sensitive comparison with the name the page sent.
        if (grant.command != call.command) continue;
        if (!window_pattern_matches(grant.window, call.window_label)) continue;
        if (grant_admits(grant, page, local_page)) kept.push_back(&grant);
    }
    // Every grant is tried, so the result lists all admitting grants, in resolved order.
    if (kept.empty()) return fail("Command " + std::string(call.command) + " not allowed by ACL");
    return kept;
}

}  // namespace cpt::bridge
