#include "platform/chromium/relay_script.h"

#include <nlohmann/json.hpp>

#include "platform/page_bridge_script.h"

namespace cpt::platform::chromium {

std::string relay_script() {
    return std::string(R"JS((() => {
  if (globalThis.cptBridgeAnswer) return;
  const send = globalThis[')JS") +
           kBridgeChannel + R"JS('];
  globalThis.cptBridgeAnswer = (id, text) => {
    document.dispatchEvent(new CustomEvent('cpt-bridge-answer', {
      detail: JSON.stringify({ id, answer: text }),
    }));
  };
  const announce = () => document.dispatchEvent(new CustomEvent('cpt-bridge-ready'));
  document.addEventListener('cpt-bridge-call', (event) => {
    if (typeof event.detail !== 'string') return;
    let request;
    try { request = JSON.parse(event.detail); } catch (_) { return; }
    if (typeof request.id !== 'number' || typeof request.command !== 'string') return;
    send(JSON.stringify({
      id: request.id,
      command: request.command,
      args: typeof request.args === 'string' ? request.args : null,
    }));
  });
  document.addEventListener('cpt-bridge-hello', announce);
  announce();
})();)JS";
}

std::string answer_expression(double id, const std::string& answer) {
    using nlohmann::json;
    return "cptBridgeAnswer(" + json(id).dump() + ", " +
           json(answer).dump(-1, ' ', false, json::error_handler_t::replace) + ")";
}

}  // namespace cpt::platform::chromium
