#pragma once

#include <string>

namespace cpt::platform::gtk {

// Name of the isolated script world that carries page calls to the shell. Page code never runs
// in it, so nothing a page does can change what the relay reads or sends.
inline constexpr const char* kBridgeWorld = "cpt-bridge";
// Name of the message channel, registered in the bridge world only.
inline constexpr const char* kBridgeChannel = "counselport";

// Runs in the page's own world of every frame: defines `window.counselport.invoke(command,
// args)`, which hands the call to the relay and settles with its answer.
std::string page_bridge_script();

// Runs in the bridge world of every frame: takes the frame's calls, adds the frame's own
// address and posts them to the shell, then hands the answers back.
std::string relay_script();

}  // namespace cpt::platform::gtk
