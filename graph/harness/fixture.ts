// A fixed network for the browser test and the benchmark: deterministic names, strengths and dates.
import type { Category, Contact } from '../../data/records';
import { category, contact } from '../../test/fixtures';
import { createMapState, installNodes, resizeView, type MapState } from '../mapState';
import { buildStarNodes } from '../network';
import type { MotionMode } from '../types';

const surnames = '王李张刘陈杨赵黄周吴徐孙胡朱高林何郭马罗梁宋郑谢韩唐冯于董萧程曹袁邓许傅沈曾彭吕';
const given = '伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰萍鹏辉';
const companies = ['星河科技', '远景资本', '蓝湾设计', '青木咨询', '北辰医疗', '', '云帆教育', '启明律所'];
const industries = ['互联网', '投资', '设计', '咨询', '医疗', '制造', '教育', '法律'];

export const categoryColors = ['#e0504f', '#d48a20', '#34c759', '#4aa3df', '#5856d6', '#af52de', '#ff2d55', '#5ac8fa'];

export function makeCategories(count: number): Category[] {
  const names = ['客户', '同事', '朋友', '同学', '投资人', '家人', '导师', '伙伴'];
  return Array.from({ length: count }, (_, i) =>
    category({
      id: `cat-${i}`,
      name: names[i % names.length]!,
      color: categoryColors[i % categoryColors.length]!,
      sort: i,
    }),
  );
}

/** `count` contacts; every third one carries no category. */
export function makeContacts(count: number, categoryCount: number, nowMs = Date.now()): Contact[] {
  return Array.from({ length: count }, (_, i) => {
    const daysAgo = (i * 13) % 120;
    return contact({
      id: `c-${String(i).padStart(4, '0')}`,
      name: surnames[i % surnames.length]! + given[(i * 7) % given.length]!,
      company: companies[i % companies.length]!,
      industry: industries[i % industries.length]!,
      strength: 95 - ((i * 37) % 80),
      last_contact_at: i % 11 === 5 ? null : new Date(nowMs - daysAgo * 86_400_000).toISOString(),
      interaction_count: (i * 5) % 45,
      category_id: categoryCount > 0 && i % 3 !== 2 ? `cat-${i % categoryCount}` : null,
    });
  });
}

/** Deterministic uniform numbers in [0, 1). */
export function seededRandom(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/** A 1280×820 map of `count` contacts from `makeContacts`, laid out from fixed seeds. */
export function settledMap(count: number, mode: MotionMode, nowMs = Date.parse('2026-03-01T00:00:00Z')): MapState {
  const state = createMapState(seededRandom(1));
  installNodes(state, buildStarNodes(makeContacts(count, 4, nowMs), 1, [], seededRandom(2), nowMs), seededRandom(3));
  resizeView(state, 1280, 820);
  state.mode = mode;
  return state;
}
