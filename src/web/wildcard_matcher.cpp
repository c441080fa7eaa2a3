/*
 * Matches a component value against fixed text and wildcards by backtracking over the wildcards in
 * order. build turns the parts into head_, the text before the first group, plus one Wildcard per
 * group that carries the fixed text following it. match checks head_, then match_from recurses
 * once per wildcard, not per character, trying end positions in greedy or lazy order. A capture is
 * written only once everything after its group has matched, so no failed branch leaves one behind.
 */
#include "web/wildcard_matcher.h"

namespace cpt::web {
namespace {

// ASCII-only folding: bytes outside A–Z, UTF-8 bytes included, compare exactly.
char fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

bool is_line_terminator(char c) { return c == '\n' || c == '\r'; }

}  // namespace

// Fixed text joins whatever literal is current, so adjacent fixed parts merge: parts "/a", a
// segment wildcard and ".x" give head_ "/a" and one wildcard whose literal is ".x".
std::optional<WildcardMatcher> WildcardMatcher::build(const std::vector<Part>& parts,
                                                      const PartOptions& options) {
    WildcardMatcher matcher;
    matcher.delimiter_ = options.delimiter;
    matcher.ignore_case_ = options.ignore_case;
    // Re-pointed right after each push_back and before its next use, since a push may move the
    // earlier elements.
    std::string* literal = &matcher.head_;
    for (const Part& part : parts) {
        const bool optional = part.modifier == PartModifier::optional;
        if (part.type == PartType::regexp || (part.modifier != PartModifier::none && !optional) ||
            (part.type == PartType::fixed_text && optional)) {
            return std::nullopt;
        }
        if (part.type == PartType::fixed_text) {
            *literal += part.value;
            continue;
        }
        matcher.wildcards_.push_back(
            {part.type == PartType::full_wildcard, optional, part.prefix, part.suffix, {}});
        literal = &matcher.wildcards_.back().literal;
    }
    return matcher;
}

bool WildcardMatcher::literal_at(std::string_view input, std::size_t at,
                                 std::string_view literal) const {
    // Callers pass only at <= input.size(), so the subtraction cannot wrap.
    if (input.size() - at < literal.size()) return false;
    if (!ignore_case_) return input.compare(at, literal.size(), literal) == 0;
    for (std::size_t i = 0; i < literal.size(); ++i) {
        if (fold(input[at + i]) != fold(literal[i])) return false;
    }
    return true;
}

// Tries wildcard `wildcard` at `position` together with everything after it; true only when the
// whole input is used up.
bool WildcardMatcher::match_from(std::string_view input, std::size_t wildcard,
                                 std::size_t position, std::vector<Capture>& captures) const {
    // Every wildcard is placed; the match must end exactly at the end of the input.
    if (wildcard == wildcards_.size()) return position == input.size();
    const Wildcard& current = wildcards_[wildcard];
    const auto rest_matches = [&](std::size_t at) {
        return literal_at(input, at, current.literal) &&
               match_from(input, wildcard + 1, at + current.literal.size(), captures);
    };
    // An optional group is tried before it is skipped; like any quantified group it may not
    // match the empty text.
    if (literal_at(input, position, current.prefix)) {
        const std::size_t start = position + current.prefix.size();
        // Only an optional group without prefix and suffix must not be empty. A segment run is
        // never empty anyway, since its loop starts at start + 1.
        const bool may_be_empty =
            !current.optional || !current.prefix.empty() || !current.suffix.empty();
        const auto try_end = [&](std::size_t end) {
            // An optional bare "*?" at the end of the input refuses the empty run here and is then
            // skipped below, so its capture comes out absent.
            if (end == start && !may_be_empty) return false;
            if (!literal_at(input, end, current.suffix)) return false;
            if (!rest_matches(end + current.suffix.size())) return false;
            captures[wildcard] = {start, end};
            return true;
        };
        if (current.full) {
            // Greedy: the longest run first. '.' stops at line terminators.
            std::size_t longest = start;
            while (longest < input.size() && !is_line_terminator(input[longest])) ++longest;
            // Counts down from longest to start inclusive: with start 3 and longest 6 the ends
            // tried are 6, 5, 4, 3.
            for (std::size_t end = longest + 1; end-- > start;) {
                if (try_end(end)) return true;
            }
        } else {
            // Lazy: the shortest non-empty run within one segment first.
            for (std::size_t end = start + 1; end <= input.size(); ++end) {
                // Checks the character just taken in: for "ab/c" with '/' from 0, ends 1 and 2 are
                // tried, then input[2] stops the run. A zero delimiter never stops it.
                if (delimiter_ != 0 && input[end - 1] == delimiter_) break;
                if (try_end(end)) return true;
            }
        }
    }
    // Skipping consumes nothing: the rest is tried from the same position, and both capture bounds
    // become npos.
    if (current.optional && rest_matches(position)) {
        captures[wildcard] = {std::string_view::npos, std::string_view::npos};
        return true;
    }
    return false;
}

bool WildcardMatcher::match(std::string_view input, std::vector<Capture>& captures) const {
    // Reset per call so each group has a slot; only a match fills them.
    captures.assign(wildcards_.size(), {0, 0});
    if (!literal_at(input, 0, head_)) return false;
    return match_from(input, 0, head_.size(), captures);
}

}  // namespace cpt::web
