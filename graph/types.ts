import type { Contact } from '../data/records';

export type Trend = 'up' | 'down' | 'flat';

/** One node of the star map; positions in map units, the user at (0, 0). */
export interface StarNode {
  id: string;
  name: string;
  avatar: string;
  degree: number;
  parentId: string | null;
  contact: Contact | null;
  company?: string;
  industry?: string;
  px: number;
  py: number;
  vx: number;
  vy: number;
  r: number;
  targetDist: number;
  ds: number;
  days: number;
  interactions: number;
  freqScore: number;
  trend: Trend;
  rank: number;
}

export type MotionMode = 'rotate' | 'breathe' | 'static';

/** Uniform random numbers in [0, 1). */
export type Rand = () => number;
