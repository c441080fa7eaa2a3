#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "result.h"

namespace cpt::updates {

// Deeper than any document the update service reads; the writer and the comparisons of the JSON
// library recurse once per level, so a document from outside is refused beyond it.
inline constexpr int kDeepestJsonNesting = 32;

// Reads JSON text from outside, refusing documents nested deeper than `deepest` levels while
// they are read (the reader itself does not recurse), so that nothing deeper is ever built.
// A failure carries the reader's message.
Result<nlohmann::json> parse_bounded_json(std::string_view text, int deepest = kDeepestJsonNesting);

}  // namespace cpt::updates
