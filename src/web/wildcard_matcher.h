#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web/pattern_parts.h"

namespace cpt::web {

// Matches a component pattern made only of fixed text and wildcards, each wildcard once or
// optional (such as "*.example.com" or "/app/:id/*?"), the form of nearly every real pattern,
// without a regex engine:
// literal text with wildcards between, tried in the order a regex engine would try them so the
// captures come out the same. It needs no stack in proportion to the input, which a regex engine
// does.
class WildcardMatcher {
public:
    // Nothing when the parts need a regex engine (regexp groups, repeated groups, optional text).
    static std::optional<WildcardMatcher> build(const std::vector<Part>& parts,
                                                const PartOptions& options);

    // A group's [begin, end) in the input; `begin` is npos when an optional group was skipped.
    using Capture = std::pair<std::size_t, std::size_t>;

    // Whether `input` matches; on a match `captures` holds each group's capture.
    bool match(std::string_view input, std::vector<Capture>& captures) const;

private:
    struct Wildcard {
        bool full = false;  // ".*" (greedy, any run) or one segment ("[^delimiter]+?", lazy)
        bool optional = false;
        std::string prefix;
        std::string suffix;
        std::string literal;  // fixed text that must follow
    };

    bool literal_at(std::string_view input, std::size_t at, std::string_view literal) const;
    bool match_from(std::string_view input, std::size_t wildcard, std::size_t position,
                    std::vector<Capture>& captures) const;

    std::string head_;
    std::vector<Wildcard> wildcards_;
    char delimiter_ = 0;
    bool ignore_case_ = false;
};

}  // namespace cpt::web
