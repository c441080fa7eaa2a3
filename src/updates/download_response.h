#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cpt::updates {

// The failure of a package request answered with a status outside 200-299, for example
// "`Download request failed with status: 404 Not Found`".
std::string download_status_message(long status);

// The announced package size: a Content-Length value of visible ASCII characters that reads
// as an unsigned 64-bit decimal number; anything else leaves the size unknown.
std::optional<std::uint64_t> parse_content_length(std::string_view value);

}  // namespace cpt::updates
