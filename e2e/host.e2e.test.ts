// The native host as the page sees it: window, app scheme, bridge, permissions, window state.
import { createServer, type Server } from 'node:http';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { AppDriver, invoke, type AppSession } from './harness';

const driver = new AppDriver();
let app: AppSession;

beforeAll(async () => {
  await driver.start();
  app = await driver.open();
});

afterAll(async () => {
  await app?.deleteSession().catch(() => undefined);
  await driver.stop();
});

async function fetchText(path: string): Promise<string> {
  return app.executeAsync((p: string, done: (v: string) => void) => {
    fetch(p)
      .then((r) => r.text())
      .then(done, (e: Error) => done('FAILED ' + e.message));
  }, path);
}

describe('the window', () => {
  test('opens with the product title and its first-start size', async () => {
    expect(await app.getTitle()).toBe('Tenvra — Relationship OS');
    expect(await app.execute(() => location.href)).toBe('app://localhost/index.html');
    const size = await app.execute(() => [window.innerWidth, window.innerHeight]);
    expect(size).toEqual([1280, 820]);
    expect(await invoke(app, 'plugin:window|title')).toBe('Tenvra');
  });
});

describe('the app scheme', () => {
  test('answers routes and missing scripts with the main page, /404 with its own page', async () => {
    const main = await fetchText('/index.html');
    expect(main).toContain('<title>Tenvra — Relationship OS</title>');
    expect(main).toContain('在电脑上看你的人脉关系图谱');
    expect(await fetchText('/contacts')).toBe(main);
    expect(await fetchText('/assets/no-such-script.js')).toBe(main);
    const notFound = await fetchText('/404');
    expect(notFound).not.toBe(main);
    expect(notFound).toBe(await fetchText('/404.html'));
  });
});

