#pragma once

#include <string>
#include <string_view>

namespace cpt::platform {

// Name of the isolated script world that carries page calls to the shell. Page code never runs
// in it, so nothing a page does can change what the relay reads or sends.
inline constexpr const char* kBridgeWorld = "cpt-bridge";
// Name of the channel to the shell, reachable from the bridge world only.
inline constexpr const char* kBridgeChannel = "counselport";

// Runs in the page's own world of every frame: defines `window.counselport.invoke(command,
// args)`, which hands the call to the engine's relay (in the bridge world) as a DOM event and
// settles with its answer. Each engine supplies a relay that speaks this script's events.
std::string page_bridge_script();

// Runs in the bridge world of every frame: takes the frame's calls from the page's half and
// hands each to the engine as `deliver(request)`, request being {id, command, args}; the engine
// hands answers back through `answer(id, text)`. `prelude` is the engine's own set-up, run
// first, and `deliver` the body of that function.
std::string relay_script(std::string_view prelude, std::string_view deliver);

}  // namespace cpt::platform
