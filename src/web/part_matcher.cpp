/*
 * Matches input against a list of pattern parts without a regular expression engine, reproducing
 * the engine's backtracking order. build flattens the parts into Items, merges adjacent plain
 * texts, numbers the groups, and returns nothing if a part carries a custom regexp. match resets
 * the captures and runs a backtracking search (Run) from item 0 at position 0, where each group
 * tries its possible value ends and recurses into the remaining items. Failed (item, phase,
 * position) triples are remembered in a thread-local bit table so no state is explored twice.
 * Inputs over 4096 bytes are refused when any part repeats.
 */
#include "web/part_matcher.h"

namespace cpt::web {
namespace {

// Case folding is ASCII only; bytes outside A-Z compare exactly.
char fold(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

// Full-wildcard values end before these bytes.
bool is_line_terminator(char c) {
    return c == '\n' || c == '\r';
}

bool repeats(PartModifier modifier) {
    return modifier == PartModifier::zero_or_more || modifier == PartModifier::one_or_more;
}

// Repeated groups recurse once per repetition; past this length their input does not match.
constexpr std::size_t kRepetitionInputLimit = 4096;

// What a failed position is remembered for: entering an item, or the loop of a repeated group
// before or after its minimum of one repetition.
enum Phase : std::size_t { kEnter, kLoopNeedsOne, kLoopSatisfied, kPhaseCount };

}  // namespace

// One match attempt: the input, the failed positions and the captures found so far.
class PartMatcher::Run {
  public:
    Run(const PartMatcher& matcher, std::string_view input, std::vector<Capture>& captures,
        std::vector<bool>& failed)
        : m_(matcher), input_(input), captures_(captures), failed_(failed) {
        // One bit per item, phase and position from 0 to the input size. assign also clears bits
        // left by the previous run on this thread. For example, 3 items on a 10-byte input need 3
        // * 3 * 11 = 99 bits.
        failed_.assign(m_.items_.size() * kPhaseCount * (input.size() + 1), false);
    }

    // item == size means every item is consumed, so it succeeds only if the whole input has been
    // used.
    bool at_item(std::size_t item, std::size_t position) {
        if (item == m_.items_.size()) return position == input_.size();
        return remembered(item, kEnter, position, [&] { return enter(item, position); });
    }

  private:
    template <typename Attempt>
    bool remembered(std::size_t item, Phase phase, std::size_t position, Attempt attempt) {
        const std::size_t key = (item * kPhaseCount + phase) * (input_.size() + 1) + position;
        if (failed_[key]) return false;
        // Only failures are stored. A success returns true straight up the call chain, so the same
        // state is never asked for again.
        if (attempt()) return true;
        failed_[key] = true;
        return false;
    }

    bool literal_at(std::size_t at, std::string_view literal) const {
        // Bounds are checked first, so a literal running past the end fails instead of reading out
        // of range.
        if (at > input_.size() || input_.size() - at < literal.size()) return false;
        if (!m_.ignore_case_) return input_.compare(at, literal.size(), literal) == 0;
        for (std::size_t i = 0; i < literal.size(); ++i) {
            if (fold(input_[at + i]) != fold(literal[i])) return false;
        }
        return true;
    }

    // Tries each end of a group value starting at `start` in the engine's order: a segment is
    // lazy (shortest first, never empty, never past a delimiter), ".*" greedy (up to a line end).
    template <typename Continue>
    bool each_value_end(const Item& item, std::size_t start, Continue next) {
        // For example, from start 2 in "a/bc\nd", longest is 4, and ends 4, 3 and 2 are tried in
        // that order, the empty value last.
        if (item.full) {
            std::size_t longest = start;
            while (longest < input_.size() && !is_line_terminator(input_[longest])) ++longest;
            for (std::size_t end = longest + 1; end-- > start;) {
                if (next(end)) return true;
            }
            return false;
        }
        // A delimiter of 0 means none. For example, with '/' as delimiter on "ab/c" from 0, ends 1
        // and 2 are tried and then the loop stops.
        for (std::size_t end = start + 1; end <= input_.size(); ++end) {
            if (m_.delimiter_ != 0 && input_[end - 1] == m_.delimiter_) break;
            if (next(end)) return true;
        }
        return false;
    }

    bool enter(std::size_t index, std::size_t position) {
        const Item& item = m_.items_[index];
        if (!item.is_group) return enter_text(index, position);
        if (!repeats(item.modifier)) return enter_single_group(index, position);
        if (item.text.empty() && item.suffix.empty()) {
            // ((?:V)*) or ((?:V)+): the capture is the whole run, empty when there is none.
            return loop_bare(
                index, position, position,
                item.modifier == PartModifier::one_or_more ? kLoopNeedsOne : kLoopSatisfied);
        }
        // (?:P((?:V)(?:SP(?:V))*)S), optional as a whole for '*'.
        if (literal_at(position, item.text)) {
            const std::size_t start = position + item.text.size();
            if (each_value_end(item, start,
                               [&](std::size_t end) { return loop_affixed(index, end, start); })) {
                return true;
            }
        }
        // With '*', the whole group, prefix included, may be absent. '+' has no such fallback.
        return item.modifier == PartModifier::zero_or_more && skip_group(index, position);
    }

