import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { Contact } from '../data/records';
import { contact } from '../test/fixtures';
import type { MapState } from './mapState';
import { StarMap } from './StarMap';

const people = Array.from({ length: 30 }, (_, i) => contact({ id: `p${i}`, strength: 90 - i, interaction_count: i }));

function mount(list: Contact[]) {
  let state: MapState | null = null;
  const props = {
    catColor: {},
    categories: [],
    onSelect: () => undefined,
    onMapState: (s: MapState) => {
      state = s;
    },
  };
  const view = render(<StarMap contacts={list} {...props} />);
  return { state: () => state!, rerender: (next: Contact[]) => view.rerender(<StarMap contacts={next} {...props} />) };
}

describe('StarMap keeps what the user did to the view', () => {
  it('a refresh with the same data keeps the camera and every position', () => {
    const map = mount(people);
    const state = map.state();
    Object.assign(state.camera, { x: 40, y: -25, s: 2.5 });
    const nodes = state.nodes;
    const places = nodes.map((n) => [n.px, n.py]);

    // What a reload returns: equal records, new objects.
    map.rerender(people.map((c) => ({ ...c })));
    expect(state.camera).toEqual({ x: 40, y: -25, s: 2.5 });
    expect(state.nodes).toBe(nodes);
    expect(state.nodes.map((n) => [n.px, n.py])).toEqual(places);
  });

  it('an edit of one contact shows on its node without a new layout', () => {
    const map = mount(people);
    const state = map.state();
    state.camera.s = 3;
    const before = state.nodes.find((n) => n.id === 'p4')!;
    const place = [before.px, before.py];
    map.rerender(people.map((c) => (c.id === 'p4' ? { ...c, interaction_count: 40, category_id: 'k' } : c)));
    const after = state.nodes.find((n) => n.id === 'p4')!;
    expect(after.interactions).toBe(40);
    expect(after.r).toBe(27);
    expect(after.contact?.category_id).toBe('k');
    expect([after.px, after.py]).toEqual(place);
    expect(state.camera.s).toBe(3);
  });

  it('a change of who is on the page lays the map out and fits it again', () => {
    const map = mount(people);
    const state = map.state();
    state.camera.s = 3;
    const nodes = state.nodes;
    map.rerender(people.slice(1));
    expect(state.nodes).not.toBe(nodes);
    expect(state.nodes.map((n) => n.id)).not.toContain('p0');
    expect(state.camera.s).not.toBe(3);
  });
});
