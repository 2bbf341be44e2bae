// Page-side record of the star map's label pictures: every text painted into an off-screen
// picture, the picture as it was frozen, and which pictures the map stamps; then each stamped
// label compared with the same text painted afresh once its faces have loaded.
import type { AppSession } from './harness';

/** A table of 200 common surnames and 200 common given-name characters, split in two halves. */
export const surnames = [
  ...'王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤',
  ...'常温康施文牛樊葛邢安齐易乔伍庞颜倪庄聂章鲁岳翟殷詹申欧耿关兰焦俞左柳甘祝包宁尚符舒阮柯纪梅童凌毕单季裴霍涂成苗谷盛曲翁冉骆蓝路游辛靳管柴蒙鲍华喻祁蒲房滕屈饶解牟艾尤阳时穆农司卓古吉缪简车项连芦麦褚娄窦戚岑景',
];
export const givenChars = [
  ...'伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超霞平刚桂玉萍红燕建国辉力鹏宇浩然思远欣怡梓涵子轩雨婷佳琪晨博俊嘉睿心悦诗雅紫萱梦瑶晓峰志海振立新春梅丹秋菊冬雪凯旋婉清琴慧淑贤飞鑫波斌宁亮成荣健德彬琳颖倩蕾薇露莉璐',
  ...'珊瑛琼瑜璇瑾瑞祥福禄寿喜庆吉昌盛隆兴旺达通顺畅泰安康乐怀仁义礼智信忠孝廉耻勤俭朴诚善良温恭谦让逸飘翔鸿鹄鹰雁鹤凤麟骏驰骋骥骐骞腾跃奔烁焕炜煜烨熙曦旭昊昱晟晔晗暄曜皓皎瀚澜涌溪沛泽润渊澄潇湘',
];

export function commonNames(count = 200): string[] {
  return Array.from({ length: count }, (_, i) => {
    const s = surnames[i % surnames.length]!;
    const g1 = givenChars[i % givenChars.length]!;
    const g2 = givenChars[(i * 7 + 3) % givenChars.length]!;
    return i % 3 === 0 ? s + g1 : s + g1 + g2;
  });
}

