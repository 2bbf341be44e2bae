// Functions run inside the app's page by the large-network benchmark (WebDriver executeAsync:
// the last argument is the callback). Times are performance.now() milliseconds in the page.
// Each is sent on its own, so none may call a helper of this module.

/** Resolves with the time the first load was shown: the shell up and no spinner left. */
export function waitForShell(done) {
  const check = () => {
    if (
      document.querySelector('.sidebar') &&
      !document.querySelector('.spinner') &&
      document.querySelector('.star-canvas, .empty-state, .ct-view')
    ) {
      done(performance.now());
    } else requestAnimationFrame(check);
  };
  check();
}

/**
 * Where the start went, milliseconds after navigation: the page and its files fetched, the
 * script evaluated, the backend chosen, the first reads, the fonts fetched by then, the first map.
 */
export function startTrace(done) {
  const nav = performance.getEntriesByType('navigation')[0];
  // The last mark of a name before the data was shown: the map is laid out again once the data is in.
  const marks = (name) => performance.getEntriesByName(name, 'mark').map((m) => m.startTime);
  const mark = (name) => marks(name)[0] ?? null;
  const lastMark = (name) => marks(name).at(-1) ?? null;
  const files = performance.getEntriesByType('resource');
  const lastEnd = (re, before = Infinity) =>
    Math.max(0, ...files.filter((f) => re.test(f.name) && f.startTime < before).map((f) => f.responseEnd));
  const readDone = mark('tenvra:read') ?? Infinity;
  done({
    document: nav?.responseEnd ?? null,
    parsed: nav?.domInteractive ?? null,
    scriptFetched: lastEnd(/\.js(\?|$)/),
    styleFetched: lastEnd(/\.css(\?|$)/),
    scriptStart: mark('tenvra:script-start'),
    script: mark('tenvra:script'),
    faces: mark('tenvra:faces'),
    commonFaces: mark('tenvra:common-faces'),
    backend: mark('tenvra:backend'),
    auth: mark('tenvra:auth'),
    shell: mark('tenvra:shell'),
    source: mark('tenvra:source'),
    reads: mark('tenvra:reads'),
    read: mark('tenvra:read'),
    fonts: lastEnd(/\.woff2?(\?|$)/, readDone),
    fontFiles: files.filter((f) => /\.woff2?(\?|$)/.test(f.name) && f.startTime < readDone).length,
    layout: lastMark('tenvra:layout'),
    laidOut: lastMark('tenvra:laid-out'),
    mapStart: mark('tenvra:map-start'),
    map: mark('tenvra:map'),
    // Frames after faces arrived, in the first seconds: when the map's texts appeared.
    texts: marks('tenvra:map-text').filter((t) => t < readDone + 1500),
  });
}

/** Frames per second and the script time per frame of animation-frame callbacks, over `ms`. */
export function frameRate(ms, done) {
  const original = window.requestAnimationFrame;
  let busy = 0;
  let callbacks = 0;
  window.requestAnimationFrame = (cb) =>
    original.call(window, (t) => {
      const s = performance.now();
      cb(t);
      busy += performance.now() - s;
      callbacks++;
    });
  let frames = 0;
  const start = performance.now();
  const count = () => {
    frames++;
    if (performance.now() - start < ms) original.call(window, count);
    else {
      window.requestAnimationFrame = original;
      const seconds = (performance.now() - start) / 1000;
      done({ fps: frames / seconds, scriptMs: callbacks ? busy / callbacks : 0 });
    }
  };
  original.call(window, count);
}

/** Clicks the first `selector` holding `text`, waits for `ready` (a selector) and two frames; gives the time taken. */
export function clickAndFrame(selector, text, ready, done) {
  const target = Array.from(document.querySelectorAll(selector)).find((el) => !text || el.textContent.includes(text));
  if (!target) throw new Error(`nothing to click: ${selector} ${text}`);
  const t0 = performance.now();
  target.click();
  const settle = () => {
    if (ready && !document.querySelector(ready)) return requestAnimationFrame(settle);
    requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - t0)));
  };
  settle();
}

/**
 * As clickAndFrame, and where the time went: the click's own handling (the render and commit of
 * the view it opens), then the first and the second frame after it, all from the click.
 */
export function clickAndFrameSplit(selector, text, ready, done) {
  const target = Array.from(document.querySelectorAll(selector)).find((el) => !text || el.textContent.includes(text));
  if (!target) throw new Error(`nothing to click: ${selector} ${text}`);
  const t0 = performance.now();
  target.click();
  const handled = performance.now() - t0;
  const settle = () => {
    if (ready && !document.querySelector(ready)) return requestAnimationFrame(settle);
    requestAnimationFrame(() => {
      const firstFrame = performance.now() - t0;
      requestAnimationFrame(() => done({ total: performance.now() - t0, handled, firstFrame }));
    });
  };
  settle();
}

/** Types `text` into a field at once (as one keystroke or one clearing), then waits two frames. */
export function typeAndFrame(selector, text, done) {
  const input = document.querySelector(selector);
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
  const t0 = performance.now();
  setValue.call(input, text);
  input.dispatchEvent(new Event('input', { bubbles: true }));
  requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - t0)));
}

/**
 * Clicks a button and gives the time until the host has stored the contact's update: the
 * bridge's request and reply travel as DOM events, which the page can watch.
 */
export function clickUntilStored(selector, text, done) {
  let updateId = null;
  let sentAt = 0;
  const t0 = performance.now();
  const onInvoke = (event) => {
    const detail = String(event.detail);
    const colon = detail.indexOf(':');
    const message = JSON.parse(detail.slice(colon + 1));
    if (message.cmd === 'plugin:sql|execute' && /^\s*UPDATE contacts/i.test(message.args.query ?? '')) {
      updateId = detail.slice(0, colon);
      sentAt = performance.now();
    }
  };
  const onReply = (event) => {
    const detail = String(event.detail);
    if (updateId === null || detail.slice(0, detail.indexOf(':')) !== updateId) return;
    document.removeEventListener('tenvra:invoke', onInvoke);
    document.removeEventListener('tenvra:reply', onReply);
    const now = performance.now();
    done({ total: now - t0, toRequest: sentAt - t0, toReply: now - sentAt });
  };
  document.addEventListener('tenvra:invoke', onInvoke);
  document.addEventListener('tenvra:reply', onReply);
  Array.from(document.querySelectorAll(selector))
    .find((el) => el.textContent.includes(text))
    .click();
}
