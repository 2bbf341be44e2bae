import { afterEach, describe, expect, it } from 'vitest';
import { draw } from './draw';
import { rotationPerFrame } from './camera';
import { createMapState, installNodes, type MapState } from './mapState';
import { buildStarNodes } from './network';
import {
  beginSpriteFrame,
  clearLabelSprites,
  clearNodeSprites,
  labelSprite,
  spriteCounts,
  setSurfaceMaker,
} from './nodeSprites';
import { makeBrowserSurface, type Surface } from './spriteCache';
import { seededRandom } from './harness/fixture';
import { contact } from '../test/fixtures';

/** A 2D context that draws nothing and counts what it is asked to do. */
function countingContext() {
  const calls = { fillText: [] as string[], drawImage: 0 };
  const gradient = { addColorStop() {} };
  const target: Record<string, unknown> = {
    fillText: (t: string) => calls.fillText.push(t),
    drawImage: () => calls.drawImage++,
    measureText: (t: string) => ({ width: t.length * 7 }),
    createRadialGradient: () => gradient,
    createLinearGradient: () => gradient,
  };
  const ctx = new Proxy(target, {
    get: (obj, key: string) => (key in obj ? obj[key] : () => undefined),
    set: (obj, key: string, value) => {
      obj[key] = value;
      return true;
    },
  });
  return { ctx: ctx as unknown as CanvasRenderingContext2D, calls };
}

/** Off-screen surfaces whose contexts count into one shared log. */
function fakeSurfaces() {
  const painted = countingContext();
  let made = 0;
  setSurfaceMaker((width, height) => {
    made++;
    return { width, height, getContext: () => painted.ctx } as unknown as Surface;
  });
  return { painted: painted.calls, made: () => made };
}

function mapOf(count: number): MapState {
  const state = createMapState(seededRandom(1));
  const contacts = Array.from({ length: count }, (_, i) => contact({ id: `c${i}`, name: `人${i}`, strength: 99 - i }));
  installNodes(
    state,
    buildStarNodes(contacts, 1, [], seededRandom(2), Date.parse('2026-03-01T00:00:00Z')),
    seededRandom(3),
  );
  state.mode = 'static';
  return state;
}

afterEach(() => setSurfaceMaker(makeBrowserSurface));

