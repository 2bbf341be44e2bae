import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { setLayerSurfaceMaker } from './mapLayers';
import type { Matrix } from './mapFrame';
import { SlicedLayer, type PaintSlice } from './slicedLayer';
import type { Surface } from './spriteCache';

const still: Matrix = { a: 1, b: 0, c: 0, d: 1, e: 400, f: 300 };
const shifted = (px: number): Matrix => ({ ...still, e: still.e + px });

/** Surfaces whose context records nothing; each has an id so a test can tell them apart. */
let made = 0;
beforeEach(() => {
  made = 0;
  setLayerSurfaceMaker(
    (width, height) =>
      ({
        width,
        height,
        id: ++made,
        getContext: () => ({ setTransform() {}, clearRect() {} }),
      }) as unknown as Surface,
  );
});
afterEach(() => setLayerSurfaceMaker(null));

/** A painter of `count` items at `perCall` a call, recording which view each slice was painted for. */
function slices(perCall: number) {
  const calls: { view: string; from: number }[] = [];
  const paint: PaintSlice<string> = (_g, view, from) => {
    calls.push({ view, from });
    return from + perCall;
  };
  return { paint, calls };
}

const size = [800, 600] as const;
const margin = 16;

function placeWith(layer: SlicedLayer<string>, key: string, matrix: Matrix, view: string, paint: PaintSlice<string>) {
  return layer.place({
    key,
    matrix,
    view,
    width: size[0],
    height: size[1],
    marginPx: margin,
    count: 100,
    budgetMs: 30,
    paint,
  });
}

const surfaceId = (placed: ReturnType<SlicedLayer<string>['place']>) =>
  placed && placed !== 'painting' ? (placed.picture as unknown as { id: number }).id : placed;

describe('a picture painted a slice per frame', () => {
  it('shows nothing until its first picture is whole, then that picture without painting again while nothing changes', () => {
    const layer = new SlicedLayer<string>(() => 0);
    const { paint, calls } = slices(40);
    expect(placeWith(layer, 'k', still, 'v0', paint)).toBe('painting');
    expect(placeWith(layer, 'k', still, 'v1', paint)).toBe('painting');
    const done = placeWith(layer, 'k', still, 'v2', paint);
    expect(done).not.toBe('painting');
    // Every slice is painted for the view the picture was begun in, not the frame's own.
    expect(calls).toEqual([
      { view: 'v0', from: 0 },
      { view: 'v0', from: 40 },
      { view: 'v0', from: 80 },
    ]);
    placeWith(layer, 'k', still, 'v3', paint);
    placeWith(layer, 'k', shifted(margin / 2), 'v4', paint);
    expect(calls).toHaveLength(3);
    expect(layer.completed).toBe(1);
  });

  it('keeps the old picture on screen while the next one is painted, and swaps them once it is whole', () => {
    const layer = new SlicedLayer<string>(() => 0);
    const { paint, calls } = slices(50);
    placeWith(layer, 'k', still, 'a', paint);
    const first = surfaceId(placeWith(layer, 'k', still, 'a', paint));
    // New inputs: the old picture stays until the new one is complete.
    expect(surfaceId(placeWith(layer, 'k2', still, 'b', paint))).toBe(first);
    const second = surfaceId(placeWith(layer, 'k2', still, 'b', paint));
    expect(second).not.toBe(first);
    expect(layer.completed).toBe(2);
    // Motion past half the margin begins the next one, painted into the freed surface.
    const moved = placeWith(layer, 'k2', shifted(margin), 'c', paint);
    expect(surfaceId(moved)).toBe(second);
    expect(moved !== 'painting' && moved?.transform?.e).toBe(margin);
    expect(surfaceId(placeWith(layer, 'k2', shifted(margin), 'c', paint))).toBe(first);
    expect(calls.map((c) => c.view)).toEqual(['a', 'a', 'b', 'b', 'c', 'c']);
    expect(made).toBe(2);
  });

  it('begins again when the inputs change before it is whole, or the map moves away from it', () => {
    const layer = new SlicedLayer<string>(() => 0);
    const { paint, calls } = slices(40);
    placeWith(layer, 'k', still, 'a', paint);
    placeWith(layer, 'k2', still, 'b', paint);
    placeWith(layer, 'k2', shifted(margin), 'c', paint);
    placeWith(layer, 'k2', shifted(margin), 'd', paint);
    expect(calls).toEqual([
      { view: 'a', from: 0 },
      { view: 'b', from: 0 },
      { view: 'c', from: 0 },
      { view: 'c', from: 40 },
    ]);
  });

  it('gives the slice its deadline, and tells the caller to draw in place where no surface can be had', () => {
    let now = 1000;
    const layer = new SlicedLayer<string>(() => now);
    const deadlines: number[] = [];
    const paint: PaintSlice<string> = (_g, _v, from, deadline) => {
      deadlines.push(deadline);
      now += 30;
      return from + 60;
    };
    placeWith(layer, 'k', still, 'a', paint);
    placeWith(layer, 'k', still, 'a', paint);
    expect(deadlines).toEqual([1030, 1060]);

    setLayerSurfaceMaker(() => null);
    expect(placeWith(new SlicedLayer<string>(() => 0), 'k', still, 'a', paint)).toBeNull();
  });
});
