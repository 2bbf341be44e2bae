import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { advanceFrame, advancePulses, catchUpRefreshes } from './camera';
import { draw } from './draw';
import { FrameLoop, framesBetweenSamples, type FrameHost } from './frameLoop';
import { focusedPace, unfocusedPace } from './frameScheduler';
import type { MapState } from './mapState';
import { settledMap } from './harness/fixture';
import type { MotionMode } from './types';

/**
 * A display refreshing every `intervalMs` on the fake clock, counting the frames asked of it. The
 * engine paints each frame for `paintMs` after its script and answers no frame request before
 * that is done, as a busy web view does.
 */
function fakeDisplay(intervalMs = 1000 / 60) {
  const pending = new Map<number, ReturnType<typeof setTimeout>>();
  let nextId = 1;
  const env = { hidden: false, focused: true, requested: 0, drawMs: 0, paintMs: 0, spent: 0, busyUntil: 0 };
  const host: FrameHost = {
    requestFrame(callback) {
      env.requested++;
      const id = nextId++;
      const ready = Math.max(Date.now(), env.busyUntil);
      const at = (Math.floor(ready / intervalMs) + 1) * intervalMs;
      pending.set(
        id,
        setTimeout(() => {
          pending.delete(id);
          env.busyUntil = at + env.drawMs + env.paintMs;
          callback(at);
        }, at - Date.now()),
      );
      return id;
    },
    cancelFrame(id) {
      clearTimeout(pending.get(id));
      pending.delete(id);
    },
    setTimer: (callback, ms) => setTimeout(callback, ms),
    clearTimer: (handle) => clearTimeout(handle),
    hidden: () => env.hidden,
    focused: () => env.focused,
    now: () => Date.now() + env.spent,
  };
  return { host, env };
}

/** Runs the map's motion as the app does, counting frames and the refreshes they cover. */
function runLoop(state: MapState, host: FrameHost, env?: { drawMs: number; spent: number }) {
  const drawn = { frames: 0, refreshes: 0 };
  const loop = new FrameLoop(host, state, (refreshes) => {
    // Drawing takes time on the loop's own clock only, so the fake display keeps its pace.
    if (env) env.spent += env.drawMs;
    drawn.frames++;
    drawn.refreshes += refreshes;
    catchUpRefreshes(state, refreshes - 1);
    advanceFrame(state);
    advancePulses(state);
  });
  return { loop, drawn };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(0);
});
afterEach(() => vi.useRealTimers());

