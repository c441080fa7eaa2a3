#pragma once

#include <string>
#include <string_view>

// Byte-wise helpers for the ASCII parts of protocols and formats (schemes, header names, media
// types, signature lines). They never consult the process locale, which must not decide which
// bytes are letters or spaces.
namespace cpt::text {

char ascii_lower(char c);
std::string ascii_lowercase(std::string_view text);
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);
bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix);

// Without leading and trailing tab, line feed, form feed, carriage return and space.
std::string_view trim_ascii_white_space(std::string_view text);

// Replaces every occurrence of a non-empty `from`, left to right; what is put in is not searched
// again.
void replace_all(std::string& text, std::string_view from, std::string_view to);

}  // namespace cpt::text
