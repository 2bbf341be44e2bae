// Glowing nodes with their badges and zoom-dependent text lines, in list order.
//
// Each node is drawn in two frames: its shapes in a frame centred on the node and scaled by its
// drawn radius (so the cached unit gradients fit without further transforms), and its texts and
// badges in an upright frame centred on the node. A category aura, whose radius breathes apart
// from the body's, gets a third frame scaled to it. Few transform changes per node keep the
// number of canvas calls, which dominate the frame, low.
import { mapFont, writeText, type LabelStyle } from './drawText';
import { requestGlyphs } from './glyphLoading';
import { mapMatrix, setMatrix, type Matrix } from './mapFrame';
import type { MapState } from './mapState';
import { degreeColor, nodeColor, palette, withAlpha } from './palette';
import { dimFactor, drawnRadius, isEmphasised, nodeBaseOpacity, showsName } from './nodeStyle';
import type { StarNode } from './types';
import { discOnScreen, nodeReach } from './visibility';
import { keptBody, keptGlow, stampBody, stampFigure, stampGlow, stampLabel, type Stretched } from './nodeStamps';
import { beginSpriteFrame, labelGeneration, labelUpToDate, shownNow, stampUpright } from './nodeSprites';
import type { Sprite } from './spriteCache';
import { detailFromCount, dotBelowPx, namedRanks, nodeDetail } from './levelOfDetail';
import { drawCachesOn } from './drawCaches';
import { paintBody, paintGlow, paintTrendBadge } from './nodePainters';

/** The largest dot: a node of the dot size at most (its radius under dotBelowPx, times 1.6). */
const dotMostPx = dotBelowPx * 1.6;

function circle(
  ctx: CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D,
  x: number,
  y: number,
  r: number,
): void {
  ctx.beginPath();
  ctx.arc(x, y, Math.max(0, r), 0, Math.PI * 2);
}

// Pictures are painted for the zoom they are shown at; while the zoom changes from frame to frame
// (a wheel, a fit, a flight) each would be painted once and thrown away, so nodes are painted in
// place until the zoom holds still.
let previousScale = 0;

export function drawNodes(ctx: CanvasRenderingContext2D, state: MapState): void {
  const m = mapMatrix(state);
  const scale = state.dpr * state.camera.s;
  const stamps = drawCachesOn() && scale === previousScale;
  // Meanwhile, and while the new pictures are painted a few dozen a frame, a node's last shapes
  // are stretched to the zoom: a frame of a zoom costs about a frame at rest rather than one of
  // shapes painted in place, and once the zoom holds and its pictures are in, the frame is exact.
  const stretch = drawCachesOn();
  previousScale = scale;
  beginSpriteFrame();
  for (const node of state.nodes) {
    if (discOnScreen(state, m, node.px, node.py, nodeReach(node.r))) drawNode(ctx, state, m, node, stamps, stretch);
  }
  setMatrix(ctx, m);
}

/**
 * Starts loading the faces of a new node list's names and initials, so that they are in by the
 * first frames that show them (texts wait for their faces); the face depends on the weight, not
 * the size. A page's nodes all; of a large category only those named at every zoom, as loading
 * faces for thousands of names would take longer than the layout.
 */
export function askNodeGlyphs(nodes: readonly StarNode[]): void {
  const shown = nodes.length < detailFromCount ? nodes : nodes.filter((node) => node.rank < namedRanks);
  const plain = mapFont(9.5);
  for (const node of shown) requestGlyphs(plain, node.name);
  const bold = mapFont(9.5, true);
  for (const node of shown) if (node.avatar) requestGlyphs(bold, node.avatar);
}

interface NodeLook {
  color: string;
  op: number;
  emphasised: boolean;
}

// One look filled in for each node in turn: it lives only while that node is drawn, and a frame
// draws hundreds of nodes, each of whose temporaries the script engine must later collect.
const look: NodeLook = { color: '', op: 0, emphasised: false };

function nodeLook(state: MapState, node: StarNode): NodeLook {
  look.color = nodeColor(node, state.catColor);
  look.op = nodeBaseOpacity(node.degree) * dimFactor(node, state.categoryFilter);
  look.emphasised = isEmphasised(node, state);
  return look;
}

function drawNode(
  ctx: CanvasRenderingContext2D,
  state: MapState,
  m: Matrix,
  node: StarNode,
  stamps: boolean,
  stretch: boolean,
): void {
  const look = nodeLook(state, node);
  const rippling = state.ripple?.id === node.id && state.clockMs < state.ripple.until;
  const detail = nodeDetail(
    state.nodes.length,
    drawnRadius(node, state) * state.dpr * state.camera.s,
    node.rank,
    look.emphasised || rippling,
    state.settling !== null,
  );
  if (detail.dot) {
    drawDot(ctx, m, node, look);
    return;
  }
  drawShapes(ctx, state, m, node, look, stamps, stretch, detail.glow);
  if (detail.texts && !(stretch && !stamps && stretchTexts(ctx, state, m, node, look)))
    drawTexts(ctx, state, m, node, look, stamps);
}

