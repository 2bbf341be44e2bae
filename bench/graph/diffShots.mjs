// Where two screenshots differ: the largest channel difference per pixel, times four, as grey.
// Usage: node bench/graph/diffShots.mjs a.png b.png out.png x y w h
import { chromium } from 'playwright-core';
import { readFile, writeFile } from 'node:fs/promises';
const [a, b, out, cx, cy, cw, ch] = process.argv.slice(2);
const br = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu'],
});
const p = await br.newPage();
const url = async (f) => 'data:image/png;base64,' + (await readFile(f)).toString('base64');
const res = await p.evaluate(
  async ([ua, ub, x, y, w, h]) => {
    const load = (u) =>
      new Promise((ok) => {
        const i = new Image();
        i.onload = () => ok(i);
        i.src = u;
      });
    const [ia, ib] = await Promise.all([load(ua), load(ub)]);
    const c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    const g = c.getContext('2d');
    g.drawImage(ia, x, y, w, h, 0, 0, w, h);
    const da = g.getImageData(0, 0, w, h);
    g.drawImage(ib, x, y, w, h, 0, 0, w, h);
    const db = g.getImageData(0, 0, w, h).data;
    for (let i = 0; i < da.data.length; i += 4) {
      const d = Math.max(
        Math.abs(da.data[i] - db[i]),
        Math.abs(da.data[i + 1] - db[i + 1]),
        Math.abs(da.data[i + 2] - db[i + 2]),
      );
      da.data[i] = da.data[i + 1] = da.data[i + 2] = Math.min(255, d * 4);
      da.data[i + 3] = 255;
    }
    g.putImageData(da, 0, 0);
    return c.toDataURL();
  },
  [await url(a), await url(b), +cx, +cy, +cw, +ch],
);
await writeFile(out, Buffer.from(res.split(',')[1], 'base64'));
await br.close();
