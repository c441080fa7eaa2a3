#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "result.h"

namespace cpt::web {

enum class TokenType {
    open,
    close,
    regexp,
    name,
    character,
    escaped_character,
    other_modifier,
    asterisk,
    end,
    invalid_character,
};

// A token of a pattern string; `index` and `value` are byte offsets into the input.
struct Token {
    TokenType type;
    std::size_t index;
    std::string_view value;
};

// Strict tokenizing fails on the first malformed construct; lenient tokenizing (used for
// constructor strings, which are split before each component is parsed strictly) records it as an
// invalid-character token.
enum class TokenizePolicy { strict, lenient };

Result<std::vector<Token>> tokenize_pattern(std::string_view input, TokenizePolicy policy);

// Whether `c` may appear in a group name (`first` for its first code point).
bool is_valid_name_code_point(char32_t c, bool first);

// Decodes the code point at `input[index]`; ill-formed UTF-8 reads as U+FFFD, one byte long.
char32_t code_point_at(std::string_view input, std::size_t index, std::size_t& next_index);

}  // namespace cpt::web
