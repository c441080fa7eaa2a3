/*
 * Splits a URL pattern string into tokens: special characters, escapes, ':name' groups and
 * '(regexp)' groups, with an end token last. The loop decodes one code point at a time with
 * code_point_at, and each branch adds a token through the add lambdas, which also move index to
 * where scanning resumes. Token values are views into the input, so the input must outlive the
 * tokens. Under the strict policy a malformed escape, name or regexp fails the whole call; the
 * lenient policy records it as an invalid_character token and goes on.
 */
#include "web/pattern_tokenizer.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace cpt::web {

char32_t code_point_at(std::string_view input, std::size_t index, std::size_t& next_index) {
    const unsigned char lead = static_cast<unsigned char>(input[index]);
    if (lead < 0x80) {
        next_index = index + 1;
        return lead;
    }
    int32_t offset = int32_t(index);
    UChar32 c;
    // U8_NEXT moves offset past the sequence and gives a negative value for ill-formed input,
    // which becomes U+FFFD.
    U8_NEXT(reinterpret_cast<const uint8_t*>(input.data()), offset, int32_t(input.size()), c);
    next_index = std::size_t(offset);
    return c < 0 ? U'\uFFFD' : char32_t(c);
}

// ASCII is decided by hand: letters, '$' and '_' anywhere, digits only after the first code point,
// so ':1a' yields no name. Other code points use ICU's identifier start and continue properties,
// with ZWNJ and ZWJ also allowed after the first.
bool is_valid_name_code_point(char32_t c, bool first) {
    if (c < 0x80) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (letter || c == '$' || c == '_') return true;
        return !first && c >= '0' && c <= '9';
    }
    if (first) return u_hasBinaryProperty(UChar32(c), UCHAR_ID_START);
    return c == 0x200c || c == 0x200d || u_hasBinaryProperty(UChar32(c), UCHAR_ID_CONTINUE);
}

Result<std::vector<Token>> tokenize_pattern(std::string_view input, TokenizePolicy policy) {
    std::vector<Token> tokens;
    std::size_t index = 0;
    std::size_t next_index = 0;
    // The token's index is the current index, taken before index moves to next_position; its value
    // is the given byte range.
    const auto add = [&](TokenType type, std::size_t next_position, std::size_t value_position,
                         std::size_t value_length) {
        tokens.push_back({type, index, input.substr(value_position, value_length)});
        index = next_position;
    };
    // The value is the code point just decoded: '*' at index 3 gives value '*' and moves index to
    // 4.
    const auto add_default = [&](TokenType type) {
        add(type, next_index, index, next_index - index);
    };
    // Returns false when the policy is strict: the caller then fails.
    const auto tokenizing_error = [&](std::size_t next_position, std::size_t value_position) {
        if (policy == TokenizePolicy::strict) return false;
        // The invalid token spans value_position to next_position, such as a lone '(' or ':' or a
        // trailing backslash, and scanning resumes at next_position.
        add(TokenType::invalid_character, next_position, value_position,
            next_position - value_position);
        return true;
    };
    const auto invalid = [&](std::size_t at) {
        return fail("invalid pattern: unexpected character at position " + std::to_string(at));
    };

    while (index < input.size()) {
        const char32_t c = code_point_at(input, index, next_index);
        if (c == '*') {
            add_default(TokenType::asterisk);
        } else if (c == '+' || c == '?') {
            add_default(TokenType::other_modifier);
        } else if (c == '\\') {
            if (next_index >= input.size()) {
                if (!tokenizing_error(next_index, index)) return invalid(index);
                continue;
            }
            // The token's value is the code point after the backslash while its index stays on the
            // backslash, so '\*' gives value '*'.
            const std::size_t escaped_index = next_index;
            code_point_at(input, escaped_index, next_index);
            add(TokenType::escaped_character, next_index, escaped_index,
                next_index - escaped_index);
        } else if (c == '{') {
            add_default(TokenType::open);
        } else if (c == '}') {
            add_default(TokenType::close);
        } else if (c == ':') {
            // Takes the longest run of name code points after ':'; ':id/x' gives name 'id'.
            std::size_t name_position = next_index;
            const std::size_t name_start = name_position;
            while (name_position < input.size()) {
                std::size_t after;
                const char32_t n = code_point_at(input, name_position, after);
                if (!is_valid_name_code_point(n, name_position == name_start)) break;
                name_position = after;
            }
            if (name_position <= name_start) {
                if (!tokenizing_error(name_start, index)) return invalid(index);
                continue;
            }
            add(TokenType::name, name_position, name_start, name_position - name_start);
        } else if (c == '(') {
            int depth = 1;
            std::size_t position = next_index;
            const std::size_t regexp_start = position;
            bool error = false;
            while (position < input.size()) {
                const unsigned char r = static_cast<unsigned char>(input[position]);
                // Group regexps are ASCII, and may not open capturing groups of their own.
                if (r >= 0x80 || (position == regexp_start && r == '?')) {
                    error = true;
                    break;
                }
                // An escape skips its next byte, so '\)' neither closes the group nor changes
                // depth.
                if (r == '\\') {
                    if (position + 1 >= input.size() ||
                        static_cast<unsigned char>(input[position + 1]) >= 0x80) {
                        error = true;
                        break;
                    }
                    position += 2;
                    continue;
                }
                if (r == ')') {
                    if (--depth == 0) {
                        ++position;
                        break;
                    }
                } else if (r == '(') {
                    ++depth;
                    // A nested '(' must open a '(?...)' group: '(a(b))' fails while '(a(?:b))' is
                    // accepted.
                    if (position + 1 >= input.size() || input[position + 1] != '?') {
                        error = true;
                        break;
                    }
                }
                ++position;
            }
            // Fails on a bad byte, on a group still open when the input ends (depth above zero),
            // or on '()', whose length without the ')' is zero.
            if (error || depth != 0 || position - regexp_start - 1 == 0) {
                if (!tokenizing_error(regexp_start, index)) return invalid(index);
                continue;
            }
            // The value drops both parentheses: '(\d+)' gives '\d+' of length 3, and index resumes
            // after the ')'.
            add(TokenType::regexp, position, regexp_start, position - regexp_start - 1);
        } else {
            add_default(TokenType::character);
        }
    }
    // The end token sits at input.size() with an empty value, as a sentinel for the parser.
    tokens.push_back({TokenType::end, index, std::string_view()});
    return tokens;
}

}  // namespace cpt::web