// Where the last node passed to devicePoint lands on the canvas, in device pixels (kept here
// rather than returned as a pair, which would be one more object per node and step).
let pointX = 0;
let pointY = 0;

/** Sets pointX, pointY to where the node's centre lands on the canvas, in device pixels. */
function devicePoint(m: Matrix, node: StarNode): void {
  pointX = m.a * node.px + m.c * node.py + m.e;
  pointY = m.b * node.px + m.d * node.py + m.f;
}

/** A node too small on screen for its picture: a square of its colour, a device pixel at the least. */
function drawDot(ctx: CanvasRenderingContext2D, m: Matrix, node: StarNode, look: NodeLook): void {
  devicePoint(m, node);
  const x = pointX;
  const y = pointY;
  // A speck of a settling map (see levelOfDetail.ts) stays small whatever the zoom.
  const side = Math.min(dotMostPx, Math.max(1, Math.hypot(m.a, m.b) * node.r * 1.6));
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.fillStyle = withAlpha(look.color, 0.9 * look.op);
  ctx.fillRect(x - side / 2, y - side / 2, side, side);
}

/** Shapes in the node frame: origin at the node, one unit = the drawn radius ρ in map units. */
function drawShapes(
  ctx: CanvasRenderingContext2D,
  state: MapState,
  m: Matrix,
  node: StarNode,
  look: NodeLook,
  stamps: boolean,
  stretch: boolean,
  glow: boolean,
): void {
  const s = state.camera.s;
  const t = state.time;
  const { r } = node;
  const { color, op, emphasised } = look;
  const rho = Math.max(1e-6, drawnRadius(node, state));
  const u = 1 / rho;
  const D = Math.hypot(node.px, node.py);
  devicePoint(m, node);
  const x = pointX;
  const y = pointY;
  const aura = glow && node.contact?.category_id && !emphasised;
  const R = r * (2.2 + 0.18 * Math.sin(2 * t + 0.01 * D));
  const k = state.dpr * s;
  if (aura && !(stamps && stampAura(ctx, color, r, R, k, x, y, node))) {
    const kept = stretch ? keptGlow(node, color, auraOpacity, R * k) : null;
    if (kept) stampStretched(ctx, kept, x, y);
    else drawAura(ctx, m, x, y, color, r, R);
  }
  const rippling = state.ripple && state.ripple.id === node.id && state.clockMs < state.ripple.until;
  // A plain node is one picture; the rare hovered or located one is painted in place.
  if (!emphasised && !rippling) {
    if (stamps && stampBody(ctx, state.angle, (node.rank % 8) / 8, color, op, rho * k, 1.2 * state.dpr, x, y, node))
      return;
    const kept = stretch ? keptBody(node, color, op, rho * k) : null;
    if (kept) {
      stampStretched(ctx, kept, x, y);
      return;
    }
  }
  ctx.beginPath();
  ctx.setTransform(m.a * rho, m.b * rho, m.c * rho, m.d * rho, x, y);

  if (rippling) {
    ctx.lineWidth = (2 / s) * u;
    for (let k = 0; k < 3; k++) {
      const q = (1.6 * t + k / 3) % 1;
      ctx.strokeStyle = withAlpha(palette.gold, (1 - q) * 0.9);
      circle(ctx, 0, 0, (r + q * r * 3.2) * u);
      ctx.stroke();
    }
  }

  if (emphasised) {
    for (let k = 0; k < 4; k++) {
      ctx.strokeStyle = withAlpha(color, (0.18 - 0.04 * k) * op);
      ctx.lineWidth = ((1.2 - 0.2 * k) / s) * u;
      circle(ctx, 0, 0, (r * (1.5 + 0.8 * k) + 3 * Math.sin(3 * t + k)) * u);
      ctx.stroke();
    }
    const glow = ctx.createRadialGradient(0, 0, 0, 0, 0, 2.6 * r * u);
    glow.addColorStop(0, withAlpha(color, 0.22 * op));
    glow.addColorStop(1, withAlpha(color, 0));
    ctx.fillStyle = glow;
    circle(ctx, 0, 0, 2.6 * r * u);
    ctx.fill();
  }

  paintBody(ctx, color, op, {
    color: emphasised ? withAlpha(color, 0.9) : withAlpha(color, 0.5 * op),
    width: ((emphasised ? 2.2 : 1.2) / s) * u,
  });
}