/** Starts recording; from now on every painted text and frozen picture is kept in the page. */
export async function recordLabelPictures(app: AppSession): Promise<void> {
  await app.execute(() => {
    type Op = { kind: 'fill' | 'stroke'; text: string; state: Record<string, unknown> };
    type Picture = { ops: Op[]; width: number; height: number; pixels: Uint8ClampedArray | null };
    type Rec = {
      painting: Map<unknown, Op[]>;
      pictures: Map<unknown, Picture>;
      stamped: Set<unknown>;
      at: Map<string, unknown[]> | null;
    };
    const w = window as unknown as { __labels?: Rec };
    if (w.__labels) return;
    const record: Rec = { painting: new Map(), pictures: new Map(), stamped: new Set(), at: null };
    w.__labels = record;
    const stateOf = (g: OffscreenCanvasRenderingContext2D) => {
      const m = g.getTransform();
      return {
        font: g.font,
        textAlign: g.textAlign,
        textBaseline: g.textBaseline,
        fillStyle: g.fillStyle,
        strokeStyle: g.strokeStyle,
        lineWidth: g.lineWidth,
        lineJoin: g.lineJoin,
        miterLimit: g.miterLimit,
        transform: [m.a, m.b, m.c, m.d, m.e, m.f],
      };
    };
    // Pictures are off-screen canvases frozen into bitmaps where the engine offers them, else
    // canvases that are never put on the page; the map's own canvas is the one on the page.
    const protos: object[] = [CanvasRenderingContext2D.prototype];
    if (typeof OffscreenCanvasRenderingContext2D !== 'undefined')
      protos.push(OffscreenCanvasRenderingContext2D.prototype);
    for (const proto of protos as OffscreenCanvasRenderingContext2D[]) {
      for (const kind of ['fill', 'stroke'] as const) {
        const name = kind === 'fill' ? 'fillText' : 'strokeText';
        const original = proto[name];
        proto[name] = function (this: OffscreenCanvasRenderingContext2D, text: string, x: number, y: number) {
          const canvas = this.canvas as OffscreenCanvas | HTMLCanvasElement;
          if (!(canvas instanceof HTMLCanvasElement && canvas.isConnected)) {
            const ops = record.painting.get(canvas) ?? [];
            ops.push({ kind, text, state: { ...stateOf(this), x, y } });
            record.painting.set(canvas, ops);
          }
          return original.call(this, text, x, y);
        };
      }
    }
    if (typeof OffscreenCanvas !== 'undefined') {
      const transfer = OffscreenCanvas.prototype.transferToImageBitmap;
      OffscreenCanvas.prototype.transferToImageBitmap = function (this: OffscreenCanvas) {
        const ops = record.painting.get(this);
        const pixels = ops ? this.getContext('2d')!.getImageData(0, 0, this.width, this.height).data : null;
        const { width, height } = this;
        const bitmap = transfer.call(this);
        if (ops && pixels) record.pictures.set(bitmap, { ops, width, height, pixels });
        record.painting.delete(this);
        return bitmap;
      };
    }
    const draw = CanvasRenderingContext2D.prototype.drawImage;
    CanvasRenderingContext2D.prototype.drawImage = function (
      this: CanvasRenderingContext2D,
      ...args: Parameters<typeof draw>
    ) {
      const image = args[0] as unknown;
      if (!this.canvas.isConnected) return (draw as (...a: unknown[]) => void).apply(this, args);
      // Where each picture lands on the map, while a snapshot is being taken.
      if (record.at) {
        const key = `${String(args[1])},${String(args[2])}`;
        const list = record.at.get(key) ?? [];
        if (!list.includes(image)) list.push(image);
        record.at.set(key, list);
      }
      if (record.pictures.has(image)) record.stamped.add(image);
      else if (image instanceof HTMLCanvasElement && record.painting.has(image)) {
        // A canvas picture is its own record: its pixels are read when it is compared.
        const ops = record.painting.get(image)!;
        record.pictures.set(image, { ops, width: image.width, height: image.height, pixels: null });
        record.stamped.add(image);
      }
      return (draw as (...a: unknown[]) => void).apply(this, args);
    } as typeof draw;
  });
}

export interface LabelCheck {
  /** Texts of the labels compared. */
  checked: string[];
  /** Texts whose picture on the map differs from the same text painted with its faces loaded. */
  differing: string[];
}

/**
 * Takes what the map stamps where during `ms` milliseconds, then makes the map paint every
 * text again as it does when a face arrives (the font set's loadingdone), takes it again, and
 * compares each label as it was shown with the same text painted afresh. The map must be still.
 */
