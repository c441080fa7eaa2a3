#include "platform/chromium/relay_script.h"

#include <nlohmann/json.hpp>

#include "platform/page_bridge_script.h"

namespace cpt::platform::chromium {

// The binding may reach a new document's bridge world a moment after this script has run
// there, so calls made at document start wait for it.
std::string relay_script() {
    return std::string(R"JS((() => {
  if (globalThis.cptBridgeAnswer) return;
  const channel = ')JS") +
           kBridgeChannel + R"JS(';
  const waiting = [];
  const flush = () => {
    if (typeof globalThis[channel] !== 'function') {
      setTimeout(flush, 1);
      return;
    }
    for (const text of waiting.splice(0)) globalThis[channel](text);
  };
  const send = (text) => {
    waiting.push(text);
    if (waiting.length === 1) flush();
  };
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
