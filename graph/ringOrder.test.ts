import { describe, expect, it } from 'vitest';
import { contact } from '../test/fixtures';
import { ringKeyTarget, ringOrder } from './ringOrder';
import type { StarNode } from './types';

function node(id: string, px: number, py: number, targetDist: number, degree = 1): StarNode {
  return {
    id,
    name: id,
    avatar: id,
    degree,
    parentId: null,
    contact: degree === 1 ? contact({ id, name: id }) : null,
    px,
    py,
    vx: 0,
    vy: 0,
    r: 10,
    targetDist,
    ds: 50,
    days: 0,
    interactions: 0,
    freqScore: 0,
    trend: 'flat',
    rank: 0,
  };
}

describe('ringOrder', () => {
  it('goes ring by ring, inner first, each clockwise from the top, and leaves out sample nodes', () => {
    const nodes = [
      node('outer-left', -300, 0, 300),
      node('inner-bottom', 0, 100, 100),
      node('sample', 0, -500, 500, 2),
      node('inner-top', 5, -100, 100),
      node('outer-top', 0, -310, 310),
      node('inner-right', 100, 0, 100),
    ];
    expect(ringOrder(nodes).map((n) => n.id)).toEqual([
      'inner-top',
      'inner-right',
      'inner-bottom',
      'outer-top',
      'outer-left',
    ]);
  });
});

describe('ringKeyTarget', () => {
  it.each([
    ['ArrowRight', 0, 3, 1],
    ['ArrowDown', 2, 3, 0],
    ['ArrowLeft', 0, 3, 2],
    ['ArrowUp', 1, 3, 0],
    ['Home', 2, 3, 0],
    ['End', 0, 3, 2],
    ['Enter', 0, 3, null],
    ['ArrowDown', 0, 0, null],
  ] as const)('%s from %i of %i goes to %s', (key, index, count, target) => {
    expect(ringKeyTarget(key, index, count)).toBe(target);
  });
});
