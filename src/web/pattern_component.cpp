/*
 * Compiles one component's pattern string into a UrlPattern::Component and matches input against
 * it. compile_component parses the string into parts, always generates regexp source for the group
 * names and the normalised pattern string, and hands the untranslated parts to PartMatcher::build;
 * only when that yields nothing is the regexp, with each regexp group rewritten or refused by
 * translate_group_regexp, compiled with std::regex. Component::match uses whichever matcher is
 * present and pairs each capture with group_names by position. matches_special_scheme runs the
 * protocol component over each entry of kSpecialSchemes.
 */
#include "web/pattern_component.h"

#include "web/url_record.h"

namespace cpt::web {
namespace {

// ASCII only; other bytes never count as letters here.
bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Regexp groups are written for a JavaScript engine in its Unicode sets mode. std::regex runs the
// common subset; what it lacks or would read differently is refused here rather than risk a
// pattern that matches other URLs than its author meant. Named groups become plain groups: only
// the pattern's own groups are reported, so their names do not matter.
Result<std::string> translate_group_regexp(std::string_view source) {
    std::string out;
    // Tracks whether the scan is inside "[...]", where different characters are special.
    bool in_class = false;
    const auto unsupported = [&](std::string_view what) {
        return fail("unsupported regular expression \"" + std::string(source) +
                    "\": " + std::string(what));
    };
    for (std::size_t i = 0; i < source.size(); ++i) {
        const char c = source[i];
        // Escapes are handled before class state, so "\]" inside a class is copied and does not
        // close it.
        if (c == '\\') {
            if (i + 1 >= source.size()) return unsupported("trailing backslash");
            const char e = source[i + 1];
            if (e == 'k' || e == 'p' || e == 'P') return unsupported("property or named escapes");
            if (e == 'u' && i + 2 < source.size() && source[i + 2] == '{') {
                return unsupported("code point escapes");
            }
            // Letters outside the listed escapes, such as "\q", are refused, as are backreferences
            // "\1" to "\9"; "\0" and escaped punctuation pass.
            if ((is_ascii_letter(e) &&
                 std::string_view("dDwWsSbBfnrtvcxu").find(e) == std::string_view::npos) ||
                (e >= '1' && e <= '9')) {
                return unsupported("invalid escape");
            }
            out.push_back(c);
            out.push_back(e);
            ++i;
            continue;
        }
        if (in_class) {
            if (c == '[') return unsupported("nested character classes");
            // A doubled "-" or "&" inside a class is a set operation in Unicode sets mode.
            if ((c == '-' || c == '&') && i + 1 < source.size() && source[i + 1] == c) {
                return unsupported("character class set operations");
            }
            if (c == ']') in_class = false;
            out.push_back(c);
            continue;
        }
        if (c == '[') {
            in_class = true;
        } else if (c == '(' && source.substr(i, 3) == "(?<") {
            // "(?<=" and "(?<!" begin lookbehind, not a group name.
            if (i + 3 < source.size() && (source[i + 3] == '=' || source[i + 3] == '!')) {
                return unsupported("lookbehind");
            }
            const auto close = source.find('>', i);
            if (close == std::string_view::npos) return unsupported("unterminated group name");
            out += "(?:";
            i = close;
            continue;
        }
        out.push_back(c);
    }
    return out;
}

}  // namespace

Result<UrlPattern::Component> compile_component(std::string_view input,
                                                const EncodingCallback& encode,
                                                const PartOptions& options) {
    auto parts = parse_pattern_string(input, options, encode);
    if (!parts.ok()) return Error{parts.error()};
    UrlPattern::Component component;
    // A copy is translated so *parts keeps the regexp text as written, for the pattern string and
    // for PartMatcher.
    std::vector<Part> engine_parts = *parts;
    for (Part& part : engine_parts) {
        if (part.type != PartType::regexp) continue;
        auto translated = translate_group_regexp(part.value);
        if (!translated.ok()) return Error{translated.error()};
        part.value = std::move(translated.value());
    }
    // Generated even when PartMatcher is used, because group_names comes from it.
    GeneratedRegexp generated = generate_regexp(engine_parts, options);
    // build returns nothing when any part is a regexp group, so the translated source matters only
    // for std::regex.
    component.part_matcher = PartMatcher::build(*parts, options);
    if (!component.part_matcher) {
        auto flags = std::regex::ECMAScript;
        if (options.ignore_case) flags |= std::regex::icase;
        try {
            component.regexp = std::regex(generated.source, flags);
        } catch (const std::regex_error&) {
            // The error quotes the whole component pattern, not only the group that failed.
            return fail("unsupported regular expression in pattern \"" + std::string(input) + "\"");
        }
    }
    component.group_names = std::move(generated.names);
    component.pattern_string = generate_pattern_string(*parts, options);
    for (const Part& part : *parts) {
        // Set when any part is a regexp group.
        component.has_regexp_groups = component.has_regexp_groups || part.type == PartType::regexp;
    }
    return component;
}

// std::regex recurses once or more per input character; past this length it could exhaust the
// stack, so longer input does not match a pattern that needs the regex engine.
constexpr std::size_t kRegexInputLimit = 4096;

std::optional<UrlPatternComponentResult> UrlPattern::Component::match(
    std::string_view input) const {
    if (part_matcher) {
        // Reused by every call on the same thread so captures need no new allocation each time;
        // match refills it.
        thread_local std::vector<PartMatcher::Capture> captures;
        if (!part_matcher->match(input, captures)) return std::nullopt;
        UrlPatternComponentResult result;
        result.input = input;
        for (std::size_t i = 0; i < captures.size(); ++i) {
            const auto [begin, end] = captures[i];
            std::optional<std::string> value;
            // A skipped optional group gives no value, unlike a group that matched the empty
            // string.
            if (begin != std::string_view::npos)
                value = std::string(input.substr(begin, end - begin));
            result.groups.emplace_back(group_names[i], std::move(value));
        }
        return result;
    }
    if (input.size() > kRegexInputLimit) return std::nullopt;
    std::match_results<std::string_view::const_iterator> groups;
    try {
        // The generated source is anchored with ^ and $, so regex_search only succeeds on the
        // whole input.
        if (!std::regex_search(input.begin(), input.end(), groups, regexp)) return std::nullopt;
    } catch (const std::regex_error&) {
        // The engine gives up on pathological backtracking; such an input does not match.
        return std::nullopt;
    }
    UrlPatternComponentResult result;
    result.input = input;
    // Capture 0 is the whole match, so group i pairs with name i-1; the second bound stops at the
    // last name even if the regex holds more captures.
    for (std::size_t i = 1; i < groups.size() && i - 1 < group_names.size(); ++i) {
        std::optional<std::string> value;
        if (groups[i].matched) value = groups[i].str();
        result.groups.emplace_back(group_names[i - 1], std::move(value));
    }
    return result;
}

bool matches_special_scheme(const UrlPattern::Component& protocol) {
    for (std::string_view scheme : kSpecialSchemes) {
        // Stops at the first special scheme the component matches.
        if (protocol.match(scheme)) return true;
    }
    return false;
}

}  // namespace cpt::web
