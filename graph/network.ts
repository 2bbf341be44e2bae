// Which contacts the map shows and the node built for each, plus the illustrative outer rings.
import { daysSince, type Contact } from '../data/records';
import { sampleNamesFor } from './sampleNames';
import type { Rand, StarNode } from './types';

export interface ViewFilter {
  batchSize: number;
  pageStart: number;
  categoryFilter: string | null;
}

export interface VisibleSet {
  total: number;
  pagingOn: boolean;
  effectiveStart: number;
  pageEnd: number;
  visible: Contact[];
}

/** The contacts by strength, highest first; equal strengths keep the list's order. */
export function byStrength<T extends { strength: number }>(list: readonly T[]): T[] {
  // The shell's list usually comes strongest first already: then a scan replaces the sort.
  let ordered = true;
  for (let i = 1; i < list.length && ordered; i++) ordered = list[i - 1]!.strength >= list[i]!.strength;
  // Array sort is stable, so equal strengths keep their order.
  return ordered ? list.slice() : [...list].sort((a, b) => b.strength - a.strength);
}

export function computeVisible(contacts: readonly Contact[], view: ViewFilter): VisibleSet {
  const sorted = byStrength(contacts);
  const total = sorted.length;
  const pagingOn = total > view.batchSize;
  const effectiveStart = pagingOn ? Math.min(view.pageStart, Math.max(0, total - 1)) : 0;
  let visible: Contact[];
  if (view.categoryFilter !== null) {
    visible = sorted.filter((c) => c.category_id === view.categoryFilter);
  } else if (pagingOn) {
    visible = sorted.slice(effectiveStart, effectiveStart + view.batchSize);
  } else {
    visible = sorted;
  }
  return { total, pagingOn, effectiveStart, pageEnd: Math.min(effectiveStart + view.batchSize, total), visible };
}

/** Strength less one point per full week beyond 30 days without contact. */
export function decayedStrength(contact: Pick<Contact, 'strength' | 'last_contact_at'>, nowMs = Date.now()): number {
  const d = daysSince(contact.last_contact_at, nowMs);
  if (d <= 0) return contact.strength;
  return Math.max(0, contact.strength - Math.max(0, Math.floor((d - 30) / 7)));
}

/** 31-based rolling hash, unsigned 32-bit. */
export function idHash(text: string): number {
  let h = 0;
  for (let i = 0; i < text.length; i++) h = (Math.imul(31, h) + text.charCodeAt(i)) >>> 0;
  return h;
}

export function angleJitter(hash: number): number {
  return ((Math.floor(hash / 1000) % 1000) / 1000 - 0.5) * 0.55;
}

export function ringBase(ds: number): number {
  if (ds >= 75) return 108;
  if (ds >= 50) return 165;
  return 228;
}

export function targetDistance(hash: number, ds: number): number {
  return ringBase(ds) * (1 + ((hash % 1000) / 1000 - 0.5) * 0.56);
}

export function frequencyScore(interactions: number, days: number): number {
  return Math.min(100, 4 * interactions + Math.max(0, 100 - 1.2 * days));
}

function firstChar(text: string | null | undefined): string {
  if (!text) return '';
  return Array.from(text)[0] ?? '';
}

export function firstDegreeNode(
  contact: Contact,
  index: number,
  count: number,
  previous: ReadonlyMap<string, StarNode>,
  nowMs = Date.now(),
): StarNode {
  const ds = decayedStrength(contact, nowMs);
  const days = Math.max(0, daysSince(contact.last_contact_at, nowMs));
  const h = idHash(contact.id);
  const targetDist = targetDistance(h, ds);
  const angle = (index / Math.max(count, 1)) * 2 * Math.PI - Math.PI / 2 + angleJitter(h);
  const interactions = contact.interaction_count ?? 0;
  const old = previous.get(contact.id);
  const trend = contact.strength - ds >= 8 ? 'down' : days < 20 ? 'up' : 'flat';
  return {
    id: contact.id,
    name: contact.name ?? '',
    avatar: firstChar(contact.name),
    degree: 1,
    parentId: null,
    contact,
    company: contact.company ?? '',
    industry: contact.industry ?? '',
    px: old ? old.px : Math.cos(angle) * targetDist,
    py: old ? old.py : Math.sin(angle) * targetDist,
    vx: old ? old.vx * 0.3 : 0,
    vy: old ? old.vy * 0.3 : 0,
    r: 12 + (Math.min(interactions, 40) / 40) * 15,
    targetDist,
    ds,
    days,
    interactions,
    freqScore: frequencyScore(interactions, days),
    trend,
    rank: index,
  };
}

interface RingRule {
  degree: number;
  parentCount: number;
  radius: number;
  children(rand: Rand): number;
  name(k: number, j: number): string;
  offset(j: number, rand: Rand): number;
  distance(parent: StarNode, k: number, j: number): number;
  id(parentId: string, j: number): string;
}

