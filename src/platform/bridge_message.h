#pragma once

#include <string>
#include <string_view>

#include "platform/bridge.h"
#include "result.h"

namespace cpt::platform {

// Reads one message of the relay: the command, the argument JSON text as sent (absent for a
// raw-bytes payload) with its parsed value, and the calling frame's address. The window and
// web-view labels are left empty for the transport, which knows which web view the message came
// from.
Result<Invocation> parse_bridge_message(std::string_view text);

// The answer text the relay hands back to the page: {"ok":true,"value":...} or
// {"ok":false,"error":"..."}.
std::string bridge_answer(const std::string& command, const CommandOutcome& outcome);
std::string bridge_error_answer(const std::string& message);

}  // namespace cpt::platform
