// Encryption benchmark: key derivation, sealing and opening 10 000 contact-sized rows, all started at
// once and (as the peer) awaited one by one; in Node, headless Chromium and, when the host is built,
// the app's own WebKit. Quick by default (one run each); E2EE_BENCH_RUNS=5 for medians by hand.
// Usage: xvfb-run -a node bench/e2ee/run.mjs
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { cpus, loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { build } from 'vite';
import { launchChromium } from '../../test/kit/chromium.mjs';
import { openAppSession, startWebDriver } from '../../test/kit/appDriver.mjs';
import { appBinary } from '../../test/kit/paths.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const rows = Number(process.env.E2EE_BENCH_ROWS ?? 10_000);
const runs = Number(process.env.E2EE_BENCH_RUNS ?? 1);

async function bundle(outDir) {
  await build({
    configFile: false,
    logLevel: 'warn',
    build: {
      outDir,
      emptyOutDir: true,
      lib: {
        entry: resolve(here, 'body.ts'),
        name: 'E2EEBench',
        formats: ['es', 'iife'],
        fileName: (format) => `bench.${format}.js`,
      },
    },
  });
  return { esm: join(outDir, 'bench.es.js'), iife: readFileSync(join(outDir, 'bench.iife.js'), 'utf8') };
}

async function inChromium(iife) {
  // Loopback counts as a secure context, which WebCrypto requires.
  const server = createServer((_req, res) =>
    res.writeHead(200, { 'content-type': 'text/html' }).end('<!doctype html><title>e2ee</title>'),
  );
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const browser = await launchChromium();
  try {
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await page.addScriptTag({ content: iife });
    return await page.evaluate(([n, r]) => window.E2EEBench.runE2EEBench('Chromium', n, r), [rows, runs]);
  } finally {
    await browser.close();
    server.close();
  }
}

async function inAppWebKit(iife) {
  const configDir = mkdtempSync(join(tmpdir(), 'tenvra-e2ee-bench-'));
  const { port, driver } = await startWebDriver(configDir);
  const app = await openAppSession(port);
  try {
    await app.setTimeout({ script: 600_000 });
    const figures = await app.executeAsync(
      `${iife}
      const done = arguments[arguments.length - 1];
      E2EEBench.runE2EEBench('app WebKit', ${rows}, ${runs}).then(done, (e) => done({ error: String(e) }));`,
    );
    if (figures.error) throw new Error(figures.error);
    return figures;
  } finally {
    await app.deleteSession().catch(() => undefined);
    driver.kill();
    rmSync(configDir, { recursive: true, force: true });
  }
}

const ms = (n) => `${n.toFixed(1)} ms`;
function report(f) {
  console.log(`${f.runtime}: PBKDF2-SHA-256 × 200 000 ${ms(f.deriveMs)}`);
  console.log(
    `  seal ${f.rows} contacts: all at once ${ms(f.sealAllMs)}, one by one ${ms(f.sealOneByOneMs)} (ratio ${(f.sealOneByOneMs / f.sealAllMs).toFixed(1)}×)`,
  );
  console.log(
    `  open ${f.rows} contacts: all at once ${ms(f.openAllMs)}, one by one ${ms(f.openOneByOneMs)} (ratio ${(f.openOneByOneMs / f.openAllMs).toFixed(1)}×); goal ≤ 1000 ms; ${f.opened} opened`,
  );
  console.log(
    `  AES-GCM decryptions alone, all at once: ${ms(f.rawDecryptAllMs)} (the layer's opening costs ${(f.openAllMs / f.rawDecryptAllMs).toFixed(1)}× that)`,
  );
}

const outDir = mkdtempSync(join(tmpdir(), 'e2ee-bench-'));
let status = 0;
try {
  const { esm, iife } = await bundle(outDir);
  console.log(
    `${rows} contact-sized rows, ${runs} run(s) each (median); load average ${loadavg()
      .map((l) => l.toFixed(1))
      .join(' ')} on ${cpus().length} cores`,
  );
  const { runE2EEBench } = await import(pathToFileURL(esm).href);
  report(await runE2EEBench(`Node ${process.version}`, rows, runs));
  report(await inChromium(iife));
  if (existsSync(appBinary)) report(await inAppWebKit(iife));
  else console.log(`app WebKit: skipped, no host binary at ${appBinary} (TENVRA_BINARY names another)`);
} catch (err) {
  console.error(err);
  status = 1;
} finally {
  rmSync(outDir, { recursive: true, force: true });
}
process.exit(status);
