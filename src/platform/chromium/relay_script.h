#pragma once

#include <string>

namespace cpt::platform::chromium {

// Runs in the bridge world of every frame: takes the frame's calls and hands them to the
// shell's binding, which exists in that world only; the shell answers through
// `cptBridgeAnswer(id, text)` in the same world. Which frame called is the browser's word (the
// calling context), not anything the page could say.
std::string relay_script();

// The expression that hands `answer` back to call `id` in the calling frame's bridge world.
std::string answer_expression(double id, const std::string& answer);

}  // namespace cpt::platform::chromium
