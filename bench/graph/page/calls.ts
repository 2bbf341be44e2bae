// `?calls=1`: what single canvas calls cost in the engine that opens the page, microseconds per
// call, averaged over a few hundred calls spread over a 1280×820 canvas. The frame's cost model
// differs a lot between engines (Chromium records and rasterises later; the app's WebKit draws
// each call on the spot), and this tells which drawing to prefer where.
const W = 1280;
const H = 820;

function sprite(size: number, atlas = false): HTMLCanvasElement {
  const c = document.createElement('canvas');
  c.width = atlas ? 1024 : size;
  c.height = atlas ? 1024 : size;
  const g = c.getContext('2d')!;
  const grad = g.createRadialGradient(size / 2, size / 2, 0, size / 2, size / 2, size / 2);
  grad.addColorStop(0, 'rgba(230,180,80,0.9)');
  grad.addColorStop(1, 'rgba(230,180,80,0)');
  g.fillStyle = grad;
  g.fillRect(0, 0, size, size);
  return c;
}

export async function measureCalls(): Promise<Record<string, number>> {
  const canvas = document.getElementById('c') as HTMLCanvasElement;
  canvas.width = W;
  canvas.height = H;
  const ctx = canvas.getContext('2d')!;
  const n = 400;
  const at = (i: number) => [40 + ((i * 97) % (W - 80)), 40 + ((i * 61) % (H - 80))] as const;
  const small = sprite(40);
  const atlas = sprite(40, true);
  const big = sprite(W);
  const bitmap = typeof createImageBitmap === 'function' ? await createImageBitmap(small) : null;
  const cases: Record<string, (i: number) => void> = {
    'disc fill, flat colour r=8': (i) => {
      const [x, y] = at(i);
      ctx.fillStyle = '#4aa3df';
      ctx.beginPath();
      ctx.arc(x, y, 8, 0, 7);
      ctx.fill();
    },
    'disc fill, new radial gradient r=16': (i) => {
      const [x, y] = at(i);
      const g = ctx.createRadialGradient(x, y, 0, x, y, 16);
      g.addColorStop(0, 'rgba(74,163,223,0.3)');
      g.addColorStop(1, 'rgba(74,163,223,0)');
      ctx.fillStyle = g;
      ctx.beginPath();
      ctx.arc(x, y, 16, 0, 7);
      ctx.fill();
    },
    'circle stroke r=8 w=1.2': (i) => {
      const [x, y] = at(i);
      ctx.strokeStyle = '#4aa3df';
      ctx.lineWidth = 1.2;
      ctx.beginPath();
      ctx.arc(x, y, 8, 0, 7);
      ctx.stroke();
    },
    'dashed curve stroke, gradient': (i) => {
      const [x, y] = at(i);
      const g = ctx.createLinearGradient(W / 2, H / 2, x, y);
      g.addColorStop(0, 'rgba(230,180,80,0.2)');
      g.addColorStop(1, 'rgba(74,163,223,0.5)');
      ctx.strokeStyle = g;
      ctx.lineWidth = 1.5;
      ctx.setLineDash([3, 8]);
      ctx.beginPath();
      ctx.moveTo(W / 2, H / 2);
      ctx.quadraticCurveTo((W / 2 + x) / 2 + 20, (H / 2 + y) / 2 - 20, x, y);
      ctx.stroke();
      ctx.setLineDash([]);
    },
    'solid curve stroke, flat colour': (i) => {
      const [x, y] = at(i);
      ctx.strokeStyle = 'rgba(74,163,223,0.5)';
      ctx.lineWidth = 1.5;
      ctx.beginPath();
      ctx.moveTo(W / 2, H / 2);
      ctx.quadraticCurveTo((W / 2 + x) / 2 + 20, (H / 2 + y) / 2 - 20, x, y);
      ctx.stroke();
    },
    'fillText 3 CJK, 9.5px': (i) => {
      const [x, y] = at(i);
      ctx.font = '9.5px sans-serif';
      ctx.fillStyle = '#d8e4f5';
      ctx.fillText('王子涵', x, y);
    },
    'strokeText 3 CJK, 9.5px': (i) => {
      const [x, y] = at(i);
      ctx.font = '9.5px sans-serif';
      ctx.lineWidth = 3;
      ctx.strokeStyle = 'rgba(5,7,13,0.92)';
      ctx.strokeText('王子涵', x, y);
    },
    'drawImage 40 px canvas': (i) => {
      const [x, y] = at(i);
      ctx.drawImage(small, x, y);
    },
    'drawImage 40 px canvas, fractional, alpha': (i) => {
      const [x, y] = at(i);
      ctx.globalAlpha = 0.6;
      ctx.drawImage(small, x + 0.37, y + 0.61);
      ctx.globalAlpha = 1;
    },
    'drawImage 40 px from 1024 atlas': (i) => {
      const [x, y] = at(i);
      ctx.drawImage(atlas, 0, 0, 40, 40, x, y, 40, 40);
    },
    'drawImage 40 px, scaled 0.9': (i) => {
      const [x, y] = at(i);
      ctx.drawImage(small, x, y, 36, 36);
    },
    'drawImage 40 px, turned 0.3 rad': (i) => {
      const [x, y] = at(i);
      ctx.setTransform(Math.cos(0.3), Math.sin(0.3), -Math.sin(0.3), Math.cos(0.3), x, y);
      ctx.drawImage(small, -20, -20);
      ctx.setTransform(1, 0, 0, 1, 0, 0);
    },
    'drawImage 40 px, fractional': (i) => {
      const [x, y] = at(i);
      ctx.drawImage(small, x + 0.37, y + 0.61);
    },
    'drawImage 40 px ImageBitmap': (i) => {
      const [x, y] = at(i);
      if (bitmap) ctx.drawImage(bitmap, x, y);
    },
    'drawImage 40 px, smoothing off, scaled': (i) => {
      const [x, y] = at(i);
      ctx.imageSmoothingEnabled = false;
      ctx.drawImage(small, x, y, 36, 36);
      ctx.imageSmoothingEnabled = true;
    },
    'drawImage 40 px ImageBitmap, fractional': (i) => {
      const [x, y] = at(i);
      if (bitmap) ctx.drawImage(bitmap, x + 0.37, y + 0.61);
    },
    'drawImage 40 px ImageBitmap, scaled 0.9': (i) => {
      const [x, y] = at(i);
      if (bitmap) ctx.drawImage(bitmap, x, y, 36, 36);
    },
    'drawImage 40 px ImageBitmap, turned': (i) => {
      const [x, y] = at(i);
      ctx.setTransform(Math.cos(0.3), Math.sin(0.3), -Math.sin(0.3), Math.cos(0.3), x, y);
      if (bitmap) ctx.drawImage(bitmap, -20, -20);
      ctx.setTransform(1, 0, 0, 1, 0, 0);
    },
    'drawImage 40 px ImageBitmap, alpha 0.6': (i) => {
      const [x, y] = at(i);
      ctx.globalAlpha = 0.6;
      if (bitmap) ctx.drawImage(bitmap, x, y);
      ctx.globalAlpha = 1;
    },
    'OffscreenCanvas 40 px paint + transferToImageBitmap': () => {
      if (typeof OffscreenCanvas === 'undefined') return;
      const o = new OffscreenCanvas(40, 40);
      const g = o.getContext('2d')!;
      g.fillStyle = '#4aa3df';
      g.beginPath();
      g.arc(20, 20, 15, 0, 7);
      g.fill();
      kept.push(o.transferToImageBitmap());
    },
    'canvas 40 px paint (new element)': () => {
      const o = document.createElement('canvas');
      o.width = 40;
      o.height = 40;
      const g = o.getContext('2d')!;
      g.fillStyle = '#4aa3df';
      g.beginPath();
      g.arc(20, 20, 15, 0, 7);
      g.fill();
      keptCanvas.push(o);
    },
    'drawImage 40 px transferred ImageBitmap': (i) => {
      const [x, y] = at(i);
      if (transferred) ctx.drawImage(transferred, x, y);
    },
    'drawImage 40 px OffscreenCanvas': (i) => {
      const [x, y] = at(i);
      if (offscreen) ctx.drawImage(offscreen, x, y);
    },
    setTransform: (i) => {
      ctx.setTransform(1, 0, 0, 1, i % 7, 0);
    },
    'full-view fillRect, flat': () => {
      ctx.fillStyle = '#070910';
      ctx.fillRect(0, 0, W, H);
    },
    'full-view drawImage (opaque-ish)': () => {
      ctx.drawImage(big, 0, 0);
    },
    // A whole layer kept as a picture and turned with the map, in place of redrawing it.
    'full-view drawImage, turned 0.01 rad': () => {
      ctx.setTransform(Math.cos(0.01), Math.sin(0.01), -Math.sin(0.01), Math.cos(0.01), W / 2, H / 2);
      ctx.drawImage(big, -W / 2, -H / 2);
      ctx.setTransform(1, 0, 0, 1, 0, 0);
    },
    'full-view drawImage, turned 0.01 rad, smoothing off': () => {
      ctx.imageSmoothingEnabled = false;
      ctx.setTransform(Math.cos(0.01), Math.sin(0.01), -Math.sin(0.01), Math.cos(0.01), W / 2, H / 2);
      ctx.drawImage(big, -W / 2, -H / 2);
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.imageSmoothingEnabled = true;
    },
    // A layer moved by a pan: a shift by whole pixels, and by a fraction of one.
    'full-view drawImage, shifted 3 px': () => {
      ctx.drawImage(big, 3, -2);
    },
    'full-view drawImage, shifted 0.4 px': () => {
      ctx.drawImage(big, 0.4, -0.3);
    },
    'full-view drawImage, scaled 1.01': () => {
      ctx.drawImage(big, -6, -4, W * 1.01, H * 1.01);
    },
    // The centre glow and ring fills: large gradient discs, rotation-invariant.
    'full-view radial gradient disc r=460': () => {
      const g = ctx.createRadialGradient(W / 2, H / 2, 0, W / 2, H / 2, 460);
      g.addColorStop(0, 'rgba(230,180,80,0.07)');
      g.addColorStop(1, 'rgba(230,180,80,0)');
      ctx.fillStyle = g;
      ctx.beginPath();
      ctx.arc(W / 2, H / 2, 460, 0, 7);
      ctx.fill();
    },
    // Edges of one colour and dash batched into one path: the cost per edge.
    'solid curve in a path of 30, per curve': (i) => {
      if (i % 30 !== 0) return;
      ctx.strokeStyle = 'rgba(74,163,223,0.5)';
      ctx.lineWidth = 1.5;
      ctx.beginPath();
      for (let j = 0; j < 30; j++) {
        const [x, y] = at(i + j);
        ctx.moveTo(W / 2, H / 2);
        ctx.quadraticCurveTo((W / 2 + x) / 2 + 20, (H / 2 + y) / 2 - 20, x, y);
      }
      ctx.stroke();
    },
  };
  const kept: ImageBitmap[] = [];
  let transferred: ImageBitmap | null = null;
  let offscreen: OffscreenCanvas | null = null;
  if (typeof OffscreenCanvas !== 'undefined') {
    const paint = () => {
      const o = new OffscreenCanvas(40, 40);
      const g = o.getContext('2d')!;
      const grad = g.createRadialGradient(20, 20, 0, 20, 20, 20);
      grad.addColorStop(0, 'rgba(230,180,80,0.9)');
      grad.addColorStop(1, 'rgba(230,180,80,0)');
      g.fillStyle = grad;
      g.fillRect(0, 0, 40, 40);
      return o;
    };
    transferred = paint().transferToImageBitmap();
    offscreen = paint();
  }
  const keptCanvas: HTMLCanvasElement[] = [];
  const results: Record<string, number> = {};
  for (const [name, run] of Object.entries(cases)) {
    const count = name.startsWith('full') ? 40 : 4 * n;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    for (let i = 0; i < 20; i++) run(i);
    const t0 = performance.now();
    for (let i = 0; i < count; i++) run(i);
    ctx.getImageData(0, 0, 1, 1);
    results[name] = ((performance.now() - t0) * 1000) / count;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
  }
  return results;
}
