// The canvas side of the star map: frame loop, size observer and pointer/wheel handlers.
import { useCallback, useEffect, useRef } from 'react';
import type { Contact } from '../data/records';
import { advanceFrame, advancePulses, catchUpRefreshes, wheelFactor, zoomAt } from './camera';
import { draw } from './draw';
import { FrameLoop, type FrameHost } from './frameLoop';
import { onGlyphsArrived } from './glyphLoading';
import { resizeView, type MapState } from './mapState';
import { pointerDown, pointerMove, pointerUp } from './pointer';
import { clearLabelSprites, labelRepaintsWaiting } from './nodeSprites';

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

/** Calls `onChange` whenever the device pixel ratio changes (the window moved to another display). */
function watchPixelRatio(onChange: () => void): () => void {
  let query: MediaQueryList | undefined;
  const listen = () => {
    query = window.matchMedia?.(`(resolution: ${currentRatio()}dppx)`);
    query?.addEventListener('change', changed, { once: true });
  };
  const changed = () => {
    listen();
    onChange();
  };
  listen();
  return () => query?.removeEventListener('change', changed);
}

const browserFrameHost: FrameHost = {
  requestFrame: (callback) => requestAnimationFrame(callback),
  cancelFrame: (handle) => cancelAnimationFrame(handle),
  setTimer: (callback, ms) => setTimeout(callback, ms),
  clearTimer: (handle) => clearTimeout(handle),
  hidden: () => document.hidden,
  focused: () => document.hasFocus(),
  now: () => performance.now(),
};

export function useStarCanvas(state: MapState, onSelect: (contact: Contact) => void) {
  const containerRef = useRef<HTMLDivElement | null>(null);
  const canvasRef = useRef<HTMLCanvasElement | null>(null);
  const loopRef = useRef<FrameLoop | null>(null);

  useEffect(() => {
    const container = containerRef.current;
    const canvas = canvasRef.current;
    const ctx = canvas?.getContext('2d');
    if (!container || !canvas || !ctx) return;

    let firstFrame = true;
    // Texts wait for their faces (textOnHold): the start trace marks the frames that show them.
    let textMarksLeft = 40;
    let textArrived = false;
    const loop = new FrameLoop(browserFrameHost, state, (refreshes) => {
      // Moving the window to a display of another density resizes the buffer, not the view.
      if (firstFrame) performance.mark('tenvra:map-start');
      if (currentRatio() !== state.dpr) sizeCanvas(canvas, state);
      state.clockMs = performance.now();
      catchUpRefreshes(state, refreshes - 1);
      advanceFrame(state);
      draw(state, ctx);
      advancePulses(state);
      if (firstFrame) performance.mark('tenvra:map');
      if (textArrived && textMarksLeft-- > 0) performance.mark('tenvra:map-text');
      textArrived = false;
      firstFrame = false;
      // A still map would sleep with texts still showing the faces they were painted with.
      if (labelRepaintsWaiting()) setTimeout(() => loop.wake(), 0);
    });
    loopRef.current = loop;

    loop.start();
    const measure = () => {
      const box = container.getBoundingClientRect();
      if (box.width <= 0 || box.height <= 0) return;
      resizeView(state, box.width, box.height);
      sizeCanvas(canvas, state);
      // A new buffer is blank: fill it before this refresh is shown.
      loop.drawNow(performance.now());
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(container);

    // What changes the picture without touching the map: focus sets the pace, fonts and density the look.
    const wake = () => loop.wake();
    // Texts kept as pictures were painted with the faces there were; new faces mean painting them again.
    const fontsArrived = () => {
      clearLabelSprites();
      textArrived = true;
      loop.wake();
    };
    const onVisibility = () => loop.visibilityChanged();
    document.addEventListener('visibilitychange', onVisibility);
    window.addEventListener('focus', wake);
    window.addEventListener('blur', wake);
    document.fonts?.addEventListener('loadingdone', fontsArrived);
    const unwatchRatio = watchPixelRatio(wake);
    // Glyphs that arrive after a text was first drawn need the map drawn again.
    const stopGlyphs = onGlyphsArrived(fontsArrived);

    const local = (e: PointerEvent | WheelEvent) => {
      const box = canvas.getBoundingClientRect();
      return { x: e.clientX - box.left, y: e.clientY - box.top };
    };
    const onDown = (e: PointerEvent) => {
      loop.wake();
      canvas.setPointerCapture(e.pointerId);
      const p = local(e);
      pointerDown(state, p.x, p.y);
    };
    const onMove = (e: PointerEvent) => {
      loop.setPointerInside(true);
      loop.wake();
      const p = local(e);
      const cursor = pointerMove(state, p.x, p.y);
      if (cursor) canvas.style.cursor = cursor;
    };
    const onUp = (e: PointerEvent) => {
      if (e.type === 'pointerleave') loop.setPointerInside(false);
      loop.wake();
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
      loop.wake();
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
      loop.stop();
      loopRef.current = null;
      // A worker still settling a large category would run on, and stay, after the map has gone.
      state.settling?.stop();
      state.settling = null;
      stopGlyphs();
      document.removeEventListener('visibilitychange', onVisibility);
      window.removeEventListener('focus', wake);
      window.removeEventListener('blur', wake);
      document.fonts?.removeEventListener('loadingdone', fontsArrived);
      unwatchRatio();
      observer.disconnect();
      canvas.removeEventListener('pointerdown', onDown);
      canvas.removeEventListener('pointermove', onMove);
      canvas.removeEventListener('pointerup', onUp);
      canvas.removeEventListener('pointerleave', onUp);
      canvas.removeEventListener('pointercancel', onUp);
      canvas.removeEventListener('wheel', onWheel);
    };
  }, [state, onSelect]);

  // For changes made outside the canvas: new data, mode, colours, a fit or a search.
  const wake = useCallback(() => loopRef.current?.wake(), []);
  return { containerRef, canvasRef, wake };
}
