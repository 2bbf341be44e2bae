import { describe, expect, it } from 'vitest';
import { advanceFrame, flyTargetFor, pickNode, screenToWorld, wheelFactor, worldToScreen, zoomAt } from './camera';
import { createMapState, fitCamera, resizeView, type MapState } from './mapState';
import { locateNode, pointerDown, pointerMove, pointerUp } from './pointer';
import { contact } from '../test/fixtures';
import { seededRandom } from './harness/fixture';
import type { StarNode } from './types';

function node(id: string, px: number, py: number, extra: Partial<StarNode> = {}): StarNode {
  return {
    id,
    name: id,
    avatar: '',
    degree: 1,
    parentId: null,
    contact: contact({ id }),
    px,
    py,
    vx: 0,
    vy: 0,
    r: 10,
    targetDist: Math.hypot(px, py),
    ds: 50,
    days: 0,
    interactions: 0,
    freqScore: 0,
    trend: 'flat',
    rank: 0,
    ...extra,
  };
}

function mapWith(nodes: StarNode[], camera = { x: 0, y: 0, s: 1 }, angle = 0): MapState {
  const state = createMapState(seededRandom(1));
  state.nodes = nodes;
  state.camera = { ...camera };
  state.angle = angle;
  state.mode = 'static';
  return state;
}

describe('camera arithmetic', () => {
  it.each([
    [{ x: 0, y: 0, s: 1 }, 0],
    [{ x: 35, y: -20, s: 2.5 }, 0.7],
    [{ x: -300, y: 90, s: 0.05 }, -2],
  ])('screenToWorld inverts worldToScreen (camera %o, angle %d)', (camera, angle) => {
    const state = mapWith([], camera, angle);
    const screen = worldToScreen(state, 123, -45);
    const back = screenToWorld(state, screen.x, screen.y);
    expect(back.x).toBeCloseTo(123, 9);
    expect(back.y).toBeCloseTo(-45, 9);
  });

  it('turns the map clockwise on screen', () => {
    const state = mapWith([], undefined, Math.PI / 2);
    const p = worldToScreen(state, 100, 0);
    expect(p.x).toBeCloseTo(400);
    expect(p.y).toBeCloseTo(400);
  });

  it('zooms about the pointer and stops at 5 % and 2000 %', () => {
    const state = mapWith([], { x: 40, y: -10, s: 1.2 }, 0.3);
    const before = screenToWorld(state, 610, 140);
    zoomAt(state, 610, 140, 1.7);
    const after = screenToWorld(state, 610, 140);
    expect(after.x).toBeCloseTo(before.x, 9);
    expect(after.y).toBeCloseTo(before.y, 9);
    zoomAt(state, 0, 0, 1e6);
    expect(state.camera.s).toBe(20);
    zoomAt(state, 0, 0, 1e-9);
    expect(state.camera.s).toBe(0.05);
    expect(wheelFactor(100)).toBeLessThan(1);
    expect(wheelFactor(-100)).toBeCloseTo(Math.exp(0.15));
  });

  it('picks the nearest node within 14 screen pixels, the earlier on a tie', () => {
    const a = node('a', -20, 0);
    const b = node('b', 20, 0);
    const nodes = [a, b];
    expect(pickNode(nodes, { x: 0, y: 0 }, 1)?.id).toBe('a');
    expect(pickNode(nodes, { x: 1, y: 0 }, 1)?.id).toBe('b');
    expect(pickNode(nodes, { x: 20, y: 23.9 }, 1)?.id).toBe('b');
    expect(pickNode(nodes, { x: 20, y: 24 }, 1)).toBeNull();
    // At zoom 0.1 the tolerance stops growing: 14 / 0.2 = 70 map units.
    expect(pickNode(nodes, { x: 20, y: 79 }, 0.1)?.id).toBe('b');
    expect(pickNode(nodes, { x: 20, y: 81 }, 0.1)).toBeNull();
  });

  it('fits without touching the angle or a flight under way', () => {
    const state = mapWith([node('a', 100, 0)], { x: 50, y: 50, s: 3 }, 1.1);
    state.flyTo = { x: 1, y: 2, s: 3 };
    state.panVelocity = { x: 4, y: 4 };
    fitCamera(state);
    expect(state.camera).toEqual({ x: 0, y: 0, s: 1.6 });
    expect(state).toMatchObject({ angle: 1.1, flyTo: { x: 1, y: 2, s: 3 }, panVelocity: { x: 0, y: 0 } });
  });

  it('refits on the first measurement only', () => {
    const state = mapWith([node('a', 1000, 0)]);
    resizeView(state, 1000, 500);
    expect(state.camera.s).toBeCloseTo((250 - 72) / (1010 + 17));
    state.camera.x = 30;
    resizeView(state, 400, 300);
    expect(state.camera).toMatchObject({ x: 30, s: (250 - 72) / (1010 + 17) });
  });
});