// The aura's outer radius swings between 2.02 and 2.38 node radii; its inner one stays at 0.6.
// Gradients for three steps of that swing are kept, each drawn in a frame scaled to the aura; the
// fade's start lies under the node's body, so finer steps differ by a few levels of 255 at most
// and would only multiply the aura's pictures.
const auraSteps = 2;

/** The aura in place, in a frame scaled to its outer radius: the same glow its picture holds. */
function drawAura(
  ctx: CanvasRenderingContext2D,
  m: Matrix,
  x: number,
  y: number,
  color: string,
  r: number,
  R: number,
): void {
  ctx.setTransform(m.a * R, m.b * R, m.c * R, m.d * R, x, y);
  paintGlow(ctx, color, auraOpacity, auraInner(r, R));
}

/** Where the aura's fade starts, as a share of its outer radius, at the step nearest to R. */
function auraInner(r: number, R: number): number {
  return 0.6 / (2.02 + (0.36 * auraStep(r, R)) / auraSteps);
}

function auraStep(r: number, R: number): number {
  return Math.min(auraSteps, Math.max(0, Math.round(((R / r - 2.02) / 0.36) * auraSteps)));
}

function stampAura(
  ctx: CanvasRenderingContext2D,
  color: string,
  r: number,
  R: number,
  k: number,
  x: number,
  y: number,
  node: StarNode,
): boolean {
  return stampGlow(ctx, color, auraOpacity, auraInner(r, R), R * k, x, y, node);
}

const auraOpacity = 0.28;

/** A kept picture stretched about its anchor at the device point (x, y). */
function stampStretched(ctx: CanvasRenderingContext2D, { sprite, scale }: Stretched, x: number, y: number): void {
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.drawImage(
    sprite.surface,
    x - sprite.anchorX * scale,
    y - sprite.anchorY * scale,
    sprite.width * scale,
    sprite.height * scale,
  );
}

interface NodeLabels {
  /** A text at (dx, dy) map units from the node, on the map's axes. */
  label(text: string, dx: number, dy: number, style: LabelStyle): void;
  /** The trend badge centred at (dx, dy). */
  trend(dx: number, dy: number): void;
}

/** The node's texts and badges, in drawing order, with offsets still to be turned by the map angle. */
function visitLabels(state: MapState, node: StarNode, look: NodeLook, out: NodeLabels): void {
  const s = state.camera.s;
  const { r } = node;
  const { color, op, emphasised } = look;
  if (node.avatar) out.label(node.avatar, 0, 0, { size: 0.6 * r, bold: true, color: `rgba(255,255,255,${0.96 * op})` });
  if (node.degree >= 2)
    out.label(`${node.degree}°`, 0.72 * r, -0.72 * r, { size: 6.5, color: withAlpha(degreeColor(node.degree), 0.9) });
  if (node.degree === 1 && node.trend !== 'flat') out.trend(0.75 * r, -0.75 * r);

  if (showsName(node, emphasised, s)) {
    const nameColor = emphasised
      ? '#ffffff'
      : node.degree === 1
        ? '#d8e4f5'
        : withAlpha(palette.slate, Math.min(1, 0.4 + (s - 1) * 0.5));
    out.label(node.name, 0, r + 4, {
      size: node.degree === 1 ? 9.5 : 7.5,
      bold: emphasised,
      color: nameColor,
      baseline: 'top',
      outline: true,
    });
  }
  if (emphasised) return;
  if (node.degree === 1) {
    const company = node.company || node.industry;
    if (s > 1.8 && company) {
      out.label(company, 0, r + 16, {
        size: 7,
        color: withAlpha('#3d4f6a', Math.min(0.8, (s - 1.8) * 1.5)),
        baseline: 'top',
      });
    }
    if (s > 2.2) {
      out.label(`${node.ds}分`, 0, r + 26, {
        size: 7.5,
        color: withAlpha(color, Math.min(0.85, (s - 2.2) * 2)),
        baseline: 'top',
      });
    }
  } else if (s > 1.8) {
    out.label(`${node.degree}°人脉`, 0, r + 14, {
      size: 6.5,
      color: withAlpha(degreeColor(node.degree), Math.min(0.7, (s - 1.8) * 1.2)),
      baseline: 'top',
    });
  }
}

interface LabelItem {
  sprite: Sprite;
  dx: number;
  dy: number;
}

/** A node's stamped texts and badges with their offsets in map units, and what chose them. */
interface LabelPlan {
  /** Device pixels per map unit. */
  k: number;
  zoom: number;
  color: string;
  op: number;
  emphasised: boolean;
  generation: number;
  items: LabelItem[];
}

// A node's texts change only with the zoom, its look and the arrival of fonts; while those hold,
// its last pictures are stamped again without building the texts, styles and cache keys anew.
const lastLabels = new WeakMap<StarNode, LabelPlan>();

