#include "platform/gtk/bridge_scripts.h"

namespace cpt::platform::gtk {

// Requests and answers cross between the two worlds as DOM events on the frame's document
// whose detail is a JSON string: strings cross worlds unchanged, objects do not.
std::string page_bridge_script() {
    return R"JS((() => {
  if (window.counselport && typeof window.counselport.invoke === 'function') return;
  // Taken before any page script runs: a page that replaces these later still gets its calls
  // through.
  const { stringify, parse } = JSON;
  const pending = new Map();
  let nextId = 1;
  document.addEventListener('cpt-bridge-answer', (event) => {
    if (typeof event.detail !== 'string') return;
    let message;
    try { message = parse(event.detail); } catch (_) { return; }
    const call = pending.get(message.id);
    if (!call) return;
    pending.delete(message.id);
    let answer;
    try { answer = parse(message.answer); } catch (_) {
      call.reject('malformed answer from the shell');
      return;
    }
    if (answer.ok) call.resolve(answer.value); else call.reject(answer.error);
  });
  const invoke = (command, args) => new Promise((resolve, reject) => {
    const id = nextId++;
    const rawBytes = args instanceof ArrayBuffer || ArrayBuffer.isView(args);
    let argsText = null;
    if (!rawBytes) {
      try { argsText = stringify(args === undefined ? {} : args); } catch (error) {
        reject(String(error));
        return;
      }
    }
    pending.set(id, { resolve, reject });
    const request = stringify({ id, command: String(command), args: argsText });
    document.dispatchEvent(new CustomEvent('cpt-bridge-call', { detail: request }));
  });
  Object.defineProperty(window, 'counselport', {
    value: Object.freeze({ invoke }),
    enumerable: false, configurable: false, writable: false,
  });
})();)JS";
}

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
})();)JS";
}

}  // namespace cpt::platform::gtk
