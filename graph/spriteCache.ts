// Pictures painted once and stamped many times: a bounded cache keyed by what the picture shows.
// The least recently used picture goes first when the cache is full, so a long zoom or a map of
// many colours cannot grow it without end.

export type Surface = HTMLCanvasElement | OffscreenCanvas;

/** Makes a blank surface of the given size in device pixels, or null where none can be made. */
export type MakeSurface = (width: number, height: number) => Surface | null;

// Every picture is painted in turn on one off-screen canvas, resized (and so blanked, its state
// reset) for each, and handed over as an ImageBitmap. A canvas and context of its own per picture
// left several KiB of the web view's memory each until a full collection, which a turning map,
// painting dozens of pictures a second, put off for a minute or more: ~0.5 MiB a second.
let painter: OffscreenCanvas | null = null;

export function makeBrowserSurface(width: number, height: number): Surface | null {
  const w = Math.max(1, Math.ceil(width));
  const h = Math.max(1, Math.ceil(height));
  // Off-screen canvases turn into ImageBitmaps, which the web view stamps several times faster.
  if (typeof OffscreenCanvas !== 'undefined' && typeof OffscreenCanvas.prototype.transferToImageBitmap === 'function') {
    if (!painter) return (painter = new OffscreenCanvas(w, h));
    painter.width = w;
    painter.height = h;
    return painter;
  }
  if (typeof document !== 'undefined') {
    const canvas = document.createElement('canvas');
    canvas.width = w;
    canvas.height = h;
    return canvas;
  }
  return null;
}

export type SurfaceContext = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;

/** The surface's 2D context; null where the document has no canvas implementation (tests). */
export function contextOf(surface: Surface): SurfaceContext | null {
  try {
    return surface.getContext('2d') as SurfaceContext | null;
  } catch {
    return null;
  }
}

export interface Sprite {
  /** An ImageBitmap where the engine can make one at once (cheapest to stamp), else the canvas itself. */
  surface: CanvasImageSource;
  width: number;
  height: number;
  /** Where the picture's anchor (the centre of a disc, the point a text hangs from) lies in it, device pixels. */
  anchorX: number;
  anchorY: number;
  /** Set once the cache has let go of the picture (and may have freed its pixels). */
  dropped?: boolean;
  shownIn?: number;
}

/** Freezes a painted surface into the cheapest picture to stamp. */
export function freeze(surface: Surface): CanvasImageSource {
  if (typeof OffscreenCanvas !== 'undefined' && surface instanceof OffscreenCanvas) {
    try {
      return surface.transferToImageBitmap();
    } catch {
      // The picture keeps the canvas itself; the next one is painted on a new canvas.
      if (surface === painter) painter = null;
      return surface;
    }
  }
  return surface as HTMLCanvasElement;
}

export interface Sized {
  width: number;
  height: number;
  /** The frame (see `SpriteCache.frame`) the picture was last shown in. */
  shownIn?: number;
}

/**
 * A bounded cache: at most `capacity` pictures and `pixelBudget` pixels; the least recently used
 * picture goes first.
 */
export class SpriteCache<T extends Sized = Sprite> {
  private readonly entries = new Map<string, T>();
  private pixels = 0;
  /** The frame being drawn; a caller stamping a picture it kept sets its `shownIn` to this. */
  frame = 0;

  constructor(
    readonly capacity: number,
    readonly pixelBudget = Infinity,
  ) {}

  get pixelCount(): number {
    return this.pixels;
  }

  get size(): number {
    return this.entries.size;
  }

  /** The picture for `key`, painted by `paint` the first time (null: nothing could be painted, not kept). */
  get(key: string, paint: () => T | null): T | null {
    const found = this.entries.get(key);
    if (found !== undefined) {
      // Map order is insertion order: re-inserting marks it as the most recently used.
      this.entries.delete(key);
      this.entries.set(key, found);
      found.shownIn = this.frame;
      return found;
    }
    const made = paint();
    if (made === null) return null;
    made.shownIn = this.frame;
    this.entries.set(key, made);
    this.pixels += made.width * made.height;
    while (this.entries.size > 1 && (this.entries.size > this.capacity || this.pixels > this.pixelBudget)) {
      const oldest = this.entries.keys().next().value as string;
      const gone = this.entries.get(oldest)!;
      this.pixels -= gone.width * gone.height;
      this.entries.delete(oldest);
      close(gone);
    }
    return made;
  }

  /**
   * Lets go of every picture not shown in the last `frames` frames. A turning map moves each body
   * to a new picture every hundred frames or so and seldom comes back to an old one, so the
   * pictures worth keeping are about those on screen, not as many as the bounds allow.
   */
  dropUnshown(frames: number): void {
    // forEach rather than for-of over the entries, which makes a [key, entry] pair for each.
    this.entries.forEach((entry, key) => {
      if ((entry.shownIn ?? 0) >= this.frame - frames) return;
      this.pixels -= entry.width * entry.height;
      this.entries.delete(key);
      close(entry);
    });
  }

  /** The picture for `key` if kept, without marking it used. */
  peek(key: string): T | undefined {
    return this.entries.get(key);
  }

  delete(key: string): void {
    const gone = this.entries.get(key);
    if (!gone) return;
    this.pixels -= gone.width * gone.height;
    this.entries.delete(key);
    close(gone);
  }

  clear(): void {
    for (const entry of this.entries.values()) close(entry);
    this.entries.clear();
    this.pixels = 0;
  }
}

// An ImageBitmap holds its pixels until closed; a dropped picture gives them back at once. It is
// marked, so that a caller still holding it (a node's last pictures) asks the cache again.
function close(entry: unknown): void {
  (entry as { dropped?: boolean }).dropped = true;
  const surface = (entry as { surface?: unknown }).surface;
  if (typeof ImageBitmap !== 'undefined' && surface instanceof ImageBitmap) surface.close();
}
