// One frame of the star map, back to front.
import {
  applyMapTransform,
  applyScreenTransform,
  drawCentre,
  drawCentreGlow,
  drawConstellation,
  drawOriginDiscs,
  drawSky,
  drawStrengthRings,
  drawVignette,
  drawZoomReadout,
  originDiscsReach,
} from './drawBackdrop';
import { drawEdges } from './drawEdges';
import { drawNodes } from './drawNodes';
import { drawHoverCard } from './hoverCard';
import {
  CachedLayer,
  copyLayer,
  discPixels,
  drawPlaced,
  edgeContents,
  edgeKey,
  MovingLayer,
  sizeKey,
  viewKey,
} from './mapLayers';
import { mapMatrix } from './mapFrame';
import type { MapState } from './mapState';
import { forgetFont } from './drawText';
import { drawCachesOn } from './drawCaches';
import { detailFromCount } from './levelOfDetail';
import { SlicedLayer } from './slicedLayer';

/** The centre glow and the rings' fills: the same at every turn of the map. */
export const originLayer = new CachedLayer();
/** The edges' curves, while the nodes stand still: followed through small turns and pans. */
export const edgeLayer = new MovingLayer();

/** The edge layer's margin, CSS pixels: the turning map redraws it every dozen frames or so. */
export const edgeMarginCss = 4;

/** Paints a layer's contents in the map's own transform. */
function inMapSpace(state: MapState, paint: (ctx: CanvasRenderingContext2D) => void) {
  return (g: CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D) => {
    const ctx = g as CanvasRenderingContext2D;
    applyMapTransform(ctx, state);
    paint(ctx);
  };
}

function layerSize(state: MapState): [number, number] {
  return [Math.max(1, Math.round(state.w * state.dpr)), Math.max(1, Math.round(state.h * state.dpr))];
}

let discsFromLayer = false;

function drawOrigin(ctx: CanvasRenderingContext2D, state: MapState): void {
  const [width, height] = layerSize(state);
  const discs = drawCachesOn()
    ? originLayer.picture(
        viewKey(state),
        width,
        height,
        inMapSpace(state, (g) => drawOriginDiscs(g)),
      )
    : null;
  discsFromLayer = discs !== null;
  const m = mapMatrix(state);
  const reach = originDiscsReach * state.camera.s * state.dpr;
  if (discs) copyLayer(ctx, discs, discPixels(m.e, m.f, reach, width, height));
  else drawCentreGlow(ctx);
}

/** A map of thousands of nodes: its edge picture, painted a slice per frame. */
export const largeEdgeLayer = new SlicedLayer<MapState>();
/** How long one frame may spend on that picture, ms: a click waits at most about this plus the nodes. */
export const edgeSliceMs = 30;
/** Its margin, CSS pixels: a slowly turning map begins the next picture about every 45 frames. */
export const largeEdgeMarginCss = 32;

/** The map as seen by a view grown by `margin` device pixels on every side, at this moment. */
function grownView(state: MapState, margin: number): MapState {
  return {
    ...state,
    camera: { ...state.camera },
    w: state.w + (2 * margin) / state.dpr,
    h: state.h + (2 * margin) / state.dpr,
  };
}

/**
 * A map at rest of thousands of nodes: the edges from the newest whole picture, which is painted a
 * slice per frame. The hovered edge is drawn over it, so a hover does not start a new picture.
 */
function drawLargeEdges(ctx: CanvasRenderingContext2D, state: MapState): boolean {
  const [width, height] = layerSize(state);
  const margin = Math.round(largeEdgeMarginCss * state.dpr);
  const unhovered = { ...state, hoveredId: null };
  const placed = largeEdgeLayer.place({
    key: edgeKey(unhovered),
    matrix: mapMatrix(state),
    view: grownView(unhovered, margin),
    width,
    height,
    marginPx: margin,
    count: state.nodes.length,
    budgetMs: edgeSliceMs,
    paint: (g, view, from, deadline) => {
      const c = g as CanvasRenderingContext2D;
      applyMapTransform(c, view);
      return drawEdges(c, view, { lines: true, pulses: false, from, deadline });
    },
  });
  if (placed === null) return false;
  if (placed !== 'painting') drawPlaced(ctx, placed);
  if (state.hoveredId !== null) drawEdges(ctx, state, { lines: true, pulses: false, only: state.hoveredId });
  drawEdges(ctx, state, { lines: false, pulses: true });
  return true;
}

let previousZoom = 0;

function drawEdgeStep(ctx: CanvasRenderingContext2D, state: MapState): void {
  const large = state.nodes.length >= detailFromCount && !state.settling && !state.drag;
  if (large && drawCachesOn() && drawLargeEdges(ctx, state)) return;
  const [width, height] = layerSize(state);
  const margin = Math.round(edgeMarginCss * state.dpr);
  const zooming = state.camera.s !== previousZoom;
  previousZoom = state.camera.s;
  const contents = edgeContents(state);
  const m = mapMatrix(state);
  const edges = drawCachesOn()
    ? (edgeLayer.place(
        `${sizeKey(state)}|${contents}`,
        m,
        width,
        height,
        margin,
        (g) => {
          // The map as seen by a view grown by the margin on every side.
          const grown = { ...state, w: state.w + (2 * margin) / state.dpr, h: state.h + (2 * margin) / state.dpr };
          inMapSpace(grown, (c) => drawEdges(c, grown, { lines: true, pulses: false }))(g);
        },
        contents,
      ) ?? (zooming ? edgeLayer.stretchedTo(contents, m, width, height, margin) : null))
    : null;
  if (edges) {
    drawPlaced(ctx, edges);
    drawEdges(ctx, state, { lines: false, pulses: true });
  } else drawEdges(ctx, state);
}

type Step = readonly [name: string, run: (ctx: CanvasRenderingContext2D, state: MapState) => void];

/** One frame's steps, back to front, each setting its own transform (the benchmark times them one by one). */
export const frameSteps: readonly Step[] = [
  [
    'sky',
    (ctx, s) => {
      applyScreenTransform(ctx, s);
      drawSky(ctx, s);
    },
  ],
  [
    'glow',
    (ctx, s) => {
      applyMapTransform(ctx, s);
      drawOrigin(ctx, s);
    },
  ],
  [
    'constellation',
    (ctx, s) => {
      applyMapTransform(ctx, s);
      drawConstellation(ctx, s);
    },
  ],
  [
    'rings',
    (ctx, s) => {
      applyMapTransform(ctx, s);
      drawStrengthRings(ctx, s, !discsFromLayer);
    },
  ],
  [
    'edges',
    (ctx, s) => {
      applyMapTransform(ctx, s);
      drawEdgeStep(ctx, s);
    },
  ],
  [
    'centre',
    (ctx, s) => {
      applyMapTransform(ctx, s);
      drawCentre(ctx, s);
    },
  ],
  [
    'nodes',
    (ctx, s) => {
      applyMapTransform(ctx, s);
      drawNodes(ctx, s);
    },
  ],
  [
    'vignette',
    (ctx, s) => {
      applyScreenTransform(ctx, s);
      drawVignette(ctx, s);
    },
  ],
  [
    'card+readout',
    (ctx, s) => {
      applyScreenTransform(ctx, s);
      drawHoverCard(ctx, s);
      drawZoomReadout(ctx, s);
    },
  ],
];

export function draw(state: MapState, ctx: CanvasRenderingContext2D): void {
  ctx.save();
  forgetFont(ctx);
  for (const [, run] of frameSteps) run(ctx, state);
  ctx.restore();
  forgetFont(ctx);
}
