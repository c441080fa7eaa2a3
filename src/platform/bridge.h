#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "result.h"

namespace cpt::platform {

// One page call of a command, as the transport received it.
struct Invocation {
    std::string command;
    // The argument JSON text as the page sent it; a call whose payload is raw bytes has none.
    // Only the command reads it, and only after the access check: a refused call, or a command
    // that takes no page argument, never pays for parsing it.
    std::optional<std::string> raw_args;
    std::string window_label;
    std::string webview_label;
    // URL of the frame that made the call (not the top-level page).
    std::string frame_url;
};

// The answer to a page call: its value or its error, or nothing when no command of that name is
// handled. Errors are spelled fail(...), so that no text can pass for one by accident.
using CommandOutcome = std::optional<Result<nlohmann::json>>;
inline constexpr std::nullopt_t kCommandNotHandled = std::nullopt;

struct AssetResponse {
    std::string body;
    std::string mime_type;
    std::string content_security_policy;
};

}  // namespace cpt::platform