function samePlan(
  plan: LabelPlan | undefined,
  k: number,
  zoom: number,
  look: NodeLook,
  generation: number,
): plan is LabelPlan {
  if (
    !plan ||
    plan.k !== k ||
    plan.zoom !== zoom ||
    plan.color !== look.color ||
    plan.op !== look.op ||
    plan.emphasised !== look.emphasised ||
    plan.generation !== generation
  )
    return false;
  for (let i = 0; i < plan.items.length; i++) if (plan.items[i]!.sprite.dropped) return false;
  return true;
}

/**
 * While the zoom changes at every frame, a text painted at a new size each frame costs the web
 * view new glyphs each time: the node's last text pictures are stretched instead, where its look
 * is unchanged, and which texts show at this zoom is settled once the zoom holds. False where the
 * node has no such pictures.
 */
function stretchTexts(
  ctx: CanvasRenderingContext2D,
  state: MapState,
  m: Matrix,
  node: StarNode,
  look: NodeLook,
): boolean {
  const plan = lastLabels.get(node);
  if (!plan || !samePlan(plan, plan.k, plan.zoom, look, labelGeneration())) return false;
  const k = state.dpr * state.camera.s;
  const scale = k / plan.k;
  devicePoint(m, node);
  const x = pointX;
  const y = pointY;
  const cos = Math.cos(state.angle);
  const sin = Math.sin(state.angle);
  for (let i = 0; i < plan.items.length; i++) {
    const { sprite, dx, dy } = plan.items[i]!;
    shownNow(sprite);
    stampStretched(ctx, { sprite, scale }, x + k * (cos * dx - sin * dy), y + k * (sin * dx + cos * dy));
  }
  return true;
}

/** Texts and badges in the upright frame: origin at the node, map units, not turned. */
function drawTexts(
  ctx: CanvasRenderingContext2D,
  state: MapState,
  m: Matrix,
  node: StarNode,
  look: NodeLook,
  stamps: boolean,
): void {
  const k = state.dpr * state.camera.s;
  devicePoint(m, node);
  const x = pointX;
  const y = pointY;
  ctx.beginPath();
  ctx.setTransform(k, 0, 0, k, x, y);
  // Anchors below or beside the node turn with the map; the letters stay level.
  const cos = Math.cos(state.angle);
  const sin = Math.sin(state.angle);
  if (stamps) {
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    const generation = labelGeneration();
    const last = lastLabels.get(node);
    if (samePlan(last, k, state.camera.s, look, generation)) {
      // The common case, every node of every frame: no temporaries at all.
      const items = last.items;
      for (let i = 0; i < items.length; i++) {
        const { sprite, dx, dy } = items[i]!;
        shownNow(sprite);
        stampUpright(ctx, sprite, x + k * (cos * dx - sin * dy), y + k * (sin * dx + cos * dy));
      }
      return;
    }
    const at = (dx: number, dy: number) => [x + k * (cos * dx - sin * dy), y + k * (sin * dx + cos * dy)] as const;
    // Kept only when every part was stamped with a picture of the current fonts.
    let whole = true;
    const items: LabelItem[] = [];
    visitLabels(state, node, look, {
      label: (text, dx, dy, style) => {
        const [lx, ly] = at(dx, dy);
        const sprite = stampLabel(ctx, text, style, k, lx, ly);
        if (sprite) {
          items.push({ sprite, dx, dy });
          whole &&= labelUpToDate(sprite);
          return;
        }
        whole = false;
        ctx.setTransform(k, 0, 0, k, x, y);
        writeText(ctx, text, cos * dx - sin * dy, sin * dx + cos * dy, style);
        ctx.setTransform(1, 0, 0, 1, 0, 0);
      },
      trend: (dx, dy) => {
        const [bx, by] = at(dx, dy);
        const sprite = stampFigure(ctx, `trend-${node.trend}`, 8, k, bx, by, (g) =>
          paintTrendBadge(g, node.trend, 0, 0),
        );
        if (sprite) {
          items.push({ sprite, dx, dy });
          return;
        }
        whole = false;
        ctx.setTransform(k, 0, 0, k, x, y);
        paintTrendBadge(ctx, node.trend, cos * dx - sin * dy, sin * dx + cos * dy);
        ctx.setTransform(1, 0, 0, 1, 0, 0);
      },
    });
    if (whole)
      lastLabels.set(node, {
        k,
        zoom: state.camera.s,
        color: look.color,
        op: look.op,
        emphasised: look.emphasised,
        generation,
        items,
      });
    else lastLabels.delete(node);
    return;
  }
  visitLabels(state, node, look, {
    label: (text, dx, dy, style) => writeText(ctx, text, cos * dx - sin * dy, sin * dx + cos * dy, style),
    trend: (dx, dy) => paintTrendBadge(ctx, node.trend, cos * dx - sin * dy, sin * dx + cos * dy),
  });
}
