#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace cpt::web {

// The pieces a URL pattern string is made of, after the URL Pattern Standard's "part list".
enum class PartType { fixed_text, regexp, segment_wildcard, full_wildcard };
enum class PartModifier { none, optional, zero_or_more, one_or_more };

struct Part {
    PartType type = PartType::fixed_text;
    std::string value;  // the text, or the regexp of a regexp part
    PartModifier modifier = PartModifier::none;
    std::string name;
    std::string prefix;
    std::string suffix;
};

// How one URL component splits into segments: '/' for paths, '.' for host names, none elsewhere.
struct PartOptions {
    char delimiter = 0;
    char prefix = 0;
    bool ignore_case = false;
};

// Turns fixed text of a pattern into the form the URL parser would give it, or fails.
using EncodingCallback = std::function<Result<std::string>(std::string_view)>;

Result<std::vector<Part>> parse_pattern_string(std::string_view input, const PartOptions& options,
                                               const EncodingCallback& encode);

// The regular expression (ECMAScript syntax) matching what the parts match; group i captures the
// part named names[i].
struct GeneratedRegexp {
    std::string source;
    std::vector<std::string> names;
};
GeneratedRegexp generate_regexp(const std::vector<Part>& parts, const PartOptions& options);

// The normalised pattern text of the parts, as the pattern's getters show it.
std::string generate_pattern_string(const std::vector<Part>& parts, const PartOptions& options);

// Backslash-escapes the characters that have a meaning in pattern strings.
std::string escape_pattern_string(std::string_view input);

}  // namespace cpt::web
