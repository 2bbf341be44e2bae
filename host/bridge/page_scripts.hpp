#pragma once
// Page-side halves of the invoke bridge, for any WebKit-based view: each platform injects both
// (top frame, document start, app-scheme pages only) and registers a script-message handler with
// replies named kBridgeHandler in the world kBridgeWorld.
//
// The message handler lives in an isolated script world that only the top frame of app
// pages ever gets, so no iframe (of any origin) can see it. The page's own world gets
// window.__TENVRA__, which talks to the isolated world through DOM events on the top
// document — a document other origins cannot reach.

namespace tenvra::bridge {

inline constexpr const char* kBridgeWorld = "tenvra-bridge";
inline constexpr const char* kBridgeHandler = "tenvra";

// Injected into the page's world, top frame only, before any page script.
inline constexpr const char* kPageScript = R"JS((() => {
  if (window.top !== window || window.__TENVRA__) return;
  const pending = new Map();
  let next = 0;
  document.addEventListener('tenvra:reply', (event) => {
    const detail = String(event.detail);
    const a = detail.indexOf(':');
    const b = detail.indexOf(':', a + 1);
    const id = Number(detail.slice(0, a));
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    const text = detail.slice(b + 1);
    if (detail.slice(a + 1, b) !== '1') return call.reject(new Error(text));
    if (text.charCodeAt(0) !== 64) return call.resolve(text);
    // '@' + token: a big reply waiting, deflated, as a response body of the app scheme.
    fetch('/__bridge/' + text.slice(1))
      .then((response) => {
        if (!response.ok || !response.body) throw new Error('bridge reply was lost');
        return new Response(response.body.pipeThrough(new DecompressionStream('deflate'))).text();
      })
      .then(call.resolve, call.reject);
  });
  const invoke = (cmd, args) => new Promise((resolve, reject) => {
    const id = ++next;
    pending.set(id, { resolve, reject });
    let message;
    try {
      message = JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args });
    } catch (error) {
      pending.delete(id);
      reject(new Error('bridge arguments are not JSON: ' + error));
      return;
    }
    const send = (text) => document.dispatchEvent(new CustomEvent('tenvra:invoke', { detail: id + ':' + text }));
    if (message.length < 1048576) return send(message);
    // A big message goes as a request body of the app scheme under a token of our own, and the
    // channel carries '@' + token at once: the host pairs them in whichever order they come.
    const token = Array.from(crypto.getRandomValues(new Uint8Array(16)), (b) => (b + 256).toString(16).slice(1)).join('');
    fetch('/__bridge/in/' + token, { method: 'POST', body: message })
      .then((response) => response.ok || response.text().then((text) => {
        throw new Error(text || 'bridge request was refused');
      }))
      .catch((error) => {
        if (!pending.delete(id)) return;
        reject(error instanceof Error ? error : new Error(String(error)));
      });
    send('@' + token);
  });
  Object.defineProperty(window, '__TENVRA__', {
    value: Object.freeze({ invoke }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();)JS";

// Injected into the isolated world, top frame only.
inline constexpr const char* kIsolatedScript = R"JS((() => {
  const handler = window.webkit.messageHandlers.tenvra;
  const reply = (id, ok, text) =>
    document.dispatchEvent(new CustomEvent('tenvra:reply', { detail: id + ':' + (ok ? '1' : '0') + ':' + text }));
  document.addEventListener('tenvra:invoke', (event) => {
    const detail = String(event.detail);
    const colon = detail.indexOf(':');
    const id = detail.slice(0, colon);
    const fail = (error) => reply(id, false, error && error.message !== undefined ? error.message : String(error));
    handler.postMessage(detail.slice(colon + 1)).then((value) => reply(id, true, String(value)), fail);
  });
})();)JS";

}  // namespace tenvra::bridge