describe('frame motion', () => {
  it('turns only in mode "rotate" and not during a gesture', () => {
    const state = mapWith([]);
    state.mode = 'rotate';
    advanceFrame(state);
    expect(state.angle).toBeCloseTo(0.00045);
    state.pan = { lx: 0, ly: 0, ox: 0, oy: 0 };
    advanceFrame(state);
    expect(state.angle).toBeCloseTo(0.00045);
    state.pan = null;
    state.mode = 'breathe';
    advanceFrame(state);
    expect(state.angle).toBeCloseTo(0.00045);
    expect(state.time).toBeCloseTo(0.015);
  });

  it('glides after a pan until the velocity is spent', () => {
    const state = mapWith([]);
    state.panVelocity = { x: 10, y: 0 };
    let frames = 0;
    while (Math.abs(state.panVelocity.x) > 0.1 && frames < 1000) {
      advanceFrame(state);
      frames++;
    }
    expect(frames).toBe(Math.ceil(Math.log(0.01) / Math.log(0.92)));
    expect(state.camera.x).toBeGreaterThan(100);
    const x = state.camera.x;
    advanceFrame(state);
    expect(state.camera.x).toBe(x);
  });

  it('flies to a located node and lands it in the middle of the view', () => {
    const state = mapWith([node('a', 120, -60)], { x: 0, y: 0, s: 0.8 }, 0.4);
    expect(locateNode(state, 'a', 1000)).toBe(true);
    expect(state.ripple).toEqual({ id: 'a', until: 3800 });
    for (let i = 0; i < 200 && state.flyTo; i++) advanceFrame(state);
    expect(state.flyTo).toBeNull();
    const p = worldToScreen(state, 120, -60);
    expect(Math.hypot(p.x - 400, p.y - 300)).toBeLessThan(3);
    expect(state.camera.s).toBeGreaterThan(1.45);
  });

  it('keeps a deeper zoom when locating, and ignores contacts not on the map', () => {
    expect(flyTargetFor({ px: 0, py: 0 }, 4, 0).s).toBe(4);
    const state = mapWith([node('a', 1, 1)]);
    expect(locateNode(state, 'elsewhere', 0)).toBe(false);
    expect(state.flyTo).toBeNull();
    expect(state.ripple).toBeNull();
  });

  it('drops the flight when the user grabs the map', () => {
    const state = mapWith([]);
    state.flyTo = { x: 300, y: 0, s: 2 };
    pointerDown(state, 10, 10);
    advanceFrame(state);
    expect(state.flyTo).toBeNull();
    expect(state.camera.x).toBe(0);
  });
});

describe('pointer gestures', () => {
  // A node at the middle of an 800 × 600 view at zoom 1.
  const setup = () => mapWith([node('a', 0, 0), node('s', 200, 0, { degree: 2, contact: null })]);

  it('opens a contact on a click, allowing one move on the node', () => {
    const state = setup();
    pointerDown(state, 400, 300);
    pointerMove(state, 402, 300);
    expect(pointerUp(state, 402, 300)?.id).toBe('a');
    expect(state.drag).toBeNull();
  });

  it('drags a node after two moves and opens nothing', () => {
    const state = setup();
    pointerDown(state, 403, 300);
    pointerMove(state, 420, 310);
    pointerMove(state, 430, 320);
    expect(state.nodes[0]).toMatchObject({ px: 27, py: 20, vx: 0, vy: 0 });
    expect(pointerUp(state, 430, 320)).toBeNull();
  });

  it('never opens a sample node, though it shows the pointing hand', () => {
    const state = setup();
    expect(pointerMove(state, 600, 300)).toBe('pointer');
    expect(pointerMove(state, 601, 300)).toBeNull();
    expect(pointerMove(state, 700, 100)).toBe('grab');
    pointerDown(state, 600, 300);
    expect(pointerUp(state, 600, 300)).toBeNull();
  });

  it.each([
    [5, 'a'],
    [6, null],
  ])('a pan with move count %i released over a node opens %s', (distance, opened) => {
    const state = setup();
    pointerDown(state, 400 - 100, 300);
    expect(state.pan).not.toBeNull();
    pointerMove(state, 400 - 100 + distance, 300);
    // The release lands on the node (as if the map had turned it under the pointer).
    state.camera.x = distance - 100;
    expect(pointerUp(state, 400 - 100 + distance, 300)?.id ?? null).toBe(opened);
  });

  it('pans with the pointer and keeps the last move as the glide', () => {
    const state = setup();
    pointerDown(state, 100, 100);
    pointerMove(state, 130, 90);
    pointerMove(state, 150, 95);
    expect(state.camera).toMatchObject({ x: 50, y: -5 });
    expect(state.panVelocity).toEqual({ x: 20, y: 5 });
    expect(pointerUp(state, 150, 95)).toBeNull();
    pointerDown(state, 0, 0);
    expect(state.panVelocity).toEqual({ x: 0, y: 0 });
  });

  it('opens nothing when the pointer leaves without a press', () => {
    expect(pointerUp(setup(), 400, 300)).toBeNull();
  });
});
