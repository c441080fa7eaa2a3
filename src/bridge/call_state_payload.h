#pragma once

#include <nlohmann/json.hpp>

#include "bridge/page_json.h"
#include "result.h"

namespace cpt::bridge {

// The call state that the page reports.
struct TrayCallStatePayload {
    bool active = false;
    bool muted = false;
};

// Reads the payload the way a strict deserializer would: an object with both booleans or a
// two-element array. The error texts are the reader's own ("missing field `muted`", ...).
// `members`, when given, is the object's member list with duplicates (from the raw text).
Result<TrayCallStatePayload> read_call_state(const nlohmann::json& value,
                                             const JsonMembers* members = nullptr);

// Where the bridge hands the page's call-state reports, so that it needs no knowledge of who shows
// them: the tray registers itself in the app's state registry as
// std::shared_ptr<CallStateReceiver>.
class CallStateReceiver {
  public:
    virtual ~CallStateReceiver() = default;
    virtual Result<void> apply_call_state(const TrayCallStatePayload& state) = 0;
};

}  // namespace cpt::bridge
