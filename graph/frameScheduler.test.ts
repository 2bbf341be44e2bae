import { describe, expect, it } from 'vitest';
import {
  ambientRefreshes,
  FrameCostMeter,
  focusedPace,
  planNextFrame,
  RefreshMeter,
  unfocusedPace,
  type FrameCosts,
  type Surroundings,
} from './frameScheduler';
import { ProgressiveWarmUp } from './layout';
import type { MapState } from './mapState';
import { settledMap } from './harness/fixture';
import type { MotionMode } from './types';

const watched: Surroundings = { focused: true, pointerInside: false };
/** Drawing that costs next to nothing on a 60 Hz display. */
const cheap: FrameCosts = { scriptMs: 1, frameMs: 0, refreshMs: 1000 / 60 };

describe('planNextFrame', () => {
  it.each<[string, MotionMode, (s: MapState) => void, Partial<Surroundings>, string]>([
    ['a settled still map', 'static', () => {}, {}, 'sleep'],
    [
      'a still map with a node hovered under the pointer',
      'static',
      (s) => {
        s.hoveredId = s.nodes[0]!.id;
      },
      { pointerInside: true },
      'after',
    ],
    [
      'a still map whose hovered node the pointer has left',
      'static',
      (s) => {
        s.hoveredId = s.nodes[0]!.id;
      },
      {},
      'sleep',
    ],
    [
      'a still map hovering an id no longer on the map',
      'static',
      (s) => {
        s.hoveredId = 'gone';
      },
      { pointerInside: true },
      'sleep',
    ],
    [
      'a still map whose large layout is still settling',
      'static',
      (s) => {
        s.settling = new ProgressiveWarmUp(s.nodes);
      },
      {},
      'next',
    ],
    ['a turning map', 'rotate', () => {}, {}, 'after'],
    ['a breathing map, unfocused', 'breathe', () => {}, { focused: false }, 'after'],
    [
      'a node drag',
      'static',
      (s) => {
        s.drag = { id: s.nodes[0]!.id, ox: 0, oy: 0 };
      },
      {},
      'next',
    ],
    [
      'a pan held still',
      'static',
      (s) => {
        s.pan = { lx: 0, ly: 0, ox: 0, oy: 0 };
      },
      {},
      'sleep',
    ],
    [
      'a glide after a pan',
      'static',
      (s) => {
        s.panVelocity.x = -3;
      },
      {},
      'next',
    ],
    [
      'a glide slowed to a stop',
      'static',
      (s) => {
        s.panVelocity.x = 0.1;
        s.panVelocity.y = -0.1;
      },
      {},
      'sleep',
    ],
    [
      'a fly-to',
      'rotate',
      (s) => {
        s.flyTo = { x: 10, y: 0, s: 1.5 };
      },
      {},
      'next',
    ],
    [
      'a ripple still running',
      'static',
      (s) => {
        s.clockMs = 1000;
        s.ripple = { id: s.nodes[0]!.id, until: 2000 };
      },
      {},
      'next',
    ],
    [
      'a ripple whose time is up',
      'static',
      (s) => {
        s.clockMs = 2000;
        s.ripple = { id: s.nodes[0]!.id, until: 2000 };
      },
      {},
      'sleep',
    ],
  ])('%s', (_what, mode, arrange, around, expected) => {
    const state = settledMap(60, mode);
    arrange(state);
    expect(planNextFrame(state, { ...watched, ...around }, cheap).kind).toBe(expected);
  });

  it('sleeps on an empty map in still mode and drifts on one that turns', () => {
    const state = settledMap(0, 'static');
    expect(planNextFrame(state, watched, cheap).kind).toBe('sleep');
    state.mode = 'rotate';
    expect(planNextFrame(state, watched, cheap)).toEqual({ kind: 'after', refreshes: expect.any(Number) });
  });
});

describe('ambient pace', () => {
  it.each<MotionMode>(['rotate', 'breathe'])('draws %s less often while the window is not focused', (mode) => {
    const state = settledMap(300, mode);
    const focused = ambientRefreshes(state, focusedPace, cheap);
    const unfocused = ambientRefreshes(state, unfocusedPace, cheap);
    expect(focused).toBeGreaterThanOrEqual(focusedPace.minRefreshes);
    expect(focused).toBeLessThanOrEqual(focusedPace.maxRefreshes);
    expect(unfocused).toBeGreaterThan(focused);
  });

  it('keeps each step of the turning within a pixel, drawing more often when zoomed in', () => {
    const state = settledMap(100, 'rotate');
    state.pulses = [];
    const reachPx = (s: MapState) => {
      const extent = Math.max(...s.nodes.map((n) => Math.hypot(n.px, n.py) + n.r));
      return Math.min(extent * s.camera.s, Math.hypot(s.w / 2, s.h / 2));
    };
    for (const zoom of [0.3, 1, 2.5]) {
      state.camera.s = zoom;
      const wait = ambientRefreshes(state, focusedPace, cheap);
      const step = wait * 0.00045 * reachPx(state);
      if (wait > focusedPace.minRefreshes) expect(step).toBeLessThanOrEqual(focusedPace.shapeStepPx);
    }
    state.camera.s = 0.3;
    const far = ambientRefreshes(state, focusedPace, cheap);
    state.camera.s = 2.5;
    expect(ambientRefreshes(state, focusedPace, cheap)).toBeLessThan(far);
    expect(ambientRefreshes(state, focusedPace, cheap)).toBe(focusedPace.minRefreshes);
  });
});

