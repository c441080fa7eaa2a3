#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cpt::tools {

// Gives every <style> element a nonce attribute with `placeholder` as its value, for the server to
// replace with a fresh nonce per response.
std::string add_style_nonces(std::string_view html, std::string_view placeholder);

// The text of every inline <script> element (those without a src attribute), in document order.
std::vector<std::string> inline_script_texts(std::string_view html);

}  // namespace cpt::tools
