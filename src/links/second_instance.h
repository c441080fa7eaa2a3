#pragma once

#include <string>
#include <vector>

#include "platform/app.h"

namespace cpt::links {

// Acts on the command line that a second launch handed over: inspector flags, bringing the main
// window forward, and every counselport:// argument routed as a deep link.
void handle_second_instance(platform::App& app, std::vector<std::string> args, std::string cwd);

}  // namespace cpt::links
