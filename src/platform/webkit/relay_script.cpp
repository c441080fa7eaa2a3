#include "platform/webkit/relay_script.h"

namespace cpt::platform::webkit {

// location.href is read here, in the bridge world, where page code cannot redefine Location,
// so the shell always learns the address of the frame that really made the call.
std::string relay_script() {
    return R"JS((() => {
  const channel = window.webkit.messageHandlers.counselport;
  const answer = (id, text) => {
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
    const message = JSON.stringify({
      command: request.command,
      args: typeof request.args === 'string' ? request.args : null,
      frame_url: location.href,
    });
    channel.postMessage(message).then(
      (text) => answer(request.id, String(text)),
      (error) => answer(request.id, JSON.stringify({ ok: false, error: String(error) })));
  });
  document.addEventListener('cpt-bridge-hello', announce);
  announce();
})();)JS";
}

}  // namespace cpt::platform::webkit