describe('FrameLoop', () => {
  it('draws once and then asks for no frame in still mode until woken', () => {
    const state = settledMap(60, 'static');
    const { host, env } = fakeDisplay();
    const { loop, drawn } = runLoop(state, host);
    loop.start();
    vi.advanceTimersByTime(10_000);
    expect(drawn.frames).toBe(1);
    expect(env.requested).toBe(1);

    loop.wake();
    loop.wake();
    vi.advanceTimersByTime(10_000);
    expect(drawn.frames).toBe(2);
    expect(env.requested).toBe(2);
  });

  it.each<MotionMode>(['rotate', 'breathe'])('draws %s on few refreshes but moves as if it drew every one', (mode) => {
    const state = settledMap(300, mode);
    const { host, env } = fakeDisplay();
    const { loop, drawn } = runLoop(state, host);
    loop.start();
    vi.advanceTimersByTime(6_000);
    const focusedFrames = drawn.frames;
    expect(focusedFrames).toBeLessThanOrEqual(6_000 / (1000 / 60) / 2 + 1);
    expect(focusedFrames).toBeGreaterThanOrEqual(6_000 / (1000 / 60) / 6 - 1);
    // 360 refreshes in 6 s: the clock advances by 0.005 on each, drawn or not. The window's end
    // falls within a wait of cheap frames, which is at most the pace's longest.
    expect(drawn.refreshes).toBeGreaterThanOrEqual(360 - (focusedPace.maxRefreshes - 1));
    expect(drawn.refreshes).toBeLessThanOrEqual(361);
    expect(state.time).toBeCloseTo(drawn.refreshes * 0.005, 9);

    env.focused = false;
    loop.wake();
    drawn.frames = 0;
    vi.advanceTimersByTime(6_000);
    expect(drawn.frames).toBeLessThan(focusedFrames / 2);
  });

  it('draws dear frames less often, keeping to its share of a core and to the speed of the motion', () => {
    const state = settledMap(300, 'breathe');
    const { host, env } = fakeDisplay();
    env.drawMs = 60;
    const { loop, drawn } = runLoop(state, host, env);
    loop.start();
    vi.advanceTimersByTime(2_000);
    drawn.frames = 0;
    drawn.refreshes = 0;
    vi.advanceTimersByTime(10_000);
    expect(drawn.frames * env.drawMs).toBeLessThanOrEqual(0.2 * 10_000 + env.drawMs);
    expect(drawn.frames).toBeGreaterThan(10);
    // 600 refreshes in 10 s, give or take the one wait (18 refreshes) cut by the window's ends.
    expect(drawn.refreshes).toBeGreaterThanOrEqual(600 - 18);
    expect(drawn.refreshes).toBeLessThanOrEqual(600 + 18);
  });

  it.each([
    ['focused', true, focusedPace.cpuShare],
    ['unfocused', false, unfocusedPace.cpuShare],
  ])('counts the painting after a cheap script, keeping whole frames to the %s share', (_what, focused, share) => {
    const state = settledMap(300, 'rotate');
    const { host, env } = fakeDisplay();
    env.focused = focused;
    env.drawMs = 1;
    env.paintMs = 70;
    const { loop, drawn } = runLoop(state, host, env);
    loop.start();
    vi.advanceTimersByTime(3_000);
    drawn.frames = 0;
    drawn.refreshes = 0;
    vi.advanceTimersByTime(20_000);
    const wholeMs = env.drawMs + env.paintMs;
    // One frame more for the window's ends and one for each frame drawn back to back to time the cost.
    const samples = Math.ceil(drawn.frames / (framesBetweenSamples + 1));
    expect((drawn.frames - samples - 1) * wholeMs).toBeLessThanOrEqual(share * 20_000);
    expect(drawn.frames).toBeGreaterThan(focused ? 20 : 5);
    expect(drawn.refreshes).toBeGreaterThanOrEqual(1200 - 120);
    expect(drawn.refreshes).toBeLessThanOrEqual(1200 + 120);
  });

  it('still draws every two seconds when a frame costs more than the budget allows, at full speed', () => {
    const state = settledMap(300, 'rotate');
    const { host, env } = fakeDisplay();
    env.drawMs = 900;
    const { loop, drawn } = runLoop(state, host, env);
    loop.start();
    vi.advanceTimersByTime(4_000);
    drawn.frames = 0;
    drawn.refreshes = 0;
    vi.advanceTimersByTime(10_000);
    expect(drawn.frames).toBe(5);
    expect(drawn.refreshes).toBe(600);
  });

  it('keeps the turning at the display rate when the display refreshes faster', () => {
    const state = settledMap(60, 'rotate');
    const { host } = fakeDisplay(1000 / 120);
    const { loop, drawn } = runLoop(state, host);
    loop.start();
    // A moment of quick motion lets the loop see the display's pace.
    state.panVelocity.x = 40;
    loop.wake();
    vi.advanceTimersByTime(4_000);
    drawn.refreshes = 0;
    vi.advanceTimersByTime(6_000);
    expect(drawn.refreshes).toBeGreaterThanOrEqual(700);
    expect(drawn.refreshes).toBeLessThanOrEqual(722);
  });

  it('draws every refresh while a glide runs, then sleeps', () => {
    const state = settledMap(60, 'static');
    const { host } = fakeDisplay();
    const { loop, drawn } = runLoop(state, host);
    loop.start();
    vi.advanceTimersByTime(100);
    state.panVelocity.x = 20;
    loop.wake();
    vi.advanceTimersByTime(3_000);
    // 20 × 0.92^n falls to 0.1 after 64 frames.
    expect(drawn.frames).toBe(1 + 64);
    expect(Math.abs(state.panVelocity.x)).toBeLessThanOrEqual(0.1);
    vi.advanceTimersByTime(5_000);
    expect(drawn.frames).toBe(65);
  });

  it('stops while hidden and resumes when shown, without catching up the hidden time', () => {
    const state = settledMap(60, 'rotate');
    const { host, env } = fakeDisplay();
    const { loop, drawn } = runLoop(state, host);
    loop.start();
    vi.advanceTimersByTime(1_000);
    env.hidden = true;
    loop.visibilityChanged();
    const before = { ...drawn, angle: state.angle };
    loop.wake();
    vi.advanceTimersByTime(60_000);
    expect(drawn.frames).toBe(before.frames);

    // Shown again (twice over, as focus and visibility may both report it): the next refresh
    // draws one frame, one refresh further on. (A frame after it may be drawn back to back to
    // time the frame's cost.)
    env.hidden = false;
    loop.visibilityChanged();
    loop.visibilityChanged();
    const shownAt = Date.now();
    while (drawn.frames === before.frames && Date.now() - shownAt < 1000 / 60) vi.advanceTimersByTime(1);
    expect(drawn.frames).toBe(before.frames + 1);
    expect(state.angle - before.angle).toBeCloseTo(0.00045, 9);
    vi.advanceTimersByTime(5_000);
    expect(drawn.refreshes - before.refreshes).toBeLessThanOrEqual(5_000 / (1000 / 60) + 2);
  });

  it('draws at once for a resize and asks for nothing after stopping', () => {
    const state = settledMap(60, 'static');
    const { host, env } = fakeDisplay();
    const { loop, drawn } = runLoop(state, host);
    loop.start();
    loop.drawNow(0);
    expect(drawn.frames).toBe(1);
    vi.advanceTimersByTime(1_000);
    expect(drawn.frames).toBe(1);
    loop.stop();
    loop.wake();
    loop.drawNow(5);
    vi.advanceTimersByTime(1_000);
    expect(drawn.frames).toBe(1);
    expect(env.requested).toBe(1);
  });
});

