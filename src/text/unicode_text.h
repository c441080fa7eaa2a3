#pragma once

#include <string>
#include <string_view>

namespace cpt::text {

bool is_valid_utf8(std::string_view text);

// `text` (valid UTF-8) without the Unicode white space at either end.
std::string_view trim_unicode_white_space(std::string_view text);

// `bytes` as UTF-8 text, each invalid sequence replaced by U+FFFD.
std::string utf8_with_replacements(std::string_view bytes);

}  // namespace cpt::text
