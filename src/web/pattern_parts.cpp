/*
 * Parses a tokenized component pattern into a list of Parts and renders such a list back, both as
 * regexp source for std::regex and as a normalised pattern string. PatternParser walks the tokens
 * once: plain characters collect in pending_fixed_value_ and are encoded into one fixed-text part
 * just before the next group or at the end, while each group becomes a part holding its encoded
 * prefix and suffix, its modifier and a name (numbered when none is given). generate_regexp writes
 * one capture per non-fixed part, in part order, and lists their names in the same order.
 * generate_pattern_string adds braces and backslashes only where reading the text back would
 * otherwise split it differently.
 */
#include "web/pattern_parts.h"

#include "web/pattern_tokenizer.h"

namespace cpt::web {
namespace {

// A group whose regexp is exactly this text is classed as a full wildcard.
constexpr std::string_view kFullWildcardRegexp = ".*";

// Appends pieces in order (operator+ chains with a literal first trip a false warning of GCC 12).
template <typename... Pieces>
void append_all(std::string& out, const Pieces&... pieces) {
    (out.append(std::string_view(pieces)), ...);
}

// Backslashes every regexp metacharacter, so "a.b" becomes "a\.b".
std::string escape_regexp_string(std::string_view input) {
    std::string result;
    for (char c : input) {
        if (std::string_view(".+*?^${}()[]|/\\").find(c) != std::string_view::npos) {
            result.push_back('\\');
        }
        result.push_back(c);
    }
    return result;
}

std::string segment_wildcard_regexp(const PartOptions& options) {
    // With no delimiter the JavaScript form "[^]+?" is used; with '/' the result is "[^\/]+?".
    if (options.delimiter == 0) return "[^]+?";
    std::string result;
    append_all(result, "[^", escape_regexp_string(std::string_view(&options.delimiter, 1)), "]+?");
    return result;
}

std::string_view modifier_text(PartModifier modifier) {
    switch (modifier) {
        case PartModifier::none:
            return "";
        case PartModifier::optional:
            return "?";
        case PartModifier::zero_or_more:
            return "*";
        case PartModifier::one_or_more:
            return "+";
    }
    // Reached only for a value outside the four modifiers.
    return "";
}

class PatternParser {
  public:
    PatternParser(std::vector<Token> tokens, const PartOptions& options,
                  const EncodingCallback& encode)
        : tokens_(std::move(tokens)),
          options_(options),
          encode_(encode),
          segment_wildcard_(segment_wildcard_regexp(options)) {}

    Result<std::vector<Part>> run();

  private:
    const Token* try_consume(TokenType type) {
        // Reads tokens_[index_] with no bounds check, so the token list must end with a token that
        // stops every loop before index_ passes its end.
        if (tokens_[index_].type != type) return nullptr;
        return &tokens_[index_++];
    }
    // '?' and '+' arrive as other_modifier, but '*' arrives as an asterisk token, so both kinds
    // are accepted.
    const Token* try_consume_modifier() {
        if (const Token* token = try_consume(TokenType::other_modifier)) return token;
        return try_consume(TokenType::asterisk);
    }
    const Token* try_consume_regexp_or_wildcard(const Token* name) {
        const Token* token = try_consume(TokenType::regexp);
        // After a name an asterisk is left for try_consume_modifier: ":id*" is a named group
        // repeated zero or more times, not a wildcard.
        if (name == nullptr && token == nullptr) token = try_consume(TokenType::asterisk);
        return token;
    }
    // Gathers the fixed text inside braces, plain and escaped characters alike.
    std::string consume_text() {
        std::string result;
        while (true) {
            const Token* token = try_consume(TokenType::character);
            if (token == nullptr) token = try_consume(TokenType::escaped_character);
            if (token == nullptr) break;
            result.append(token->value);
        }
        return result;
    }
    Result<void> consume_required(TokenType type) {
        if (try_consume(type) == nullptr) {
            // The error gives the position the token records in the pattern string.
            return fail("invalid pattern: unexpected token at position " +
                        std::to_string(tokens_[index_].index));
        }
        return success();
    }
    Result<void> add_part_from_pending_fixed_value();
    Result<void> add_part(std::string prefix, const Token* name, const Token* regexp_or_wildcard,
                          std::string suffix, const Token* modifier);

