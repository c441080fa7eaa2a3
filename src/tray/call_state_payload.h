#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "result.h"

namespace cpt::tray {

// The call state that the page reports.
struct TrayCallStatePayload {
    bool active = false;
    bool muted = false;
};

// Members of a JSON object in the order the page wrote them, repeated names included.
using JsonMembers = std::vector<std::pair<std::string, nlohmann::json>>;

// Reads the payload the way a strict deserializer would: an object with both booleans or a
// two-element array. The error texts are the reader's own ("missing field `muted`", ...).
// `members`, when given, is the object's member list with duplicates (from the raw text).
Result<TrayCallStatePayload> read_call_state(const nlohmann::json& value,
                                             const JsonMembers* members = nullptr);

}  // namespace cpt::tray
