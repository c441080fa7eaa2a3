#include "platform/page_bridge_script.h"

namespace cpt::platform {

// Requests and answers cross between the two worlds as DOM events on the frame's document
// whose detail is a JSON string: strings cross worlds unchanged, objects do not.
//
// Engines run the document-start scripts of different worlds in no fixed order, so either side
// may come first. The relay announces itself when it starts and whenever the page side says
// hello; the page side holds its calls back until it has heard the relay once. Calls that a
// page makes in its first script (the notification interface asks for its permission at once)
// are thus never lost.
std::string page_bridge_script() {
    return R"JS((() => {
  if (window.counselport && typeof window.counselport.invoke === 'function') return;
  // Taken before any page script runs: a page that replaces these later still gets its calls
  // through.
  const { stringify, parse } = JSON;
  const BridgeEvent = CustomEvent;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const frameDocument = document;
  const send = (name, detail) => dispatch.call(frameDocument, new BridgeEvent(name, { detail }));
  const pending = new Map();
  const held = [];
  let relayListens = false;
  let nextId = 1;
  frameDocument.addEventListener('cpt-bridge-ready', () => {
    if (relayListens) return;
    relayListens = true;
    for (const request of held.splice(0)) send('cpt-bridge-call', request);
  });
  frameDocument.addEventListener('cpt-bridge-answer', (event) => {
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
    if (relayListens) send('cpt-bridge-call', request); else held.push(request);
  });
  Object.defineProperty(window, 'counselport', {
    value: Object.freeze({ invoke }),
    enumerable: false, configurable: false, writable: false,
  });
  send('cpt-bridge-hello', null);
})();)JS";
}

std::string relay_script(std::string_view prelude, std::string_view deliver) {
    return std::string(R"JS((() => {
  if (globalThis.cptBridgeRelay) return;
  globalThis.cptBridgeRelay = true;
  const answer = (id, text) => {
    document.dispatchEvent(new CustomEvent('cpt-bridge-answer', {
      detail: JSON.stringify({ id, answer: text }),
    }));
  };
)JS") + std::string(prelude) +
           R"JS(
  const deliver = (request) => {
)JS" + std::string(deliver) +
           R"JS(
  };
  const announce = () => document.dispatchEvent(new CustomEvent('cpt-bridge-ready'));
  document.addEventListener('cpt-bridge-call', (event) => {
    if (typeof event.detail !== 'string') return;
    let request;
    try { request = JSON.parse(event.detail); } catch (_) { return; }
    if (typeof request.id !== 'number' || typeof request.command !== 'string') return;
    deliver({
      id: request.id,
      command: request.command,
      args: typeof request.args === 'string' ? request.args : null,
    });
  });
  document.addEventListener('cpt-bridge-hello', announce);
  announce();
})();)JS";
}

}  // namespace cpt::platform
