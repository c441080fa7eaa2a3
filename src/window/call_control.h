#pragma once

#include <string>
#include <string_view>

#include "platform/app.h"
#include "result.h"

namespace cpt::window {

inline constexpr std::string_view kToggleMute = "toggle-mute";
inline constexpr std::string_view kEndCall = "end-call";

// The script that fires the page event `cpt-call-control` with `action` as its detail.
Result<std::string> call_control_script(std::string_view action);

// Fires the call-control event in the main web view. The action is not checked: callers pass
// only kToggleMute or kEndCall.
Result<void> dispatch_call_control_to_webview(platform::App& app, std::string_view action);

}  // namespace cpt::window