/** A 2D context that logs every call and setting, with gradients made from kept caches left out. */
function loggingContext() {
  const log: string[] = [];
  const gradient = { addColorStop() {} };
  const made = new Set(['createRadialGradient', 'createLinearGradient']);
  const ctx = new Proxy({} as Record<string, unknown>, {
    get:
      (_obj, key: string) =>
      (...args: unknown[]) => {
        if (made.has(key)) return gradient;
        log.push(`${key}(${args.map((a) => (typeof a === 'object' ? typeof a : String(a))).join(',')})`);
        return key === 'measureText' ? { width: 10 } : undefined;
      },
    set: (_obj, key: string, value) => {
      log.push(`${key}=${typeof value === 'object' ? 'gradient' : String(value)}`);
      return true;
    },
  });
  return { ctx: ctx as unknown as CanvasRenderingContext2D, log };
}

describe('catching up skipped refreshes', () => {
  it.each<MotionMode>(['rotate', 'breathe', 'static'])(
    'draws in %s mode the picture that drawing every refresh would',
    (mode) => {
      const every = settledMap(40, mode);
      const skipping = settledMap(40, mode);
      for (const state of [every, skipping]) state.hoveredId = state.nodes[2]!.id;
      const a = loggingContext();
      const b = loggingContext();
      const frame = (state: MapState, ctx: CanvasRenderingContext2D) => {
        advanceFrame(state);
        draw(state, ctx);
        advancePulses(state);
      };
      for (let i = 0; i < 37; i++) frame(every, a.ctx);
      catchUpRefreshes(skipping, 37);
      a.log.length = 0;
      frame(every, a.ctx);
      frame(skipping, b.ctx);
      expect(skipping.time).toBe(every.time);
      expect(skipping.angle).toBe(every.angle);
      expect(skipping.pulses).toEqual(every.pulses);
      expect(b.log).toEqual(a.log);
    },
  );
});