describe('ambient budget', () => {
  it.each([
    ['focused', focusedPace],
    ['unfocused', unfocusedPace],
  ])('keeps dear frames within the %s share of a core, drawing at least every two seconds', (_what, pace) => {
    const state = settledMap(300, 'breathe');
    for (const drawMs of [5, 40, 120, 900]) {
      const refreshes = ambientRefreshes(state, pace, { scriptMs: drawMs, frameMs: 0, refreshMs: 1000 / 60 });
      const share = drawMs / (refreshes * (1000 / 60));
      expect(share <= pace.cpuShare + 1e-9 || refreshes === 120).toBe(true);
      expect(refreshes).toBeLessThanOrEqual(120);
    }
    expect(ambientRefreshes(state, pace, { scriptMs: 5, frameMs: 0, refreshMs: 1000 / 60 })).toBe(
      ambientRefreshes(state, pace, cheap),
    );
  });

  // Frames per second of a turning map of 300 at 60 Hz, focused: a cheap frame is paced by how
  // smooth the motion looks, a dear one by its whole cost, whether the script or the paint is dear.
  it.each([
    ['cheap script, cheap paint', 2, 5, 'smooth'],
    ['cheap script, dear paint', 2, 80, 1000 / ((80 / focusedPace.cpuShare / (1000 / 60)) * (1000 / 60))],
    ['dear script, cheap paint', 40, 45, 1000 / ((45 / focusedPace.cpuShare / (1000 / 60)) * (1000 / 60))],
    ['dear script, dear paint', 40, 160, 1000 / ((160 / focusedPace.cpuShare / (1000 / 60)) * (1000 / 60))],
    ['dear script, paint not yet measured', 40, 0, 1000 / ((40 / focusedPace.cpuShare / (1000 / 60)) * (1000 / 60))],
  ] as const)('%s', (_what, scriptMs, frameMs, fps) => {
    const state = settledMap(300, 'rotate');
    const refreshMs = 1000 / 60;
    const refreshes = ambientRefreshes(state, focusedPace, { scriptMs, frameMs, refreshMs });
    const drawn = 1000 / (refreshes * refreshMs);
    if (fps === 'smooth') {
      expect(refreshes).toBe(ambientRefreshes(state, focusedPace, cheap));
      expect(drawn).toBeGreaterThanOrEqual(60 / focusedPace.maxRefreshes);
    } else {
      // Whole refreshes only: at most the budget's rate, less than one refresh below it.
      expect(drawn).toBeLessThanOrEqual(fps + 1e-9);
      expect(refreshes - 1).toBeLessThan(1000 / fps / refreshMs);
    }
  });
});

describe('FrameCostMeter', () => {
  it('reads frames back to back as their whole cost, a refresh of slack taken as half', () => {
    const meter = new FrameCostMeter();
    meter.observe(16.7, 16.7);
    expect(meter.frameMs).toBeCloseTo(8.35, 1);
    for (let i = 0; i < 30; i++) meter.observe(66.8, 16.7);
    expect(meter.frameMs).toBeCloseTo(58.45, 0);
    meter.observe(1, 16.7);
    meter.observe(60_000, 16.7);
    expect(meter.frameMs).toBeCloseTo(58.45, 0);
  });
});

describe('RefreshMeter', () => {
  it('learns a faster display and is not misled by dropped frames', () => {
    const meter = new RefreshMeter();
    for (let i = 0; i < 40; i++) meter.observe(i % 3 === 0 ? 33.4 : 16.7);
    expect(meter.intervalMs).toBeCloseTo(16.7, 0);
    for (let i = 0; i < 80; i++) meter.observe(8.33);
    expect(meter.intervalMs).toBeCloseTo(8.33, 0);
    meter.observe(0);
    meter.observe(5000);
    expect(meter.intervalMs).toBeCloseTo(8.33, 0);
  });
});