describe('node pictures', () => {
  it('paints each name once and stamps it on later frames; a new zoom stretches the names until it holds', () => {
    const surfaces = fakeSurfaces();
    const state = mapOf(10);
    const names = state.nodes.map((n) => n.name);
    const frame = () => {
      const { ctx, calls } = countingContext();
      draw(state, ctx);
      return calls;
    };

    // First frame at this zoom: drawn in place, no pictures.
    const first = frame();
    expect(first.fillText).toEqual(expect.arrayContaining(names));
    expect(surfaces.made()).toBe(0);

    const second = frame();
    expect(second.fillText.filter((t) => names.includes(t))).toEqual([]);
    expect(second.drawImage).toBeGreaterThanOrEqual(names.length);
    expect(surfaces.painted.fillText.filter((t) => names.includes(t)).sort()).toEqual([...names].sort());
    const madeAfterSecond = surfaces.made();

    frame();
    expect(surfaces.made()).toBe(madeAfterSecond);

    // A wheel step: for one frame the names are their last pictures stretched to the new zoom,
    // then they are painted once as pictures of it.
    state.camera.s *= 1.1;
    const wheel = frame();
    expect(wheel.fillText.filter((t) => names.includes(t))).toEqual([]);
    expect(wheel.drawImage).toBeGreaterThanOrEqual(2 * names.length);
    expect(surfaces.made()).toBe(madeAfterSecond);
    frame();
    expect(surfaces.made()).toBeGreaterThan(madeAfterSecond);
    expect(surfaces.painted.fillText.filter((t) => t === names[0])).toHaveLength(2);
  });

  it('paints a few dozen pictures per frame and draws the rest in place until their turn', () => {
    fakeSurfaces();
    const state = mapOf(120);
    state.camera.s = 1.3; // every name shows
    const names = state.nodes.map((n) => n.name);
    const inPlace: number[] = [];
    for (let frame = 0; frame < 16; frame++) {
      const { ctx, calls } = countingContext();
      draw(state, ctx);
      inPlace.push(calls.fillText.filter((t) => names.includes(t)).length);
    }
    expect(inPlace[0]).toBe(names.length);
    expect(inPlace[1]).toBeGreaterThan(0);
    expect(inPlace[1]).toBeLessThan(names.length);
    expect(inPlace.at(-1)).toBe(0);
  });

  it('keeps about the body pictures a turning map shows, not those its nodes turned past', () => {
    fakeSurfaces();
    const state = mapOf(30);
    // A few refreshes a frame, as at the ambient pace: each node takes a new body every twenty frames or so.
    for (let frame = 0; frame < 600; frame++) {
      state.angle += 5 * rotationPerFrame;
      draw(state, countingContext().ctx);
    }
    const drawn = state.nodes.length;
    expect(spriteCounts().bodies).toBeGreaterThanOrEqual(drawn / 2);
    expect(spriteCounts().bodies).toBeLessThanOrEqual(3 * drawn);
  });

  it('keys a text by what it shows', () => {
    fakeSurfaces();
    const style = { size: 9.5, color: '#d8e4f5', baseline: 'top' as const, outline: true };
    const a = labelSprite('王伟', style, 1);
    expect(labelSprite('王伟', style, 1)).toBe(a);
    expect(labelSprite('王伟', style, 2)).not.toBe(a);
    expect(labelSprite('王伟', { ...style, color: '#ffffff' }, 1)).not.toBe(a);
    expect(spriteCounts().labels).toBe(3);
  });

  it('paints texts again after fonts arrived, a few dozen per frame, keeping the old ones meanwhile', () => {
    const surfaces = fakeSurfaces();
    const style = { size: 9.5, color: '#d8e4f5' };
    const texts = Array.from({ length: 60 }, (_, i) => `名${i}`);
    beginSpriteFrame();
    const before = texts.map((t) => labelSprite(t, style, 1));
    clearLabelSprites();
    beginSpriteFrame();
    const first = texts.map((t) => labelSprite(t, style, 1));
    const repainted = first.filter((sprite, i) => sprite !== before[i]).length;
    expect(repainted).toBeGreaterThan(0);
    expect(repainted).toBeLessThan(texts.length);
    beginSpriteFrame();
    const second = texts.map((t) => labelSprite(t, style, 1));
    expect(second.every((sprite, i) => sprite !== before[i])).toBe(true);
    // Each text painted twice in all: before and after the fonts arrived.
    expect(surfaces.painted.fillText).toHaveLength(2 * texts.length);
  });

  it('draws in place where no off-screen picture can be made', () => {
    setSurfaceMaker(() => null);
    const state = mapOf(5);
    for (let frame = 0; frame < 2; frame++) {
      const { ctx, calls } = countingContext();
      draw(state, ctx);
      expect(calls.fillText).toEqual(expect.arrayContaining(state.nodes.map((n) => n.name)));
      expect(calls.drawImage).toBe(0);
    }
  });

  describe('a node stamping its last pictures again', () => {
    /** Draws a frame and returns the pictures it stamped. */
    function stamped(state: MapState): Set<unknown> {
      const { ctx } = countingContext();
      const seen = new Set<unknown>();
      (ctx as unknown as { drawImage: (s: unknown) => void }).drawImage = (surface) => seen.add(surface);
      draw(state, ctx);
      return seen;
    }

    /** Surfaces that remember whether a text was written on them. */
    function textMarkingSurfaces() {
      setSurfaceMaker((width, height) => {
        const surface = { width, height, text: false } as unknown as Surface & { text: boolean };
        const { ctx } = countingContext();
        (ctx as unknown as { fillText: () => void }).fillText = () => (surface.text = true);
        return Object.assign(surface, { getContext: () => ctx });
      });
    }

    const texts = (pictures: Set<unknown>) => [...pictures].filter((p) => (p as { text?: boolean }).text);

    function settledMap(): { state: MapState; pictures: Set<unknown> } {
      textMarkingSurfaces();
      const state = mapOf(30);
      state.camera.s = 1.3; // names show
      for (let i = 0; i < 4; i++) stamped(state);
      return { state, pictures: stamped(state) };
    }

    it.each<[string, () => void, number, (pictures: Set<unknown>) => unknown[]]>([
      ['fonts arrived (texts painted again, 40 a frame)', clearLabelSprites, 3, texts],
      ['the pictures were dropped', clearNodeSprites, 2, (pictures) => [...pictures]],
    ])('once %s, stamps none of the pictures from before', (_what, change, framesAfter, outdated) => {
      const { state, pictures } = settledMap();
      expect(stamped(state)).toEqual(pictures);
      expect(texts(pictures).length).toBeGreaterThanOrEqual(state.nodes.length);
      change();
      let last = new Set<unknown>();
      for (let i = 0; i < framesAfter; i++) last = stamped(state);
      expect(outdated(last).filter((p) => pictures.has(p))).toEqual([]);
      expect(texts(last).length).toBe(texts(pictures).length);
    });

    it('stretches its last pictures while the zoom changes at every frame, and stamps them whole once it holds', () => {
      const { state, pictures } = settledMap();
      /** Stamps of kept pictures in a frame: whole (at their size) and stretched. */
      const frame = () => {
        const { ctx, calls } = countingContext();
        const stamps = { whole: 0, stretched: 0 };
        (ctx as unknown as { drawImage: (...a: unknown[]) => void }).drawImage = (...args) => {
          if (args.length === 3) stamps.whole++;
          else if (pictures.has(args[0])) stamps.stretched++;
        };
        draw(state, ctx);
        const names = state.nodes.map((n) => n.name);
        return { ...stamps, written: calls.fillText.filter((t) => names.includes(t)).length };
      };
      const painted = spriteCounts().painted;
      for (let i = 0; i < 4; i++) {
        state.camera.s *= 1.06;
        // Every body and name from its last picture: nothing stamped at its size, nothing written in
        // place, no picture painted for a passing zoom.
        const zooming = frame();
        expect(zooming.stretched).toBeGreaterThanOrEqual(2 * state.nodes.length);
        expect(zooming.whole).toBe(0);
        expect(zooming.written).toBe(0);
      }
      expect(spriteCounts().painted).toBe(painted);
      // The zoom holds: its pictures are painted (a few dozen a frame) and stamped at their size.
      const held = [frame(), frame(), frame(), frame()];
      expect(held.at(-1)).toEqual({ whole: expect.any(Number), stretched: 0, written: expect.any(Number) });
      expect(held.at(-1)!.whole).toBeGreaterThanOrEqual(2 * state.nodes.length);
    });

    it('stamps a new text picture when the zoom changes and the old ones when it returns', () => {
      const { state, pictures } = settledMap();
      state.camera.s = 1.5;
      stamped(state);
      const zoomed = stamped(state);
      expect([...zoomed].filter((p) => pictures.has(p)).length).toBeLessThan(pictures.size / 2);
      state.camera.s = 1.3;
      stamped(state);
      expect(stamped(state)).toEqual(pictures);
    });
  });
});
