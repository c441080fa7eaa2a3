#pragma once

#include <string>

namespace cpt::platform::webkit {

// Runs in the bridge world of every frame: takes the frame's calls, adds the frame's own
// address and posts them to the shell through the script-message channel, then hands the
// answers back.
std::string relay_script();

}  // namespace cpt::platform::webkit
