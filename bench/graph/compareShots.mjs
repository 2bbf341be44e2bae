// Compares two screenshots: mean and largest channel difference, and a side-by-side crop.
// Usage: node bench/graph/compareShots.mjs a.png b.png crop.png x y w h
import { chromium } from 'playwright-core';
import { readFile, writeFile } from 'node:fs/promises';
const [a, b, out, cx, cy, cw, ch] = process.argv.slice(2);
const br = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: [
    '--headless',
    '--no-sandbox',
    '--disable-gpu',
    '--disable-background-networking',
    '--disable-component-update',
    '--no-first-run',
  ],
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
    c.width = ia.width;
    c.height = ia.height;
    const g = c.getContext('2d');
    g.drawImage(ia, 0, 0);
    const da = g.getImageData(0, 0, c.width, c.height).data;
    g.drawImage(ib, 0, 0);
    const db = g.getImageData(0, 0, c.width, c.height).data;
    let sum = 0,
      max = 0,
      over8 = 0;
    for (let i = 0; i < da.length; i += 4) {
      const d = Math.max(Math.abs(da[i] - db[i]), Math.abs(da[i + 1] - db[i + 1]), Math.abs(da[i + 2] - db[i + 2]));
      sum += d;
      max = Math.max(max, d);
      if (d > 8) over8++;
    }
    const o = document.createElement('canvas');
    o.width = 2 * w + 10;
    o.height = h;
    const og = o.getContext('2d');
    og.fillStyle = '#f0f';
    og.fillRect(0, 0, o.width, h);
    og.drawImage(ia, x, y, w, h, 0, 0, w, h);
    og.drawImage(ib, x, y, w, h, w + 10, 0, w, h);
    return { mean: sum / (da.length / 4), max, over8Share: over8 / (da.length / 4), crop: o.toDataURL() };
  },
  [await url(a), await url(b), +cx, +cy, +cw, +ch],
);
await writeFile(out, Buffer.from(res.crop.split(',')[1], 'base64'));
console.log(
  `mean |Δ| ${res.mean.toFixed(3)}, max ${res.max}, pixels off by > 8: ${(res.over8Share * 100).toFixed(3)} %`,
);
await br.close();
