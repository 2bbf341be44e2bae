// Parts of the map that change far less often than it is drawn, kept as whole-view pictures.
// In the app's software-rendered view a large gradient disc costs about twenty times copying a
// whole-view picture, and three hundred dashed gradient edges a few dozen times; turning a kept
// picture with the map costs about as much as drawing its contents again, so a layer is only
// reused while everything it shows stands still on screen.
import { contextOf, type MakeSurface, type Surface, type SurfaceContext } from './spriteCache';
import type { MapState } from './mapState';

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

const allLayers: CachedLayer[] = [];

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
    // The same buffer is painted over when the size holds, so a new layer does not cost memory.
    if (!this.surface || this.surface.width !== width || this.surface.height !== height)
      this.surface = makeLayerSurface(width, height);
    const g = this.surface && contextOf(this.surface);
    if (!this.surface || !g) {
      this.surface = null;
      return null;
    }
    g.setTransform(1, 0, 0, 1, 0, 0);
    g.clearRect(0, 0, width, height);
    paint(g);
    this.key = key;
    this.paints++;
    return this.surface;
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

const listIds = new WeakMap<object, number>();
let nextListId = 1;

/**
 * What the edges depend on besides the view: the turn, the node list and where its nodes are
 * (a drag or a settling layout moves them in place), the hovered node, the filter and the colours.
 */
export function edgeKey(state: MapState): string {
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
  return `${viewKey(state)}|${state.angle}|${list}:${state.nodes.length}:${where}|${state.hoveredId}|${state.categoryFilter}|${colours}`;
}

/** Copies a layer over the whole view and returns to the map's drawing transform. */
export function copyLayer(ctx: CanvasRenderingContext2D, picture: CanvasImageSource): void {
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.drawImage(picture, 0, 0);
  ctx.restore();
}
