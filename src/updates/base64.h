#pragma once

#include <string_view>
#include <vector>

#include "result.h"

namespace cpt::updates {

// Decodes standard-alphabet base64 ("+" and "/") that must carry its "=" padding, with the
// unused low bits of the last symbol zero (canonical form), as the release tooling writes it.
Result<std::vector<unsigned char>> decode_base64(std::string_view text);

}  // namespace cpt::updates
