#pragma once

#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"
#include "web/part_matcher.h"
#include "web/pattern_parts.h"
#include "web/url_pattern.h"

namespace cpt::web {

// One compiled component of a URL pattern: its normalised text and its matcher.
struct UrlPattern::Component {
    std::string pattern_string;
    std::vector<std::string> group_names;
    std::optional<PartMatcher> part_matcher;  // when the pattern needs no regex engine
    std::regex regexp;                        // otherwise
    bool has_regexp_groups = false;

    // The match of `input`, or nothing when it does not match.
    std::optional<UrlPatternComponentResult> match(std::string_view input) const;
};

Result<UrlPattern::Component> compile_component(std::string_view input,
                                                const EncodingCallback& encode,
                                                const PartOptions& options);

// Whether the component matches any of the special schemes (http, https, ws, wss, ftp, file).
bool matches_special_scheme(const UrlPattern::Component& protocol);

}  // namespace cpt::web
