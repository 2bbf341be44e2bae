// The edges of a map of thousands of nodes take a few hundred milliseconds to paint in the app's
// software-rendered view. Painted in one frame they hold every click and key for that long, so a
// large map paints its edge picture a slice per frame into a second surface while the last whole
// picture, moved with the map, stays on screen; the new one takes its place once it is complete.
import { blankLayerSurface, keepTrackOf, largestShift, movedBy, type Placed } from './mapLayers';
import type { Matrix } from './mapFrame';
import { contextOf, type Surface, type SurfaceContext } from './spriteCache';

/**
 * Paints items from `from` on, in the map transform `at`, until `deadline` (a `now()` time) has
 * passed; returns the index after the last item painted, or the item count when all are.
 */
export type PaintSlice<View> = (g: SurfaceContext, view: View, from: number, deadline: number) => number;

interface Picture<View> {
  surface: Surface;
  key: string;
  at: Matrix;
  view: View;
}

interface Pending<View> extends Picture<View> {
  next: number;
}

/** What a frame asks of the layer. */
export interface SliceRequest<View> {
  /** Describes every input of the picture but the map's transform. */
  key: string;
  /** The map's transform now. */
  matrix: Matrix;
  /** What `paint` paints a picture begun now for. */
  view: View;
  /** The view, device pixels. */
  width: number;
  height: number;
  /** Painted around the view on every side, device pixels. */
  marginPx: number;
  /** How many items `paint` paints in all. */
  count: number;
  /** How long one call may paint, ms. */
  budgetMs: number;
  paint: PaintSlice<View>;
}

export class SlicedLayer<View> {
  private current: Picture<View> | null = null;
  private pending: Pending<View> | null = null;
  private spare: Surface | null = null;
  /** How many whole pictures were completed. */
  completed = 0;

  constructor(private readonly now: () => number = () => performance.now()) {
    keepTrackOf(this);
  }

  /**
   * The picture to draw for the map under `matrix`: the newest complete one, moved with the map,
   * even while it is out of date. A new one is begun when the key changes or the motion since the
   * current one passed half the margin, and continued for `budgetMs` each call. 'painting' until the
   * first picture is complete; null where no surface can be had, and the caller draws in place.
   */
  place(request: SliceRequest<View>): Placed | 'painting' | null {
    const { key, matrix, width, height, marginPx } = request;
    const fresh =
      this.current !== null &&
      this.current.key === key &&
      largestShift(this.current.at, matrix, width, height) <= marginPx / 2;
    if (!fresh && !this.continuePainting(request)) return null;
    const c = this.current;
    if (!c) return 'painting';
    return { picture: c.surface, transform: movedBy(matrix, c.at), offset: -marginPx };
  }

  private continuePainting(request: SliceRequest<View>): boolean {
    const { key, matrix, view, width, height, marginPx, count, budgetMs, paint } = request;
    const w = width + 2 * marginPx;
    const h = height + 2 * marginPx;
    let p = this.pending;
    // A picture begun for other inputs, or for a view the map has since moved far from, is begun again.
    const outdated =
      p !== null &&
      (p.key !== key ||
        p.surface.width !== w ||
        p.surface.height !== h ||
        largestShift(p.at, matrix, width, height) > marginPx / 2);
    if (outdated) p = this.dropPending();
    if (!p) {
      const blank = blankLayerSurface(this.spare, w, h);
      this.spare = null;
      if (!blank) return false;
      p = this.pending = { surface: blank.surface, key, at: matrix, view, next: 0 };
    }
    const g = contextOf(p.surface);
    if (!g) return false;
    p.next = paint(g, p.view, p.next, this.now() + budgetMs);
    if (p.next < count) return true;
    if (this.current) this.spare = this.current.surface;
    this.current = { surface: p.surface, key: p.key, at: p.at, view: p.view };
    this.pending = null;
    this.completed++;
    return true;
  }

  private dropPending(): null {
    if (this.pending) this.spare = this.pending.surface;
    this.pending = null;
    return null;
  }

  forget(): void {
    this.current = null;
    this.pending = null;
    this.spare = null;
  }
}
