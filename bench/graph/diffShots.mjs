// Where two screenshots differ: the largest channel difference per pixel, times four, as grey.
// Usage: node bench/graph/diffShots.mjs a.png b.png out.png x y w h
import { withShotPair, writeDataUrl } from './shotPair.mjs';

const [a, b, out, cx, cy, cw, ch] = process.argv.slice(2);
const res = await withShotPair(
  a,
  b,
  ([x, y, w, h]) => {
    const [ia, ib] = window.shots;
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
  [+cx, +cy, +cw, +ch],
);
await writeDataUrl(out, res);