    std::vector<Token> tokens_;
    const PartOptions& options_;
    const EncodingCallback& encode_;
    std::string segment_wildcard_;
    std::vector<Part> parts_;
    std::string pending_fixed_value_;
    std::size_t index_ = 0;
    int next_numeric_name_ = 0;
};

Result<void> PatternParser::add_part_from_pending_fixed_value() {
    // Nothing is added for empty text, so no fixed-text part is ever empty through this path.
    if (pending_fixed_value_.empty()) return success();
    auto encoded = encode_(pending_fixed_value_);
    if (!encoded.ok()) return Error{encoded.error()};
    pending_fixed_value_.clear();
    Part part;
    part.value = std::move(encoded.value());
    parts_.push_back(std::move(part));
    return success();
}

Result<void> PatternParser::add_part(std::string prefix, const Token* name,
                                     const Token* regexp_or_wildcard, std::string suffix,
                                     const Token* modifier_token) {
    PartModifier modifier = PartModifier::none;
    if (modifier_token != nullptr) {
        if (modifier_token->value == "?") modifier = PartModifier::optional;
        if (modifier_token->value == "*") modifier = PartModifier::zero_or_more;
        if (modifier_token->value == "+") modifier = PartModifier::one_or_more;
    }
    // A brace block with only text and no modifier, such as "{abc}", merges with the fixed text
    // around it.
    if (name == nullptr && regexp_or_wildcard == nullptr && modifier == PartModifier::none) {
        pending_fixed_value_ += prefix;
        return success();
    }
    // Flushed first so earlier text keeps its place ahead of the new part.
    if (auto added = add_part_from_pending_fixed_value(); !added.ok()) return added;
    if (name == nullptr && regexp_or_wildcard == nullptr) {
        // Text with a modifier, as in "{abc}?", becomes its own fixed part; an empty "{}?" adds
        // nothing.
        if (prefix.empty()) return success();
        auto encoded = encode_(prefix);
        if (!encoded.ok()) return Error{encoded.error()};
        Part part;
        part.value = std::move(encoded.value());
        part.modifier = modifier;
        parts_.push_back(std::move(part));
        return success();
    }

    std::string regexp_value;
    if (regexp_or_wildcard == nullptr) {
        regexp_value = segment_wildcard_;
    } else if (regexp_or_wildcard->type == TokenType::asterisk) {
        regexp_value = kFullWildcardRegexp;
    } else {
        regexp_value = regexp_or_wildcard->value;
    }
    Part part;
    part.type = PartType::regexp;
    // A regexp written out that equals a wildcard is stored as that wildcard: with delimiter '/',
    // "([^\/]+?)" becomes a segment wildcard and "(.*)" a full wildcard.
    if (regexp_value == segment_wildcard_) {
        part.type = PartType::segment_wildcard;
        regexp_value.clear();
    } else if (regexp_value == kFullWildcardRegexp) {
        part.type = PartType::full_wildcard;
        regexp_value.clear();
    }
    if (name != nullptr) {
        part.name = name->value;
    } else {
        // Unnamed groups are named "0", "1" and so on in the order they appear.
        part.name = std::to_string(next_numeric_name_++);
    }
    for (const Part& existing : parts_) {
        // A second group with the same name, as in ":a/:a", is an error.
        if (existing.name == part.name)
            return fail("invalid pattern: duplicate group name " + part.name);
    }
    auto encoded_prefix = encode_(prefix);
    if (!encoded_prefix.ok()) return Error{encoded_prefix.error()};
    auto encoded_suffix = encode_(suffix);
    if (!encoded_suffix.ok()) return Error{encoded_suffix.error()};
    part.value = std::move(regexp_value);
    part.modifier = modifier;
    part.prefix = std::move(encoded_prefix.value());
    part.suffix = std::move(encoded_suffix.value());
    parts_.push_back(std::move(part));
    return success();
}

Result<std::vector<Part>> PatternParser::run() {
    while (index_ < tokens_.size()) {
        const Token* char_token = try_consume(TokenType::character);
        const Token* name_token = try_consume(TokenType::name);
        const Token* regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
        if (name_token != nullptr || regexp_or_wildcard != nullptr) {
            std::string prefix;
            if (char_token != nullptr) prefix = char_token->value;
            // The character before a group becomes its prefix only when it is the options' prefix
            // character; with prefix '/', "/:id" keeps "/" as prefix, while "a:id" puts "a" into
            // fixed text.
            if (!prefix.empty() && !(prefix.size() == 1 && prefix[0] == options_.prefix)) {
                pending_fixed_value_ += prefix;
                prefix.clear();
            }
            // The pending text, now including any refused prefix, becomes its own part before the
            // group.
            if (auto added = add_part_from_pending_fixed_value(); !added.ok())
                return Error{added.error()};
            const Token* modifier = try_consume_modifier();
            // A group outside braces never has a suffix.
            if (auto added = add_part(prefix, name_token, regexp_or_wildcard, "", modifier);
                !added.ok()) {
                return Error{added.error()};
            }
            continue;
        }
        const Token* fixed_token = char_token;
        // An escaped character counts as fixed text too.
        if (fixed_token == nullptr) fixed_token = try_consume(TokenType::escaped_character);
        if (fixed_token != nullptr) {
            pending_fixed_value_ += fixed_token->value;
            continue;
        }
        if (try_consume(TokenType::open) != nullptr) {
            // A brace block reads as "{prefix :name (regexp) suffix}" followed by an optional
            // modifier, each piece optional.
            std::string prefix = consume_text();
            const Token* name = try_consume(TokenType::name);
            const Token* regexp = try_consume_regexp_or_wildcard(name);
            std::string suffix = consume_text();
            if (auto closed = consume_required(TokenType::close); !closed.ok()) {
                return Error{closed.error()};
            }
            const Token* modifier = try_consume_modifier();
            if (auto added = add_part(std::move(prefix), name, regexp, std::move(suffix), modifier);
                !added.ok()) {
                return Error{added.error()};
            }
            continue;
        }
        // Any other token must be the end token, so a stray token such as an unmatched '}' fails
        // here, after the pending text is flushed.
        if (auto added = add_part_from_pending_fixed_value(); !added.ok())
            return Error{added.error()};
        if (auto ended = consume_required(TokenType::end); !ended.ok()) return Error{ended.error()};
    }
    return std::move(parts_);
}

}  // namespace

std::string escape_pattern_string(std::string_view input) {
    std::string result;
    for (char c : input) {
        // Escapes pattern syntax characters so fixed text reads back as text: "a+b" becomes
        // "a\+b".
        if (std::string_view("+*?:{}()\\").find(c) != std::string_view::npos)
            result.push_back('\\');
        result.push_back(c);
    }
    return result;
}

Result<std::vector<Part>> parse_pattern_string(std::string_view input, const PartOptions& options,
                                               const EncodingCallback& encode) {
    auto tokens = tokenize_pattern(input, TokenizePolicy::strict);
    if (!tokens.ok()) return Error{tokens.error()};
    return PatternParser(std::move(tokens.value()), options, encode).run();
}

GeneratedRegexp generate_regexp(const std::vector<Part>& parts, const PartOptions& options) {
    GeneratedRegexp result;
    std::string& source = result.source;
    // Anchored at both ends, so a match must cover the whole input.
    source = "^";
    // "[^]" (anything) is JavaScript-only; the regex engine here spells it as a class.
    const std::string segment_wildcard =
        options.delimiter == 0 ? std::string("[\\s\\S]+?") : segment_wildcard_regexp(options);
    for (const Part& part : parts) {
        const std::string_view modifier = modifier_text(part.modifier);
        if (part.type == PartType::fixed_text) {
            if (part.modifier == PartModifier::none) {
                source += escape_regexp_string(part.value);
            } else {
                // Fixed text with a modifier is wrapped so the modifier covers all of it: "abc"
                // optional becomes "(?:abc)?".
                append_all(source, "(?:", escape_regexp_string(part.value), ")");
                source += modifier;
            }
            continue;
        }
        result.names.push_back(part.name);
        std::string value = part.value;
        if (part.type == PartType::segment_wildcard) value = segment_wildcard;
        if (part.type == PartType::full_wildcard) value = kFullWildcardRegexp;
        // A single group is one capture; a repeated group needs a wrapper so the capture takes in
        // every repetition.
        const bool single =
            part.modifier == PartModifier::none || part.modifier == PartModifier::optional;
        if (part.prefix.empty() && part.suffix.empty()) {
            if (single) {
                // For example ":id?" with delimiter '/' and no prefix gives "([^\/]+?)?".
                append_all(source, "(", value, ")");
                source += modifier;
            } else {
                // Repetitions sit inside the capture: ":id+" gives "((?:[^\/]+?)+)", so the
                // capture holds all repeats.
                append_all(source, "((?:", value, ")");
                source += modifier;
                source += ")";
            }
            continue;
        }
        const std::string prefix = escape_regexp_string(part.prefix);
        const std::string suffix = escape_regexp_string(part.suffix);
        if (single) {
            // The prefix and suffix stay outside the capture: "/:id?" gives "(?:\/([^\/]+?))?",
            // capturing "a" for "/a".
            append_all(source, "(?:", prefix, "(", value, ")", suffix, ")");
            source += modifier;
            continue;
        }
        // The first value is captured and each further one must follow the suffix and prefix
        // again: "/:id+" gives "(?:\/((?:[^\/]+?)(?:\/(?:[^\/]+?))*))", capturing "a/b" for
        // "/a/b".
        append_all(source, "(?:", prefix, "((?:", value, ")(?:", suffix, prefix, "(?:", value,
                   "))*)", suffix, ")");
        // One or more needs no mark since the block is already required; zero or more makes the
        // whole block optional.
        if (part.modifier == PartModifier::zero_or_more) source += "?";
    }
    source += "$";
    return result;
}

std::string generate_pattern_string(const std::vector<Part>& parts, const PartOptions& options) {
    std::string result;
    const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto starts_with_name_code_point = [](std::string_view text) {
        if (text.empty()) return false;
        std::size_t next;
        return is_valid_name_code_point(code_point_at(text, 0, next), false);
    };
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Part& part = parts[i];
        const Part* previous = i > 0 ? &parts[i - 1] : nullptr;
        const Part* next = i + 1 < parts.size() ? &parts[i + 1] : nullptr;
        const std::string_view modifier = modifier_text(part.modifier);
        if (part.type == PartType::fixed_text) {
            if (part.modifier == PartModifier::none) {
                result += escape_pattern_string(part.value);
            } else {
                append_all(result, "{", escape_pattern_string(part.value), "}");
                result += modifier;
            }
            continue;
        }
        // Numbered names are not written back; only a name that does not start with a digit is
        // printed as ":name".
        const bool custom_name = !is_digit(part.name[0]);
        // Braces are needed when there is a suffix or a prefix other than the single prefix
        // character the parser would take on its own.
        bool needs_grouping = !part.suffix.empty() ||
                              (!part.prefix.empty() &&
                               !(part.prefix.size() == 1 && part.prefix[0] == options.prefix));
        // A named segment wildcard followed directly by text starting with a name character, or by
        // an unnamed group, would read back as a longer name or as its own regexp, so ":a" before
        // "b" is written "{:a}b".
        if (!needs_grouping && custom_name && part.type == PartType::segment_wildcard &&
            part.modifier == PartModifier::none && next != nullptr && next->prefix.empty() &&
            next->suffix.empty()) {
            if (next->type == PartType::fixed_text) {
                needs_grouping = starts_with_name_code_point(next->value);
            } else {
                needs_grouping = is_digit(next->name[0]);
            }
        }
        // With fixed "/" before a group that has no prefix, plain "/:id" would read back with "/"
        // as its prefix, so it is written "/{:id}".
        if (!needs_grouping && part.prefix.empty() && previous != nullptr &&
            previous->type == PartType::fixed_text && !previous->value.empty() &&
            previous->value.back() == options.prefix && options.prefix != 0) {
            needs_grouping = true;
        }
        if (needs_grouping) result += "{";
        result += escape_pattern_string(part.prefix);
        if (custom_name) append_all(result, ":", part.name);
        if (part.type == PartType::regexp) {
            append_all(result, "(", part.value, ")");
        } else if (part.type == PartType::segment_wildcard && !custom_name) {
            // An unnamed segment wildcard is written as its explicit regexp, e.g. "([^\/]+?)".
            append_all(result, "(", segment_wildcard_regexp(options), ")");
        } else if (part.type == PartType::full_wildcard) {
            // "*" is written only where it cannot read as a modifier; after an unbraced group with
            // no modifier, as in ":id" then a wildcard, it is written "(.*)" since ":id*" would
            // mean repetition.
            if (!custom_name && (previous == nullptr || previous->type == PartType::fixed_text ||
                                 previous->modifier != PartModifier::none || needs_grouping ||
                                 !part.prefix.empty())) {
                result += "*";
            } else {
                result += "(";
                result += kFullWildcardRegexp;
                result += ")";
            }
        }
        if (part.type == PartType::segment_wildcard && custom_name && !part.suffix.empty() &&
            starts_with_name_code_point(part.suffix)) {
            // A backslash keeps a suffix starting with a name character out of the name: name "a"
            // with suffix "b" is written "{:a\b}".
            result += "\\";
        }
        result += escape_pattern_string(part.suffix);
        if (needs_grouping) result += "}";
        // Follows the closing brace so the modifier applies to the whole group.
        result += modifier;
    }
    return result;
}

}  // namespace cpt::web
