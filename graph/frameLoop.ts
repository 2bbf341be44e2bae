// The star map's frame loop: draws when the scheduler asks for it and otherwise sleeps. The
// platform's frame callback, timers, focus and visibility come in through `FrameHost`, so the
// loop runs the same under a test's fake clock.
import type { MapState } from './mapState';
import { FrameCostMeter, longestWaitMs, planNextFrame, RefreshMeter, type FramePlan } from './frameScheduler';

export interface FrameHost {
  requestFrame(callback: (timestamp: number) => void): number;
  cancelFrame(handle: number): void;
  setTimer(callback: () => void, ms: number): ReturnType<typeof setTimeout>;
  clearTimer(handle: ReturnType<typeof setTimeout>): void;
  hidden(): boolean;
  focused(): boolean;
  /** Monotonic milliseconds, to time the drawing. */
  now(): number;
}

/** Draws one frame that is `refreshes` display refreshes after the previous one. */
export type RenderFrame = (refreshes: number) => void;

/** A stall longer than the longest planned wait (a suspended machine) is not caught up: the motion simply resumes. */
const longestCatchUpMs = 2 * longestWaitMs;

/**
 * Paced frames between two that are drawn back to back to time a whole frame: the cost changes
 * with the zoom, the data and the machine's load, and the sample costs one early frame.
 */
export const framesBetweenSamples = 12;

export class FrameLoop {
  private frame = 0;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private lastDrawnAt: number | null = null;
  /** Whether ambient motion ran on since the last frame, so this one must catch up with it. */
  private drifting = false;
  /** Whether the pending frame was asked for straight after the previous one. */
  private backToBack = false;
  /** Fraction of a refresh carried between frames, so rounding does not make the drift wander. */
  private carry = 0;
  private readonly meter = new RefreshMeter();
  private readonly frameCost = new FrameCostMeter();
  /** Recent cost of a frame's script, milliseconds. */
  private scriptMs = 0;
  /** Paced frames drawn since a whole frame was last timed; the first paced frame times one. */
  private pacedSinceSample = framesBetweenSamples;
  private pointerInside = false;
  private running = false;

  constructor(
    private readonly host: FrameHost,
    private readonly state: MapState,
    private readonly render: RenderFrame,
  ) {}

  start(): void {
    this.running = true;
    this.wake();
  }

  stop(): void {
    this.running = false;
    this.cancelPending();
    this.drifting = false;
  }

  /** Something changed the picture: draw at the next refresh. */
  wake(): void {
    if (!this.running || this.host.hidden() || this.frame !== 0) return;
    this.clearTimer();
    this.backToBack = false;
    this.frame = this.host.requestFrame(this.tick);
  }

  /** Draws at once, for changes that would otherwise show a blank canvas for a refresh (a resize). */
  drawNow(now: number): void {
    if (!this.running || this.host.hidden()) return;
    this.cancelPending();
    this.backToBack = false;
    this.tick(now);
  }

  /** Pointer over the map or gone; a hovered node only animates while the pointer is there. */
  setPointerInside(inside: boolean): void {
    this.pointerInside = inside;
  }

  /** The window was hidden or shown again. */
  visibilityChanged(): void {
    if (this.host.hidden()) {
      this.cancelPending();
      this.drifting = false;
    } else this.wake();
  }

  private readonly tick = (timestamp: number): void => {
    this.frame = 0;
    if (this.lastDrawnAt !== null && this.backToBack) {
      const intervalMs = timestamp - this.lastDrawnAt;
      this.meter.observe(intervalMs);
      this.frameCost.observe(intervalMs, this.meter.intervalMs);
    }
    const started = this.host.now();
    this.render(this.refreshesSinceLast(timestamp));
    this.scriptMs += (this.host.now() - started - this.scriptMs) * 0.25;
    this.lastDrawnAt = timestamp;
    const around = { focused: this.host.focused(), pointerInside: this.pointerInside };
    const costs = { scriptMs: this.scriptMs, frameMs: this.frameCost.frameMs, refreshMs: this.meter.intervalMs };
    this.schedule(planNextFrame(this.state, around, costs));
  };

  private refreshesSinceLast(timestamp: number): number {
    if (!this.drifting || this.lastDrawnAt === null) {
      this.carry = 0;
      return 1;
    }
    const elapsedMs = Math.min(longestCatchUpMs, timestamp - this.lastDrawnAt);
    const exact = elapsedMs / this.meter.intervalMs + this.carry;
    const whole = Math.max(1, Math.round(exact));
    this.carry = Math.max(-0.5, Math.min(0.5, exact - whole));
    return whole;
  }

  private schedule(plan: FramePlan): void {
    this.drifting = plan.kind !== 'sleep';
    if (plan.kind === 'sleep') return;
    if (plan.kind === 'next') this.pacedSinceSample = 0;
    else if (++this.pacedSinceSample > framesBetweenSamples) this.pacedSinceSample = 0;
    if (plan.kind === 'next' || this.pacedSinceSample === 0) {
      // Back to back: the next callback comes once this frame is painted, which times it whole.
      this.backToBack = true;
      this.frame = this.host.requestFrame(this.tick);
      return;
    }
    // Wake a little early and let the frame callback land on the refresh itself.
    const waitMs = (plan.refreshes - 0.5) * this.meter.intervalMs;
    this.timer = this.host.setTimer(() => {
      this.timer = null;
      this.backToBack = false;
      this.frame = this.host.requestFrame(this.tick);
    }, waitMs);
  }

  private clearTimer(): void {
    if (this.timer !== null) this.host.clearTimer(this.timer);
    this.timer = null;
  }

  private cancelPending(): void {
    this.clearTimer();
    if (this.frame !== 0) this.host.cancelFrame(this.frame);
    this.frame = 0;
  }
}
