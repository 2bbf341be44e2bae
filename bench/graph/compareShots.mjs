// Compares two screenshots: mean and largest channel difference, and a side-by-side crop.
// Usage: node bench/graph/compareShots.mjs a.png b.png crop.png x y w h
import { withShotPair, writeDataUrl } from './shotPair.mjs';

const [a, b, out, cx, cy, cw, ch] = process.argv.slice(2);
const res = await withShotPair(
  a,
  b,
  ([x, y, w, h]) => {
    const [ia, ib] = window.shots;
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
  [+cx, +cy, +cw, +ch],
);
await writeDataUrl(out, res.crop);
console.log(
  `mean |Δ| ${res.mean.toFixed(3)}, max ${res.max}, pixels off by > 8: ${(res.over8Share * 100).toFixed(3)} %`,
);
