#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "web/pattern_parts.h"

namespace cpt::web {

// Matches a component pattern that has no regexp groups (fixed text, named groups and wildcards,
// with any modifiers), the form of nearly every real pattern, without a regex engine. It tries
// the alternatives in the order a JavaScript regex engine would, so captures come out the same,
// and remembers positions that already failed, so no pattern takes exponential time.
class PartMatcher {
  public:
    // Nothing when the parts contain a regexp group.
    static std::optional<PartMatcher> build(const std::vector<Part>& parts,
                                            const PartOptions& options);

    // A group's [begin, end) in the input; `begin` is npos when an optional group was skipped.
    using Capture = std::pair<std::size_t, std::size_t>;

    // Whether `input` matches; on a match `captures` holds each group's capture.
    bool match(std::string_view input, std::vector<Capture>& captures) const;

  private:
    struct Item {
        bool is_group = false;
        bool full = false;  // group value ".*" (greedy) rather than one segment ("[^d]+?", lazy)
        PartModifier modifier = PartModifier::none;
        std::string text;  // fixed text, or the group's prefix
        std::string suffix;
        std::size_t group = 0;
    };
    class Run;

    std::vector<Item> items_;
    std::size_t group_count_ = 0;
    char delimiter_ = 0;
    bool ignore_case_ = false;
    bool has_repetition_ = false;
};

}  // namespace cpt::web
