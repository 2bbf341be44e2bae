// The star map's frame loop as the page drives it: asleep in still mode once settled, woken by
// input, resizing, new data and a mode change. Fake timers stand in for the clock and the display.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { StarMap } from './StarMap';
import { makeCategories, makeContacts } from './harness/fixture';
import type { Contact } from '../data/records';
import { worldToScreen } from './camera';
import type { MapState } from './mapState';

const NOW = Date.parse('2026-03-01T00:00:00Z');
const categories = makeCategories(3);
const catColor = Object.fromEntries(categories.map((c) => [c.id, c.color]));

/** A 2D context that accepts every call, draws nothing and counts the frames begun on it. */
function silentContext(): CanvasRenderingContext2D {
  const gradient = { addColorStop() {} };
  const target: Record<string, unknown> = {
    save: () => drawn++,
    measureText: (t: string) => ({ width: t.length * 7 }),
    createRadialGradient: () => gradient,
    createLinearGradient: () => gradient,
    getLineDash: () => [],
  };
  return new Proxy(target, {
    get: (obj, key: string) => (key in obj ? obj[key] : () => undefined),
    set: (obj, key: string, value) => {
      obj[key] = value;
      return true;
    },
  }) as unknown as CanvasRenderingContext2D;
}

let requested = 0;
let drawn = 0;
let box = { width: 1000, height: 700 };
const resizeCallbacks: (() => void)[] = [];

beforeEach(() => {
  vi.useFakeTimers({
    toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame', 'performance', 'Date'],
  });
  vi.setSystemTime(NOW);
  const fakeFrame = globalThis.requestAnimationFrame;
  vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => {
    requested++;
    return fakeFrame(callback);
  });
  vi.stubGlobal(
    'ResizeObserver',
    class {
      constructor(callback: () => void) {
        resizeCallbacks.push(callback);
      }
      observe() {}
      disconnect() {}
    },
  );
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(() => silentContext() as never);
  vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(
    () => ({ ...box, left: 0, top: 0, right: box.width, bottom: box.height, x: 0, y: 0, toJSON() {} }) as DOMRect,
  );
  box = { width: 1000, height: 700 };
  resizeCallbacks.length = 0;
  requested = 0;
  drawn = 0;
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

/** Frames asked for while `ms` of fake time pass. */
function framesDuring(ms: number): number {
  const before = requested;
  act(() => vi.advanceTimersByTime(ms));
  return requested - before;
}

/** Frames drawn by `work` and the display refreshes right after it. */
function framesDrawnBy(work: () => void): number {
  const before = drawn;
  work();
  act(() => vi.advanceTimersByTime(100));
  return drawn - before;
}

function renderStillMap(contacts: Contact[] = makeContacts(60, 3, NOW)) {
  let state: MapState | null = null;
  const view = render(
    <StarMap
      contacts={contacts}
      catColor={catColor}
      categories={categories}
      onSelect={() => {}}
      onMapState={(s) => {
        state = s;
      }}
    />,
  );
  const modeButton = () => screen.getByRole('button', { name: /旋转|呼吸|静止/ });
  fireEvent.click(modeButton());
  fireEvent.click(modeButton());
  expect(modeButton()).toHaveTextContent('⏸\uFE0E 静止');
  framesDuring(1_000);
  return {
    ...view,
    canvas: screen.getByTestId('star-canvas'),
    modeButton,
    refresh: (next: Contact[]) =>
      view.rerender(<StarMap contacts={next} catColor={catColor} categories={categories} onSelect={() => {}} />),
    contacts,
    state: () => state!,
  };
}

describe('star map frame loop', () => {
  it('stops a layout still settling when the map goes away', () => {
    const map = renderStillMap();
    const stop = vi.fn();
    map.state().settling = { advanceFrameSlice: () => false, stop, steps: 0 };
    const state = map.state();
    map.unmount();
    expect(stop).toHaveBeenCalledTimes(1);
    expect(state.settling).toBeNull();
  });

  it('asks for no frame in still mode once settled, not even for a refresh with the same data', () => {
    const map = renderStillMap();
    const before = drawn;
    expect(framesDuring(10_000)).toBe(0);
    map.refresh(map.contacts);
    expect(framesDuring(10_000)).toBe(0);
    expect(drawn).toBe(before);
  });

  it.each<[string, (map: ReturnType<typeof renderStillMap>) => void]>([
    ['a pointer move over the sky', (m) => fireEvent.pointerMove(m.canvas, { clientX: 3, clientY: 3 })],
    ['a wheel', (m) => fireEvent.wheel(m.canvas, { deltaY: -120, clientX: 500, clientY: 300 })],
    [
      'a resize',
      () => {
        box = { width: 1200, height: 760 };
        act(() => resizeCallbacks.forEach((callback) => callback()));
      },
    ],
    ['a refresh with changed data', (m) => m.refresh(m.contacts.map((c, i) => (i === 0 ? { ...c, strength: 12 } : c)))],
    // The same people in the same places: the layout is kept, but the new name must still be drawn.
    ['a contact renamed', (m) => m.refresh(m.contacts.map((c, i) => (i === 0 ? { ...c, name: '新名字' } : c)))],
    [
      'a category recoloured',
      (m) =>
        m.rerender(
          <StarMap
            contacts={m.contacts}
            catColor={{ ...catColor, 'cat-0': '#123456' }}
            categories={categories}
            onSelect={() => {}}
          />,
        ),
    ],
  ])('wakes for %s and sleeps again', (_what, change) => {
    const map = renderStillMap();
    expect(framesDrawnBy(() => change(map))).toBeGreaterThan(0);
    framesDuring(500);
    expect(framesDuring(10_000)).toBe(0);
  });

  it('animates a hovered node while the pointer stays on the map, and sleeps once it leaves', () => {
    // A person hovering is looking at the window. The pace is a share of the frame's learnt cost,
    // which the settling frames before set differently from run to run; the focused share keeps
    // both bounds clear of it.
    vi.spyOn(document, 'hasFocus').mockImplementation(() => true);
    const map = renderStillMap();
    const node = map.state().nodes[0]!;
    const at = worldToScreen(map.state(), node.px, node.py);
    fireEvent.pointerMove(map.canvas, { clientX: at.x, clientY: at.y });
    expect(map.state().hoveredId).toBe(node.id);
    const hovering = framesDuring(10_000);
    expect(hovering).toBeGreaterThan((10_000 / 1000) * 3);
    expect(hovering).toBeLessThan(10_000 / (1000 / 60) / 2);
    fireEvent.pointerLeave(map.canvas, { clientX: -5, clientY: at.y });
    framesDuring(500);
    expect(framesDuring(10_000)).toBe(0);
  });

  it('wakes for a mode change and keeps drawing while the map turns, less often when not watched', () => {
    // jsdom reports focus only once an element took it; the pace depends on it, so it is set here.
    let focused = true;
    vi.spyOn(document, 'hasFocus').mockImplementation(() => focused);
    const map = renderStillMap();
    fireEvent.click(map.modeButton());
    expect(map.modeButton()).toHaveTextContent('⟳ 旋转');
    const turning = framesDuring(10_000);
    expect(turning).toBeGreaterThan((10_000 / 1000) * 5);
    expect(turning).toBeLessThan(10_000 / (1000 / 60));
    focused = false;
    act(() => window.dispatchEvent(new Event('blur')));
    framesDuring(1_000);
    const glanced = framesDuring(10_000);
    expect(glanced).toBeLessThan(turning);
    expect(glanced).toBeGreaterThanOrEqual(10_000 / 2000);
  });
});
