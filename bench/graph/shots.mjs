// Screenshots of the benchmark's last frame with cached drawing on and off, to compare by eye.
// Usage: node bench/graph/shots.mjs [--dpr=1|2] [--filter] [--zoom=s] [--mode=rotate|breathe|static]
//   → bench/out/starmap-{cached,uncached}-dpr{n}[-filter][-zoom{s}][-{mode}].png
import { mkdir, writeFile } from 'node:fs/promises';
import { resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { waitForResults, withBenchPage } from './benchPage.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const dpr = Number(process.argv.find((a) => a.startsWith('--dpr='))?.slice(6) ?? 2);
const filter = process.argv.includes('--filter');
const zoom = process.argv.find((a) => a.startsWith('--zoom='))?.slice(7) ?? '';
const mode = process.argv.find((a) => a.startsWith('--mode='))?.slice(7) ?? '';
const out = resolve(here, '../out');
await mkdir(out, { recursive: true });

await withBenchPage(async (page, url) => {
  for (const cache of [1, 0]) {
    await page.goto(
      `${url}?dpr=${dpr}&shot=1&cache=${cache}&filter=${filter ? 1 : 0}&zoom=${zoom}${mode ? `&mode=${mode}` : ''}`,
      {
        waitUntil: 'commit',
      },
    );
    await waitForResults(page);
    const path = resolve(
      out,
      `starmap-${cache ? 'cached' : 'uncached'}-dpr${dpr}${filter ? '-filter' : ''}${zoom ? `-zoom${zoom}` : ''}${mode ? `-${mode}` : ''}.png`,
    );
    // The canvas holds dpr × the view's pixels; shoot it at its own size.
    const data = await page.evaluate(() => document.getElementById('c').toDataURL('image/png'));
    await writeFile(path, Buffer.from(data.split(',')[1], 'base64'));
    console.log(path);
  }
});
