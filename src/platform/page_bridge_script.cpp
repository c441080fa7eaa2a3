#include "platform/page_bridge_script.h"

#include "platform/bridge_message.h"

namespace cpt::platform {

// Requests and answers cross between the two worlds as DOM events on the frame's document
// whose detail is a JSON string: strings cross worlds unchanged, objects do not.
//
// Engines run the document-start scripts of different worlds in no fixed order, so either side
// may come first. The relay announces itself when it starts and whenever the page side says
// hello; the page side holds its calls back until it has heard the relay once. Calls that a
// page makes in its first script (the notification interface asks for its permission at once)
// are thus never lost.
//
// Rewriting a document (document.open, from the frame itself or from a parent of the same
// origin) drops every listener on it, in both worlds, while the scripts and their state live on.
// Events are dispatched synchronously and both sides take theirs with preventDefault, so each
// side learns at once whether the other heard it; what was not heard waits. A change of the
// document's own children, which a rewrite always makes, tells each side to listen again and to
// greet the other, which then sends what waited.
std::string page_bridge_script() {
    return R"JS((() => {
  if (window.counselport && typeof window.counselport.invoke === 'function') return;
  // Taken before any page script runs: a page that replaces these later still gets its calls
  // through.
  const { stringify, parse } = JSON;
  const BridgeEvent = CustomEvent;
  const Observer = MutationObserver;
  const observe = MutationObserver.prototype.observe;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const listenTo = EventTarget.prototype.addEventListener;
  const preventDefault = Event.prototype.preventDefault;
  const frameDocument = document;
  const send = (name, detail) =>
    !dispatch.call(frameDocument, new BridgeEvent(name, { detail, cancelable: true }));
  const pending = new Map();
  const held = [];
  let relayListens = false;
  let nextId = 1;
  const sendHeld = () => {
    while (held.length > 0 && send('cpt-bridge-call', held[0])) held.shift();
  };
  const onReady = () => {
    relayListens = true;
    sendHeld();
  };
  const onAnswer = (event) => {
    if (typeof event.detail !== 'string') return;
    preventDefault.call(event);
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
  };
  // Adding a listener that is already there changes nothing.
  const listen = () => {
    listenTo.call(frameDocument, 'cpt-bridge-ready', onReady);
    listenTo.call(frameDocument, 'cpt-bridge-answer', onAnswer);
  };
  const greet = () => {
    listen();
    send('cpt-bridge-hello', null);
  };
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
    listen();
    if (relayListens && held.length === 0 && send('cpt-bridge-call', request)) return;
    held.push(request);
    if (relayListens) {
      relayListens = false;
      greet();
    }
  });
  Object.defineProperty(window, 'counselport', {
    value: Object.freeze({ invoke }),
    enumerable: false, configurable: false, writable: false,
  });
  observe.call(new Observer(greet), frameDocument, { childList: true });
  greet();
})();)JS";
}

std::string relay_script(std::string_view prelude, std::string_view deliver) {
    return std::string(R"JS((() => {
  if (globalThis.cptBridgeRelay) return;
  globalThis.cptBridgeRelay = true;
  const limit = )JS") +
           std::to_string(kMaxArgumentTextBytes) + R"JS(;
  const unheard = [];
  const dispatchAnswer = (detail) => !document.dispatchEvent(
      new CustomEvent('cpt-bridge-answer', { detail, cancelable: true }));
  const answer = (id, text) => {
    const detail = JSON.stringify({ id, answer: text });
    if (unheard.length > 0 || !dispatchAnswer(detail)) unheard.push(detail);
  };
  // Text longer than the limit is cut just past it: the shell refuses it by its length without
  // this frame handing over the rest. A cut never splits a surrogate pair.
  const bounded = (text) => {
    if (text.length <= limit) return text;
    const end = /[\uD800-\uDBFF]/.test(text[limit]) ? limit + 2 : limit + 1;
    return text.slice(0, end);
  };
)JS" + std::string(prelude) +
           R"JS(
  const deliver = (request) => {
)JS" + std::string(deliver) +
           R"JS(
  };
  const onCall = (event) => {
    if (typeof event.detail !== 'string') return;
    event.preventDefault();
    let request;
    try { request = JSON.parse(event.detail); } catch (_) { return; }
    if (typeof request.id !== 'number' || typeof request.command !== 'string') return;
    deliver({
      id: request.id,
      command: request.command,
      args: typeof request.args === 'string' ? bounded(request.args) : null,
    });
  };
  const announce = () => document.dispatchEvent(new CustomEvent('cpt-bridge-ready'));
  const sendUnheard = () => {
    while (unheard.length > 0 && dispatchAnswer(unheard[0])) unheard.shift();
  };
  const onHello = (event) => {
    event.preventDefault();
    announce();
    sendUnheard();
  };
  const listen = () => {
    document.addEventListener('cpt-bridge-call', onCall);
    document.addEventListener('cpt-bridge-hello', onHello);
  };
  listen();
  new MutationObserver(() => {
    listen();
    announce();
    sendUnheard();
  }).observe(document, { childList: true });
  announce();
})();)JS";
}
}  // namespace cpt::platform