describe('the invoke bridge', () => {
  test('round-trips SQL from the page through the real bridge', async () => {
    const db = 'sqlite:e2e-roundtrip.db';
    expect(await invoke(app, 'plugin:sql|load', { db })).toBe(db);
    await invoke(app, 'plugin:sql|execute', {
      db,
      query: 'CREATE TABLE t (id TEXT, n INTEGER, r REAL, b BLOB)',
      values: [],
    });
    expect(
      await invoke(app, 'plugin:sql|execute', {
        db,
        query: "INSERT INTO t VALUES (?, ?, ?, x'0aff')",
        values: ['a', 50, 2.5],
      }),
    ).toEqual([1, 1]);
    expect(await invoke(app, 'plugin:sql|select', { db, query: 'SELECT * FROM t', values: [] })).toEqual([
      { id: 'a', n: 50, r: 2.5, b: [10, 255] },
    ]);
    // Column order survives, because the page parses the reply text itself.
    const keys = await app.executeAsync((d: string, done: (v: unknown) => void) => {
      const bridge = (window as unknown as { __TENVRA__: { invoke(c: string, a: object): Promise<string> } })
        .__TENVRA__;
      bridge
        .invoke('plugin:sql|select', { db: d, query: 'SELECT r, id, n FROM t', values: [] })
        .then((t) => done(Object.keys(JSON.parse(t)[0])));
    }, db);
    expect(keys).toEqual(['r', 'id', 'n']);
    expect(await invoke(app, 'plugin:sql|select', { db: 'sqlite:other.db', query: 'SELECT 1', values: [] })).toEqual({
      failure: 'database sqlite:other.db not loaded',
    });
  });

  test('delivers a large result whole, and only once', async () => {
    const db = 'sqlite:e2e-large.db';
    await invoke(app, 'plugin:sql|load', { db });
    await invoke(app, 'plugin:sql|execute', {
      db,
      query: `CREATE TABLE big AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)
              SELECT i, 'row ' || i || ' — 名字 "quoted"' AS label FROM n`,
      values: [],
    });
    const rows = (await invoke(app, 'plugin:sql|select', {
      db,
      query: 'SELECT i, label FROM big ORDER BY i',
      values: [],
    })) as {
      i: number;
      label: string;
    }[];
    expect(rows).toHaveLength(5000);
    expect(rows[4999]).toEqual({ i: 5000, label: 'row 5000 — 名字 "quoted"' });
    // A reply body is handed out once: asking for a made-up one finds nothing.
    expect(await fetchText('/__bridge/00000000000000000000000000000000')).toBe(await fetchText('/index.html'));
  });

  test('carries a big request as a body: whole, paired with its own call, all or nothing', async () => {
    const db = 'sqlite:e2e-body.db';
    await invoke(app, 'plugin:sql|load', { db });
    await invoke(app, 'plugin:sql|execute', { db, query: 'CREATE TABLE big (k TEXT, v TEXT)', values: [] });
    // Two big batches at once, each well past the size that goes as a body, with texts no
    // UTF-8 can carry as they are (a lone surrogate) and some that need care (CJK, emoji, quotes).
    const outcome = await app.executeAsync((d: string, done: (v: unknown) => void) => {
      const bridge = (window as unknown as { __TENVRA__: { invoke(c: string, a: object): Promise<string> } })
        .__TENVRA__;
      const text = (k: string) => k + ' 名字 "引号" 🙂 \ud800 '.repeat(60_000);
      const insert = (k: string) =>
        bridge.invoke('plugin:sql|batch', {
          db: d,
          statements: [{ query: 'INSERT INTO big VALUES (?, ?)', values: [k, text(k)] }],
        });
      const failing = bridge.invoke('plugin:sql|batch', {
        db: d,
        statements: [
          { query: 'INSERT INTO big VALUES (?, ?)', values: ['c', text('c')] },
          { query: 'INSERT INTO no_such_table VALUES (1)', values: [] },
        ],
      });
      Promise.allSettled([insert('a'), insert('b'), failing])
        .then((r) => r.map((x) => (x.status === 'fulfilled' ? 'ok' : (x.reason as Error).message)))
        .then(done);
    }, db);
    expect(outcome).toEqual(['ok', 'ok', expect.stringContaining('statement 2')]);
    const rows = (await invoke(app, 'plugin:sql|select', {
      db,
      query: 'SELECT k, length(v) AS n, substr(v, 1, 20) AS head FROM big ORDER BY k',
      values: [],
    })) as { k: string; n: number; head: string }[];
    const unit = ' 名字 "引号" 🙂 \ufffd '.length - 1; // the emoji is one character in SQLite
    expect(rows.map((r) => r.k)).toEqual(['a', 'b']);
    expect(rows[0]).toEqual({ k: 'a', n: 1 + 60_000 * unit, head: 'a 名字 "引号" 🙂 \ufffd  名字 "引' });
  });

  test('refuses a body over the cap with a clear error, storing nothing', async () => {
    const failure = await app.executeAsync((done: (v: unknown) => void) => {
      const bridge = (window as unknown as { __TENVRA__: { invoke(c: string, a: object): Promise<string> } })
        .__TENVRA__;
      bridge.invoke('plugin:app|name', { pad: 'x'.repeat(64 * 1024 * 1024) }).then(
        () => done('stored'),
        (e: Error) => done(e.message),
      );
    });
    expect(failure).toBe('the bridge request is larger than 67108864 bytes');
    expect(await invoke(app, 'plugin:app|name')).toBe('Tenvra');
  });

  test('refuses commands outside the grant', async () => {
    expect(await invoke(app, 'plugin:shell|open', { path: '/bin/sh' })).toEqual({
      failure: 'command plugin:shell|open not allowed',
    });
  });

  test('is out of reach of a frame from another origin', async () => {
    const server: Server = createServer((_req, res) => {
      res.setHeader('content-type', 'text/html');
      res.end(`<script>
        let reach = 'blocked';
        try { reach = typeof window.top.__TENVRA__; } catch (e) { reach = 'blocked'; }
        const report = {
          own: typeof window.__TENVRA__,
          handlers: typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tenvra),
          top: reach,
        };
        // A body posted to the app scheme from here must never be run for the app's page.
        fetch('app://localhost/__bridge/in/' + 'f'.repeat(32), { method: 'POST', body: '{"cmd":"plugin:app|name"}' })
          .then((r) => r.status, () => 'failed')
          .then((post) => parent.postMessage(JSON.stringify({ ...report, post: String(post) }), '*'));
      </script>`);
    });
    await new Promise<void>((r) => server.listen(0, '127.0.0.1', r));
    const port = (server.address() as { port: number }).port;
    try {
      const report = await app.executeAsync((url: string, done: (v: unknown) => void) => {
        window.addEventListener('message', (e) => done(JSON.parse(String(e.data))), { once: true });
        const frame = document.createElement('iframe');
        frame.src = url;
        document.body.appendChild(frame);
      }, `http://127.0.0.1:${port}/`);
      expect(report).toMatchObject({ own: 'undefined', handlers: 'undefined', top: 'blocked' });
      expect((report as { post: string }).post).not.toBe('200');
      // Naming that token on the app's own channel finds no body: the call gets no answer from it.
      const claimed = await app.executeAsync((done: (v: unknown) => void) => {
        const id = 990001;
        const listen = (event: Event) => {
          const detail = String((event as CustomEvent).detail);
          if (detail.startsWith(id + ':')) done(detail);
        };
        document.addEventListener('tenvra:reply', listen);
        document.dispatchEvent(new CustomEvent('tenvra:invoke', { detail: id + ':@' + 'f'.repeat(32) }));
        setTimeout(() => done('no answer'), 1500);
      });
      expect(claimed).toBe('no answer');
      // The page itself still has the bridge.
      expect(await invoke(app, 'plugin:app|name')).toBe('Tenvra');
    } finally {
      server.close();
    }
  });
});

describe('the window state', () => {
  test('remembers size and place across a restart', async () => {
    await app.setWindowRect(120, 90, 1100, 700);
    const before = await invoke<{ width: number; height: number }>(app, 'plugin:window|inner_size');
    const placeBefore = await invoke<{ x: number; y: number }>(app, 'plugin:window|outer_position');
    expect(before).not.toEqual({ width: 1280, height: 820 });
    await driver.close(app);
    app = await driver.open();
    expect(await invoke(app, 'plugin:window|inner_size')).toEqual(before);
    expect(await invoke(app, 'plugin:window|outer_position')).toEqual(placeBefore);
    expect(await invoke(app, 'plugin:window-state|filename')).toBe('.window-state.json');
  });
});
