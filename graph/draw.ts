// One frame of the star map, back to front.
import {
  applyMapTransform,
  applyScreenTransform,
  drawCentre,
  drawCentreGlow,
  drawConstellation,
  drawSky,
  drawStrengthRings,
  drawVignette,
  drawZoomReadout,
} from './drawBackdrop';
import { drawEdges } from './drawEdges';
import { drawNodes } from './drawNodes';
import { drawHoverCard } from './hoverCard';
import type { MapState } from './mapState';
import { forgetFont } from './drawText';

export function draw(state: MapState, ctx: CanvasRenderingContext2D): void {
  ctx.save();
  forgetFont(ctx);
  applyScreenTransform(ctx, state);
  drawSky(ctx, state);
  applyMapTransform(ctx, state);
  drawCentreGlow(ctx, state);
  drawConstellation(ctx, state);
  drawStrengthRings(ctx, state);
  drawEdges(ctx, state);
  drawCentre(ctx, state);
  drawNodes(ctx, state);
  applyScreenTransform(ctx, state);
  drawVignette(ctx, state);
  drawHoverCard(ctx, state);
  drawZoomReadout(ctx, state);
  ctx.restore();
  forgetFont(ctx);
}