    bool enter_text(std::size_t index, std::size_t position) {
        const Item& item = m_.items_[index];
        const std::size_t length = item.text.size();
        switch (item.modifier) {
            case PartModifier::none:
                return literal_at(position, item.text) && at_item(index + 1, position + length);
            case PartModifier::optional:
                // An optional empty text would be an empty repetition, which engines refuse.
                if (length > 0 && literal_at(position, item.text) &&
                    at_item(index + 1, position + length)) {
                    return true;
                }
                return at_item(index + 1, position);
            default: {
                // An empty repeated text matches zero times.
                if (length == 0) return at_item(index + 1, position);
                std::size_t count = 0;
                while (literal_at(position + count * length, item.text)) ++count;
                const std::size_t minimum = item.modifier == PartModifier::one_or_more ? 1 : 0;
                for (std::size_t n = count + 1; n-- > minimum;) {
                    if (at_item(index + 1, position + n * length)) return true;
                }
                return false;
            }
        }
    }

    bool enter_single_group(std::size_t index, std::size_t position) {
        const Item& item = m_.items_[index];
        if (literal_at(position, item.text)) {
            const std::size_t start = position + item.text.size();
            // A bare '?' group never takes an empty value; the skip below covers that case with an
            // unset capture instead.
            const bool may_be_empty =
                item.modifier == PartModifier::none || !item.text.empty() || !item.suffix.empty();
            if (each_value_end(item, start, [&](std::size_t end) {
                    if (end == start && !may_be_empty) return false;
                    if (!literal_at(end, item.suffix)) return false;
                    if (!at_item(index + 1, end + item.suffix.size())) return false;
                    // The capture is set only after the rest of the pattern matches, so failed
                    // branches leave no value behind.
                    captures_[item.group] = {start, end};
                    return true;
                })) {
                return true;
            }
        }
        return item.modifier == PartModifier::optional && skip_group(index, position);
    }

    bool skip_group(std::size_t index, std::size_t position) {
        if (!at_item(index + 1, position)) return false;
        // npos at both ends marks the group as unmatched.
        captures_[m_.items_[index].group] = {std::string_view::npos, std::string_view::npos};
        return true;
    }

    // After some repetitions of a bare group: another one first (not empty once the minimum is
    // met), then leaving the group.
    bool loop_bare(std::size_t index, std::size_t position, std::size_t start, Phase phase) {
        // The phase is part of the key because one position can fail before the first repetition
        // and still succeed after it.
        return remembered(index, phase, position, [&] {
            const Item& item = m_.items_[index];
            if (each_value_end(item, position, [&](std::size_t end) {
                    // After the minimum is met, an empty repetition would recurse to the same
                    // state without end, so it is refused.
                    if (end == position && phase == kLoopSatisfied) return false;
                    return loop_bare(index, end, start, kLoopSatisfied);
                })) {
                return true;
            }
            if (phase == kLoopNeedsOne || !at_item(index + 1, position)) return false;
            // The capture spans every repetition, from the group's start to the point where the
            // loop leaves.
            captures_[item.group] = {start, position};
            return true;
        });
    }

    // After a repetition of a group with a prefix or suffix: suffix, prefix and another value
    // first, then the closing suffix.
    bool loop_affixed(std::size_t index, std::size_t position, std::size_t start) {
        return remembered(index, kLoopSatisfied, position, [&] {
            const Item& item = m_.items_[index];
            // next is where the following value starts, after the suffix and prefix that separate
            // two repetitions.
            const std::size_t next = position + item.suffix.size() + item.text.size();
            if (literal_at(position, item.suffix) &&
                literal_at(position + item.suffix.size(), item.text) &&
                each_value_end(item, next, [&](std::size_t end) {
                    return end != position && loop_affixed(index, end, start);
                })) {
                return true;
            }
            // Leaving requires the closing suffix. The capture spans the values and their inner
            // separators but not the outer prefix or the final suffix.
            if (!literal_at(position, item.suffix) ||
                !at_item(index + 1, position + item.suffix.size())) {
                return false;
            }
            captures_[item.group] = {start, position};
            return true;
        });
    }

    const PartMatcher& m_;
    std::string_view input_;
    std::vector<Capture>& captures_;
    std::vector<bool>& failed_;
};

std::optional<PartMatcher> PartMatcher::build(const std::vector<Part>& parts,
                                              const PartOptions& options) {
    PartMatcher matcher;
    matcher.delimiter_ = options.delimiter;
    matcher.ignore_case_ = options.ignore_case;
    for (const Part& part : parts) {
        // A custom regexp part cannot be matched here, so no matcher is built.
        if (part.type == PartType::regexp) return std::nullopt;
        Item item;
        item.modifier = part.modifier;
        matcher.has_repetition_ = matcher.has_repetition_ || repeats(part.modifier);
        if (part.type == PartType::fixed_text) {
            item.text = part.value;
        } else {
            item.is_group = true;
            item.full = part.type == PartType::full_wildcard;
            item.text = part.prefix;
            item.suffix = part.suffix;
            // Group numbers follow the order of the non-text parts and index the captures vector.
            item.group = matcher.group_count_++;
        }
        // Adjacent plain texts are one literal: fewer steps, same matches.
        if (!item.is_group && item.modifier == PartModifier::none && !matcher.items_.empty() &&
            !matcher.items_.back().is_group &&
            matcher.items_.back().modifier == PartModifier::none) {
            matcher.items_.back().text += item.text;
            continue;
        }
        matcher.items_.push_back(std::move(item));
    }
    return matcher;
}

bool PartMatcher::match(std::string_view input, std::vector<Capture>& captures) const {
    // Only patterns with a '*' or '+' part are capped, since only those recurse once per
    // repetition.
    if (has_repetition_ && input.size() > kRepetitionInputLimit) return false;
    // The failure table is reused across calls on one thread, and Run resizes and clears it.
    thread_local std::vector<bool> failed;
    // Every group starts unset, so groups on paths not taken read as unmatched.
    captures.assign(group_count_, {std::string_view::npos, std::string_view::npos});
    return Run(*this, input, captures, failed).at_item(0, 0);
}

}  // namespace cpt::web