export async function compareLabelsWithRepaint(app: AppSession, ms = 1500): Promise<LabelCheck> {
  return app.executeAsync((wait: number, done: (r: LabelCheck) => void) => {
    type Op = { kind: 'fill' | 'stroke'; text: string; state: Record<string, unknown> };
    type Picture = { ops: Op[]; width: number; height: number; pixels: Uint8ClampedArray | null };
    const record = (
      window as unknown as {
        __labels: { pictures: Map<unknown, Picture>; at: Map<string, unknown[]> | null };
      }
    ).__labels;
    const sleep = (t: number) => new Promise((r) => setTimeout(r, t));
    // An idle map draws few frames; the window's focus event wakes its loop.
    const snapshot = async () => {
      record.at = new Map();
      const waking = setInterval(() => window.dispatchEvent(new Event('focus')), 40);
      await sleep(wait);
      clearInterval(waking);
      const taken = record.at;
      record.at = null;
      return taken;
    };
    // A picture that the map has let go of (closed) can no longer be read.
    const pixelsOf = (image: unknown): Uint8ClampedArray | null => {
      try {
        return readPixels(image);
      } catch {
        return null;
      }
    };
    const readPixels = (image: unknown) => {
      const source = image as ImageBitmap | HTMLCanvasElement;
      const canvas = document.createElement('canvas');
      canvas.width = source.width;
      canvas.height = source.height;
      const g = canvas.getContext('2d', { willReadFrequently: true })!;
      g.drawImage(source, 0, 0);
      return g.getImageData(0, 0, canvas.width, canvas.height).data;
    };
    // Read back through a bitmap, a picture's translucent edges may round differently by a step
    // or two; a missing glyph's box differs from the glyph by whole strokes.
    const same = (a: Uint8ClampedArray, b: Uint8ClampedArray) => {
      if (a.length !== b.length) return false;
      let off = 0;
      for (let i = 0; i < a.length; i += 4) {
        const d = Math.max(
          Math.abs(a[i]! - b[i]!),
          Math.abs(a[i + 1]! - b[i + 1]!),
          Math.abs(a[i + 2]! - b[i + 2]!),
          Math.abs(a[i + 3]! - b[i + 3]!),
        );
        if (d > 48) off++;
      }
      return off <= 2;
    };
    const paintAfresh = async (picture: Picture) => {
      for (const op of picture.ops) await document.fonts.load(String(op.state.font), op.text);
      // On the same kind of surface as the map's picture: engines may set text apart on them.
      const canvas =
        picture.pixels && typeof OffscreenCanvas !== 'undefined'
          ? new OffscreenCanvas(picture.width, picture.height)
          : Object.assign(document.createElement('canvas'), { width: picture.width, height: picture.height });
      const g = canvas.getContext('2d', { willReadFrequently: true }) as OffscreenCanvasRenderingContext2D;
      for (const op of picture.ops) {
        const s = op.state;
        g.setTransform(...(s.transform as [number, number, number, number, number, number]));
        Object.assign(g, {
          font: s.font,
          textAlign: s.textAlign,
          textBaseline: s.textBaseline,
          fillStyle: s.fillStyle,
          strokeStyle: s.strokeStyle,
          lineWidth: s.lineWidth,
          lineJoin: s.lineJoin,
          miterLimit: s.miterLimit,
        });
        if (op.kind === 'fill') g.fillText(op.text, s.x as number, s.y as number);
        else g.strokeText(op.text, s.x as number, s.y as number);
      }
      return g.getImageData(0, 0, picture.width, picture.height).data;
    };
    void (async () => {
      // Read at once: a picture that is painted again is let go, and can no longer be read.
      const before = new Map(
        [...(await snapshot())].map(([key, images]) => [
          key,
          images.map(pixelsOf).filter((p): p is Uint8ClampedArray => p !== null),
        ]),
      );
      document.fonts.dispatchEvent(new Event('loadingdone'));
      const after = await snapshot();
      const checked: string[] = [];
      const differing: string[] = [];
      for (const [key, images] of after) {
        for (const image of images) {
          const picture = record.pictures.get(image);
          const text = picture?.ops.find((op) => op.kind === 'fill')?.text;
          if (!picture || !text) continue;
          const fresh = await paintAfresh(picture);
          const shownBefore = before.get(key) ?? [];
          checked.push(text);
          // The new picture is the text painted afresh, and the one shown before looked the same.
          // A picture painted again since (a face arrived meanwhile) is let go; its first pixels were kept.
          const now = pixelsOf(image) ?? picture.pixels;
          const painted = picture.pixels ?? now;
          if (!now || !painted || !same(painted, fresh) || !shownBefore.some((p) => same(p, now))) differing.push(text);
        }
      }
      done({ checked, differing });
    })().catch((e: Error) => done({ checked: [], differing: [`failed: ${e.message}`] }));
  }, ms);
}
