// Parts of the map that change far less often than it is drawn, kept as whole-view pictures.
// In the app's software-rendered view a large gradient disc costs about twenty times copying a
// whole-view picture, and three hundred dashed gradient edges a few dozen times. Turning a kept
// picture with smoothing costs about as much as drawing its contents again; turning it without
// (each pixel taken from the nearest one) costs a third of that, so a layer whose contents move
// rigidly with the map (see MovingLayer) follows small turns and pans that way.
import { contextOf, type MakeSurface, type Surface, type SurfaceContext } from './spriteCache';
import type { MapState } from './mapState';
import type { Matrix } from './mapFrame';

/** A canvas element: copied whole every frame, it is cheaper to draw than an off-screen canvas. */
function makeCanvasSurface(width: number, height: number): Surface | null {
  if (typeof document === 'undefined') return null;
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

let makeLayerSurface: MakeSurface = makeCanvasSurface;

/** Replaces the surface maker (tests); the layers paint afresh on their next use. */
export function setLayerSurfaceMaker(make: MakeSurface | null): void {
  makeLayerSurface = make ?? makeCanvasSurface;
  for (const layer of allLayers) layer.forget();
}

const allLayers: { forget(): void }[] = [];

/** Adds a layer to those that paint afresh when the surface maker changes. */
export function keepTrackOf(layer: { forget(): void }): void {
  allLayers.push(layer);
}

/**
 * A blank surface of width × height with its context: `reuse` when it has that size (painting over
 * a buffer costs no memory), else a new one from the current maker; null where none can be had.
 */
export function blankLayerSurface(
  reuse: Surface | null,
  width: number,
  height: number,
): { surface: Surface; g: SurfaceContext } | null {
  const surface = reuse && reuse.width === width && reuse.height === height ? reuse : makeLayerSurface(width, height);
  const g = surface && contextOf(surface);
  if (!surface || !g) return null;
  g.setTransform(1, 0, 0, 1, 0, 0);
  g.clearRect(0, 0, width, height);
  return { surface, g };
}

/**
 * One whole-view picture, painted again exactly when the text describing its inputs changes. A
 * picture is only painted once the inputs held still for a frame: while they change at every
 * frame (a zoom, a pan, the turning) painting it would cost more than drawing its contents.
 */
export class CachedLayer {
  private surface: Surface | null = null;
  private key: string | null = null;
  private previousKey = '';
  /** How many times the picture was painted. */
  paints = 0;

  constructor() {
    allLayers.push(this);
  }

  picture(key: string, width: number, height: number, paint: (g: SurfaceContext) => void): CanvasImageSource | null {
    if (this.surface && this.key === key) return this.surface;
    const settled = key === this.previousKey;
    this.previousKey = key;
    if (!settled) return null;
    const blank = blankLayerSurface(this.surface, width, height);
    this.surface = blank?.surface ?? null;
    if (!blank) return null;
    paint(blank.g);
    this.key = key;
    this.paints++;
    return blank.surface;
  }

  forget(): void {
    this.surface = null;
    this.key = null;
    this.previousKey = '';
  }
}

/** What every layer depends on: the view's size, its pixel ratio and the camera's pan and zoom. */
export function viewKey(state: MapState): string {
  const { x, y, s } = state.camera;
  return `${state.w}x${state.h}@${state.dpr}|${x},${y},${s}`;
}

/** The view's size, pixel ratio and zoom: what a moving layer cannot follow by moving its picture. */
export function sizeKey(state: MapState): string {
  return `${state.w}x${state.h}@${state.dpr}|${state.camera.s}`;
}

const listIds = new WeakMap<object, number>();
let nextListId = 1;

/**
 * What the edges depend on besides the view's size and zoom: the node list and where its nodes are
 * (a drag or a settling layout moves them in place), the hovered node, the filter and the colours.
 * The turn and the pan are not in it: the edge layer follows them by moving its picture.
 */
export function edgeKey(state: MapState): string {
  return `${sizeKey(state)}|${edgeContents(state)}`;
}

/** What the edges depend on besides the view's size and zoom (see edgeKey). */
export function edgeContents(state: MapState): string {
  let list = listIds.get(state.nodes);
  if (list === undefined) {
    list = nextListId++;
    listIds.set(state.nodes, list);
  }
  let where = 0;
  for (let i = 0; i < state.nodes.length; i++) {
    const n = state.nodes[i]!;
    where += (n.px * 1.618 + n.py) * ((i % 97) + 1);
  }
  const colours = Object.entries(state.catColor)
    .map(([id, c]) => `${id}:${c}`)
    .join(',');
  return `${state.w}x${state.h}@${state.dpr}|${list}:${state.nodes.length}:${where}|${state.hoveredId}|${state.categoryFilter}|${colours}`;
}

/** A rectangle of device pixels. */
export interface PixelRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

/**
 * Copies a layer over the view, or only the part of it inside `within` (where everything else is
 * blank: the copy costs by its area), and returns to the map's drawing transform.
 */
export function copyLayer(ctx: CanvasRenderingContext2D, picture: CanvasImageSource, within?: PixelRect): void {
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  if (!within) ctx.drawImage(picture, 0, 0);
  else if (within.width > 0 && within.height > 0) {
    const { x, y, width, height } = within;
    ctx.drawImage(picture, x, y, width, height, x, y, width, height);
  }
  ctx.restore();
}

/** The whole pixels covering a disc of `radius` device pixels around (x, y), within a width × height view. */
export function discPixels(x: number, y: number, radius: number, width: number, height: number): PixelRect {
  const left = Math.max(0, Math.floor(x - radius - 1));
  const top = Math.max(0, Math.floor(y - radius - 1));
  const right = Math.min(width, Math.ceil(x + radius + 1));
  const bottom = Math.min(height, Math.ceil(y + radius + 1));
  return { x: left, y: top, width: Math.max(0, right - left), height: Math.max(0, bottom - top) };
}

/** `a` after `b`: the matrix that maps through `b` first. */
function compose(a: Matrix, b: Matrix): Matrix {
  return {
    a: a.a * b.a + a.c * b.b,
    b: a.b * b.a + a.d * b.b,
    c: a.a * b.c + a.c * b.d,
    d: a.b * b.c + a.d * b.d,
    e: a.a * b.e + a.c * b.f + a.e,
    f: a.b * b.e + a.d * b.f + a.f,
  };
}

function invert(m: Matrix): Matrix {
  const det = m.a * m.d - m.b * m.c;
  return {
    a: m.d / det,
    b: -m.b / det,
    c: -m.c / det,
    d: m.a / det,
    e: (m.c * m.f - m.d * m.e) / det,
    f: (m.b * m.e - m.a * m.f) / det,
  };
}

/** The transform that takes a picture painted under `paintedAt` to where the map is under `now`. */
export function movedBy(now: Matrix, paintedAt: Matrix): Matrix {
  return compose(now, invert(paintedAt));
}

function sameMatrix(a: Matrix, b: Matrix): boolean {
  return a.a === b.a && a.b === b.b && a.c === b.c && a.d === b.d && a.e === b.e && a.f === b.f;
}

/** The four corners of a width × height canvas. */
function viewCorners(width: number, height: number): readonly (readonly [number, number])[] {
  return [
    [0, 0],
    [width, 0],
    [0, height],
    [width, height],
  ];
}

/** How far the motion from `from` to `to` carries a corner of a width × height canvas, pixels. */
export function largestShift(from: Matrix, to: Matrix, width: number, height: number): number {
  const t = compose(to, invert(from));
  let most = 0;
  for (const [x, y] of viewCorners(width, height)) {
    most = Math.max(most, Math.hypot(t.a * x + t.c * y + t.e - x, t.b * x + t.d * y + t.f - y));
  }
  return most;
}

/** A kept picture and where to draw it: `transform` takes its pixels to the canvas's. */
export interface Placed {
  picture: CanvasImageSource;
  /** Null where the picture lands as it was painted. */
  transform: Matrix | null;
  /** The picture's top left corner before the transform, device pixels (the margin, negative). */
  offset: number;
  /** Stretched to another zoom: drawn smoothed. */
  stretched?: boolean;
}

/** Whether the picture, placed by `t`, covers the whole width × height view. */
function covers(t: Matrix, width: number, height: number, marginPx: number): boolean {
  const back = invert(t);
  for (const [x, y] of viewCorners(width, height)) {
    const px = back.a * x + back.c * y + back.e;
    const py = back.b * x + back.d * y + back.f;
    if (px < -marginPx || py < -marginPx || px > width + marginPx || py > height + marginPx) return false;
  }
  return true;
}

/**
 * A whole-view picture of something that moves rigidly with the map (the edges): it is painted
 * with a margin of `marginPx` around the view and, while only the turn or the pan changes, drawn
 * moved with the map until a corner of the view has moved further than the margin. Each pixel is
 * then at most half a pixel from where drawing in place puts it, and the margin holds what the
 * motion carries into view. Painted again when the text describing its other inputs changes, or
 * the motion outgrows the margin, but only while the inputs hold still and the motion is slow
 * enough for the picture to serve a few frames; otherwise the caller draws in place.
 */
export class MovingLayer {
  private surface: Surface | null = null;
  private key: string | null = null;
  private paintedAt: Matrix | null = null;
  private previousKey = '';
  private previousMatrix: Matrix | null = null;
  private contents: string | null = null;
  /** How many times the picture was painted. */
  paints = 0;

  constructor() {
    allLayers.push(this);
  }

  /**
   * While the zoom changes at every frame (and a picture for each zoom would serve one frame),
   * the picture of the same `contents` painted at another zoom, stretched to the map's transform
   * `matrix` as long as it covers the view: a zoom in is shown from it until the zoom holds.
   * Null otherwise; the caller draws in place.
   */
  stretchedTo(contents: string, matrix: Matrix, width: number, height: number, marginPx: number): Placed | null {
    if (!this.surface || !this.paintedAt || this.contents !== contents) return null;
    const transform = compose(matrix, invert(this.paintedAt));
    if (!covers(transform, width, height, marginPx)) return null;
    return { picture: this.surface, transform, offset: -marginPx, stretched: true };
  }

  /**
   * `matrix` is the map's transform now; `paint` draws the contents with the map's transform of a
   * view grown by the margin on every side.
   */
  place(
    key: string,
    matrix: Matrix,
    width: number,
    height: number,
    marginPx: number,
    paint: (g: SurfaceContext) => void,
    contents: string | null = null,
  ): Placed | null {
    const previousMatrix = this.previousMatrix;
    const settled = key === this.previousKey;
    this.previousMatrix = matrix;
    this.previousKey = key;
    if (this.surface && this.key === key && this.paintedAt) {
      if (sameMatrix(matrix, this.paintedAt)) return { picture: this.surface, transform: null, offset: -marginPx };
      if (largestShift(this.paintedAt, matrix, width, height) <= marginPx)
        return { picture: this.surface, transform: compose(matrix, invert(this.paintedAt)), offset: -marginPx };
    }
    // Motion that would outgrow the margin again within a few frames is drawn in place.
    if (!settled || !previousMatrix || largestShift(previousMatrix, matrix, width, height) > marginPx / 3) return null;
    const w = width + 2 * marginPx;
    const h = height + 2 * marginPx;
    const blank = blankLayerSurface(this.surface, w, h);
    this.surface = blank?.surface ?? null;
    if (!blank) return null;
    paint(blank.g);
    this.key = key;
    this.contents = contents;
    this.paintedAt = matrix;
    this.paints++;
    return { picture: blank.surface, transform: null, offset: -marginPx };
  }

  forget(): void {
    this.surface = null;
    this.key = null;
    this.paintedAt = null;
    this.previousKey = '';
    this.previousMatrix = null;
    this.contents = null;
  }
}

/** Draws a placed layer over the view and returns to the map's drawing transform. */
export function drawPlaced(ctx: CanvasRenderingContext2D, placed: Placed): void {
  ctx.save();
  const t = placed.transform;
  if (t) {
    // Smoothing would cost three times as much and blur the thin lines it holds; a picture
    // stretched to another zoom is smoothed, as nearest pixels would show in steps.
    ctx.imageSmoothingEnabled = placed.stretched === true;
    ctx.setTransform(t.a, t.b, t.c, t.d, t.e, t.f);
  } else ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.drawImage(placed.picture, placed.offset, placed.offset);
  ctx.restore();
}
