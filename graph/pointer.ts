// Pointer gestures on the map: hover, click-or-drag on a node, pan with a glide.
import type { Contact } from '../data/records';
import { flyTargetFor, pickNode, screenToWorld } from './camera';
import type { MapState } from './mapState';

export type Cursor = 'pointer' | 'grab';

/** Below this many move units a press counts as a click: one node-drag move (5) but not two. */
export const clickMoveLimit = 6;
const nodeDragMoveCost = 5;

export function pointerDown(state: MapState, sx: number, sy: number): void {
  state.moveCount = 0;
  const m = screenToWorld(state, sx, sy);
  const node = pickNode(state.nodes, m, state.camera.s);
  if (node) {
    state.drag = { id: node.id, ox: m.x - node.px, oy: m.y - node.py };
    state.pan = null;
  } else {
    state.pan = { lx: sx, ly: sy, ox: state.camera.x, oy: state.camera.y };
    state.drag = null;
  }
  state.panVelocity.x = 0;
  state.panVelocity.y = 0;
}

/** Returns the cursor to show when hovering changed it, otherwise null. */
export function pointerMove(state: MapState, sx: number, sy: number): Cursor | null {
  if (state.drag) {
    const m = screenToWorld(state, sx, sy);
    const node = state.nodes.find((n) => n.id === state.drag!.id);
    if (node) {
      node.px = m.x - state.drag.ox;
      node.py = m.y - state.drag.oy;
      node.vx = 0;
      node.vy = 0;
    }
    state.moveCount += nodeDragMoveCost;
    return null;
  }
  if (state.pan) {
    const p = state.pan;
    const nx = p.ox + sx - p.lx;
    const ny = p.oy + sy - p.ly;
    state.panVelocity.x = nx - state.camera.x;
    state.panVelocity.y = ny - state.camera.y;
    state.camera.x = nx;
    state.camera.y = ny;
    state.moveCount += Math.abs(sx - p.lx) + Math.abs(sy - p.ly);
    return null;
  }
  const node = pickNode(state.nodes, screenToWorld(state, sx, sy), state.camera.s);
  const id = node ? node.id : null;
  if (id === state.hoveredId) return null;
  state.hoveredId = id;
  return node ? 'pointer' : 'grab';
}

/** Ends a press (release or leaving the canvas); gives the contact to open for a click. */
export function pointerUp(state: MapState, sx: number, sy: number): Contact | null {
  let opened: Contact | null = null;
  if ((state.drag || state.pan) && state.moveCount < clickMoveLimit) {
    const node = pickNode(state.nodes, screenToWorld(state, sx, sy), state.camera.s);
    if (node && node.degree === 1 && node.contact) opened = node.contact;
  }
  state.drag = null;
  state.pan = null;
  return opened;
}

export const rippleMs = 2800;

/** Flies to the contact's node and marks it; false when it is not on the map now. */
export function locateNode(state: MapState, contactId: string, nowMs: number): boolean {
  const node = state.nodes.find((n) => n.degree === 1 && n.id === contactId);
  if (!node) return false;
  state.flyTo = flyTargetFor(node, state.camera.s, state.angle);
  state.ripple = { id: node.id, until: nowMs + rippleMs };
  return true;
}

/** The keyboard's focus on a node: hovered as under the pointer, and flown to the middle of the view. */
export function focusNode(state: MapState, nodeId: string | null): void {
  const node = nodeId === null ? undefined : state.nodes.find((n) => n.id === nodeId);
  state.hoveredId = node ? node.id : null;
  if (node) state.flyTo = flyTargetFor(node, state.camera.s, state.angle);
}
