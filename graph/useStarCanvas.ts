// The canvas side of the star map: frame loop, size observer and pointer/wheel handlers.
import { useEffect, useRef } from 'react';
import type { Contact } from '../data/records';
import { advanceFrame, advancePulses, wheelFactor, zoomAt } from './camera';
import { draw } from './draw';
import { onGlyphsArrived } from './glyphLoading';
import { resizeView, type MapState } from './mapState';
import { pointerDown, pointerMove, pointerUp } from './pointer';

function currentRatio(): number {
  return window.devicePixelRatio || 1;
}

function sizeCanvas(canvas: HTMLCanvasElement, state: MapState): void {
  const dpr = currentRatio();
  state.dpr = dpr;
  canvas.width = Math.max(1, Math.round(state.w * dpr));
  canvas.height = Math.max(1, Math.round(state.h * dpr));
  canvas.style.width = `${state.w}px`;
  canvas.style.height = `${state.h}px`;
}

export function useStarCanvas(state: MapState, onSelect: (contact: Contact) => void) {
  const containerRef = useRef<HTMLDivElement | null>(null);
  const canvasRef = useRef<HTMLCanvasElement | null>(null);

  useEffect(() => {
    const container = containerRef.current;
    const canvas = canvasRef.current;
    const ctx = canvas?.getContext('2d');
    if (!container || !canvas || !ctx) return;

    const measure = () => {
      const box = container.getBoundingClientRect();
      if (box.width <= 0 || box.height <= 0) return;
      resizeView(state, box.width, box.height);
      sizeCanvas(canvas, state);
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(container);

    let frame = 0;
    const tick = () => {
      // Moving the window to a display of another density resizes the buffer, not the view.
      if (currentRatio() !== state.dpr) sizeCanvas(canvas, state);
      state.clockMs = performance.now();
      advanceFrame(state);
      draw(state, ctx);
      advancePulses(state);
      frame = requestAnimationFrame(tick);
    };
    const start = () => {
      if (frame === 0 && !document.hidden) frame = requestAnimationFrame(tick);
    };
    const stop = () => {
      cancelAnimationFrame(frame);
      frame = 0;
    };
    const onVisibility = () => (document.hidden ? stop() : start());
    document.addEventListener('visibilitychange', onVisibility);
    start();
    // Glyphs that arrive after a text was first drawn need the map drawn again.
    const stopGlyphs = onGlyphsArrived(start);

    const local = (e: PointerEvent | WheelEvent) => {
      const box = canvas.getBoundingClientRect();
      return { x: e.clientX - box.left, y: e.clientY - box.top };
    };
    const onDown = (e: PointerEvent) => {
      canvas.setPointerCapture(e.pointerId);
      const p = local(e);
      pointerDown(state, p.x, p.y);
    };
    const onMove = (e: PointerEvent) => {
      const p = local(e);
      const cursor = pointerMove(state, p.x, p.y);
      if (cursor) canvas.style.cursor = cursor;
    };
    const onUp = (e: PointerEvent) => {
      if (!state.drag && !state.pan) return;
      const p = local(e);
      const opened = pointerUp(state, p.x, p.y);
      canvas.style.cursor = 'grab';
      try {
        canvas.releasePointerCapture(e.pointerId);
      } catch {
        // Already released.
      }
      if (opened) onSelect(opened);
    };
    const onWheel = (e: WheelEvent) => {
      e.preventDefault();
      const p = local(e);
      zoomAt(state, p.x, p.y, wheelFactor(e.deltaY));
    };
    canvas.addEventListener('pointerdown', onDown);
    canvas.addEventListener('pointermove', onMove);
    canvas.addEventListener('pointerup', onUp);
    canvas.addEventListener('pointerleave', onUp);
    canvas.addEventListener('pointercancel', onUp);
    canvas.addEventListener('wheel', onWheel, { passive: false });

    return () => {
      stop();
      stopGlyphs();
      document.removeEventListener('visibilitychange', onVisibility);
      observer.disconnect();
      canvas.removeEventListener('pointerdown', onDown);
      canvas.removeEventListener('pointermove', onMove);
      canvas.removeEventListener('pointerup', onUp);
      canvas.removeEventListener('pointerleave', onUp);
      canvas.removeEventListener('pointercancel', onUp);
      canvas.removeEventListener('wheel', onWheel);
    };
  }, [state, onSelect]);

  return { containerRef, canvasRef };
}
