#pragma once

#include <string>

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

}  // namespace cpt::platform
