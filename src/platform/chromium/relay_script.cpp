#include "platform/chromium/relay_script.h"

#include <nlohmann/json.hpp>

#include "platform/page_bridge_script.h"

namespace cpt::platform::chromium {

// The binding may reach a new document's bridge world a moment after this script has run
// there, so calls made at document start wait for it.
std::string relay_script() {
    return platform::relay_script(std::string(R"JS(
  const channel = ')JS") + kBridgeChannel +
                                      R"JS(';
  const waiting = [];
  const flush = () => {
    if (typeof globalThis[channel] !== 'function') {
      setTimeout(flush, 1);
      return;
    }
    for (const text of waiting.splice(0)) globalThis[channel](text);
  };
  globalThis.cptBridgeAnswer = answer;
)JS",
                                  R"JS(
    waiting.push(JSON.stringify(request));
    if (waiting.length === 1) flush();
)JS");
}

std::string answer_expression(double id, const std::string& answer) {
    using nlohmann::json;
    return "cptBridgeAnswer(" + json(id).dump() + ", " +
           json(answer).dump(-1, ' ', false, json::error_handler_t::replace) + ")";
}

}  // namespace cpt::platform::chromium
