#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/bridge.h"
#include "result.h"

namespace cpt::platform {

// The longest argument text one page call may carry. Longer calls are refused before their text
// is read.
inline constexpr std::size_t kMaxArgumentTextBytes = std::size_t{1} << 20;

// The relay cuts argument text just past kMaxArgumentTextBytes, and escaping it inside the
// message at most multiplies its length a few times over: a longer message did not come from
// the relay and is not read at all.
inline constexpr std::size_t kMaxBridgeMessageBytes = 8 * kMaxArgumentTextBytes;

// Reads one message of the relay: the command, the argument JSON text as sent (absent for a
// raw-bytes payload, and not parsed here) and the calling frame's address. The window and
// web-view labels are left empty for the transport, which knows which web view the message came
// from.
Result<Invocation> parse_bridge_message(std::string_view text);
// The same for a message already parsed.
Result<Invocation> bridge_invocation(const nlohmann::json& message);

// The answer text the relay hands back to the page: {"ok":true,"value":...} or
// {"ok":false,"error":"..."}.
std::string bridge_answer(const std::string& command, const CommandOutcome& outcome);
std::string bridge_error_answer(const std::string& message);

}  // namespace cpt::platform