function pick(degree: number, index: number): string {
  const pool = sampleNamesFor(degree);
  return pool[index % pool.length] ?? '';
}

const parentDistance = (p: StarNode) => Math.hypot(p.px, p.py);

const ringRules: readonly RingRule[] = [
  {
    degree: 2,
    parentCount: 4,
    radius: 10,
    children: (rand) => 2 + Math.floor(2 * rand()),
    name: (k, j) => pick(2, 2 * k + j),
    offset: (j) => (j - 0.5) * 0.85,
    distance: (p, _k, j) => p.targetDist + 340 + 80 * j,
    id: (pid, j) => `d2_${pid}_${j}`,
  },
  {
    degree: 3,
    parentCount: 4,
    radius: 8,
    children: (rand) => 1 + Math.floor(2 * rand()),
    name: (k, j) => pick(3, 2 * k + j),
    offset: (j) => (j - 0.5) * 0.7,
    distance: (p, _k, j) => parentDistance(p) + 160 + 60 * j,
    id: (pid, j) => `d3_${pid}_${j}`,
  },
  {
    degree: 4,
    parentCount: 3,
    radius: 6.5,
    children: () => 1,
    name: (k) => pick(4, k),
    offset: (_j, rand) => (rand() - 0.5) * 0.6,
    distance: (p, k) => parentDistance(p) + 130 + 50 * k,
    id: (pid) => `d4_${pid}`,
  },
  {
    degree: 5,
    parentCount: 3,
    radius: 5.5,
    children: () => 1,
    name: (k) => pick(5, k),
    offset: (_j, rand) => (rand() - 0.5) * 0.5,
    distance: (p, k) => parentDistance(p) + 110 + 40 * k,
    id: (pid) => `d5_${pid}`,
  },
  {
    degree: 6,
    parentCount: 2,
    radius: 4.5,
    children: () => 1,
    name: (k) => pick(6, k),
    offset: (_j, rand) => (rand() - 0.5) * 0.4,
    distance: (p, k) => parentDistance(p) + 90 + 35 * k,
    id: (pid) => `d6_${pid}`,
  },
];

function sampleNode(rule: RingRule, parent: StarNode, k: number, j: number, rand: Rand): StarNode {
  const direction = Math.atan2(parent.py, parent.px) + rule.offset(j, rand);
  const distance = rule.distance(parent, k, j);
  const name = rule.name(k, j);
  return {
    id: rule.id(parent.id, j),
    name,
    avatar: firstChar(name),
    degree: rule.degree,
    parentId: parent.id,
    contact: null,
    px: Math.cos(direction) * distance,
    py: Math.sin(direction) * distance,
    vx: 0,
    vy: 0,
    r: rule.radius,
    targetDist: distance,
    ds: 0,
    days: 0,
    interactions: 0,
    freqScore: 0,
    trend: 'flat',
    rank: 999,
  };
}

/** First-degree nodes in visible order, then the sample rings up to `depth`, each in creation order. */
export function buildStarNodes(
  visible: readonly Contact[],
  depth: number,
  previous: readonly StarNode[],
  rand: Rand = Math.random,
  nowMs = Date.now(),
): StarNode[] {
  const byId = new Map(previous.map((n) => [n.id, n] as const));
  const nodes = visible.map((c, i) => firstDegreeNode(c, i, visible.length, byId, nowMs));
  let parents = nodes;
  for (const rule of ringRules) {
    if (depth < rule.degree) break;
    const ring: StarNode[] = [];
    parents.slice(0, rule.parentCount).forEach((parent, k) => {
      const count = rule.children(rand);
      for (let j = 0; j < count; j++) ring.push(sampleNode(rule, parent, k, j, rand));
    });
    nodes.push(...ring);
    parents = ring;
  }
  return nodes;
}

/**
 * Whether the nodes were built from exactly these contacts, in this order: then an edit only
 * changed what the nodes show, and they can take it in place without a new layout.
 */
export function sameVisibleIds(nodes: readonly StarNode[], visible: readonly Contact[]): boolean {
  let i = 0;
  for (const node of nodes) {
    if (node.degree !== 1) continue;
    if (i >= visible.length || visible[i]!.id !== node.id) return false;
    i++;
  }
  return i === visible.length;
}

/**
 * Gives each first-degree node its contact's current figures (strength, count, colour source)
 * while keeping its place and motion; sample nodes are left as they are. Says whether any node
 * took new figures.
 */
export function refreshNodeData(nodes: StarNode[], visible: readonly Contact[], nowMs = Date.now()): boolean {
  const none = new Map<string, StarNode>();
  let changed = false;
  let i = 0;
  for (const node of nodes) {
    if (node.degree !== 1) continue;
    const contact = visible[i]!;
    if (node.contact !== contact) {
      const fresh = firstDegreeNode(contact, i, visible.length, none, nowMs);
      Object.assign(node, fresh, { px: node.px, py: node.py, vx: node.vx, vy: node.vy });
      changed = true;
    }
    i++;
  }
  return changed;
}
