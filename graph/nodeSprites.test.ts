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
  it('paints each name once and stamps it on later frames; a new zoom paints in place until it holds', () => {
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

    // A wheel step: the new zoom is drawn in place for one frame, then painted once as pictures.
    state.camera.s *= 1.1;
    expect(frame().fillText).toEqual(expect.arrayContaining(names));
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
