// Everything one frame of the star map reads: camera, clock, nodes and pointer marks.
import type { CatColor } from '../data/records';
import { fitScale, makePulses, progressiveWarmUpFrom, warmUp, type EdgePulse } from './layout';
import { startSettling, type Settling } from './layoutOffThread';
import type { MotionMode, Rand, StarNode } from './types';

export interface BackgroundStar {
  x: number;
  y: number;
  r: number;
  a: number;
  ph: number;
  sp: number;
  gold: boolean;
}

export interface Camera {
  x: number;
  y: number;
  s: number;
}

export interface NodeDrag {
  id: string;
  ox: number;
  oy: number;
}

export interface PanGesture {
  lx: number;
  ly: number;
  ox: number;
  oy: number;
}

export interface Ripple {
  id: string;
  until: number;
}

export interface MapState {
  camera: Camera;
  angle: number;
  time: number;
  w: number;
  h: number;
  /** Device pixel ratio the canvas buffer was sized for. */
  dpr: number;
  measured: boolean;
  panVelocity: { x: number; y: number };
  mode: MotionMode;
  pulses: EdgePulse[];
  stars: BackgroundStar[];
  nodes: StarNode[];
  catColor: CatColor;
  categoryFilter: string | null;
  hoveredId: string | null;
  drag: NodeDrag | null;
  pan: PanGesture | null;
  moveCount: number;
  flyTo: Camera | null;
  ripple: Ripple | null;
  /** Monotonic milliseconds of the frame being drawn; the ripple is compared with it. */
  clockMs: number;
  /** A large node list still settling (in a worker, or a slice per frame); fitted again when it is done. */
  settling: Settling | null;
}

export function makeStars(rand: Rand, count = 160): BackgroundStar[] {
  return Array.from({ length: count }, () => ({
    x: rand(),
    y: rand(),
    r: 0.4 + 1.1 * rand(),
    a: 0.15 + 0.5 * rand(),
    ph: rand() * 2 * Math.PI,
    sp: 0.4 + 1.1 * rand(),
    gold: rand() < 0.22,
  }));
}

export function createMapState(rand: Rand = Math.random): MapState {
  return {
    camera: { x: 0, y: 0, s: 1 },
    angle: 0,
    time: 0,
    w: 800,
    h: 600,
    dpr: 1,
    measured: false,
    panVelocity: { x: 0, y: 0 },
    mode: 'rotate',
    pulses: [],
    stars: makeStars(rand),
    nodes: [],
    catColor: {},
    categoryFilter: null,
    hoveredId: null,
    drag: null,
    pan: null,
    moveCount: 0,
    flyTo: null,
    ripple: null,
    clockMs: 0,
    settling: null,
  };
}

/** Centres the view on the map and zooms so that every node fits; angle and fly-to stay. */
export function fitCamera(state: MapState): void {
  state.camera.s = fitScale(state.nodes, state);
  state.camera.x = 0;
  state.camera.y = 0;
  state.panVelocity.x = 0;
  state.panVelocity.y = 0;
}

/** Installs a freshly built node list: settle it, fit it, and start new edge pulses. */
export function installNodes(state: MapState, nodes: StarNode[], rand: Rand = Math.random): void {
  state.settling?.stop();
  state.settling = null;
  // A large category would freeze the window for its whole warm-up; it settles over frames instead.
  if (nodes.length >= progressiveWarmUpFrom) state.settling = startSettling(nodes);
  else warmUp(nodes);
  state.nodes = nodes;
  fitCamera(state);
  state.pulses = makePulses(nodes, rand);
}

/** Runs the next slice of a settling layout; fits the camera once it has come to rest. */
export function continueSettling(state: MapState): void {
  if (state.settling?.advanceFrameSlice()) {
    state.settling = null;
    fitCamera(state);
  }
}

/** A new container size; the first measurement refits, later ones keep the camera. */
export function resizeView(state: MapState, w: number, h: number): void {
  const first = !state.measured;
  state.w = w;
  state.h = h;
  state.measured = true;
  if (first) fitCamera(state);
}
