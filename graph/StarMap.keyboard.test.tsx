import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { contact } from '../test/fixtures';
import type { MapState } from './mapState';
import { ringOrder } from './ringOrder';
import { StarMap } from './StarMap';

const people = [
  contact({ id: 'a', name: '张伟', company: '星河', strength: 90 }),
  contact({ id: 'b', name: '李娜', strength: 80 }),
  contact({ id: 'c', name: '王芳', strength: 70 }),
];

function mount() {
  let state: MapState | null = null;
  const onSelect = vi.fn();
  render(
    <StarMap
      contacts={people}
      catColor={{}}
      categories={[]}
      onSelect={onSelect}
      onMapState={(s) => {
        state = s;
      }}
    />,
  );
  return { state: () => state!, onSelect, user: userEvent.setup() };
}

describe('the star map by keyboard', () => {
  it('names the canvas and walks its contacts in ring order, hovering and flying to each, Enter opening it', async () => {
    const { state, onSelect, user } = mount();
    expect(screen.getByRole('img', { name: /人脉星图，共 3 位联系人/ })).toBeInTheDocument();
    const order = ringOrder(state().nodes).map((n) => n.name);
    const list = screen.getByRole('listbox', { name: /图谱上的联系人/ });

    list.focus();
    const activeName = () => screen.getByRole('option', { selected: true }).textContent;
    expect(activeName()).toBe(order[0]);
    expect(state().hoveredId).toBe(ringOrder(state().nodes)[0]!.id);
    expect(state().flyTo).not.toBeNull();

    await user.keyboard('{ArrowRight}');
    expect(activeName()).toBe(order[1]);
    expect(state().hoveredId).toBe(ringOrder(state().nodes)[1]!.id);
    await user.keyboard('{ArrowLeft}{ArrowLeft}');
    expect(activeName()).toBe(order[2]);
    expect(list).toHaveAttribute('aria-activedescendant', screen.getByRole('option', { selected: true }).id);

    await user.keyboard('{Enter}');
    expect(onSelect).toHaveBeenCalledWith(people.find((p) => p.name === order[2]));
    list.blur();
    expect(state().hoveredId).toBeNull();
  });

  it('the search field is a combobox: Down highlights, Enter locates, Escape empties it', async () => {
    const { state, onSelect, user } = mount();
    const field = screen.getByRole('combobox', { name: '搜索联系人' });
    expect(field).toHaveAttribute('aria-expanded', 'false');
    await user.type(field, '星河');
    expect(field).toHaveAttribute('aria-expanded', 'true');
    const listbox = screen.getByRole('listbox', { name: '搜索结果' });
    expect(field).toHaveAttribute('aria-controls', listbox.id);
    await user.keyboard('{ArrowDown}');
    expect(field).toHaveAttribute('aria-activedescendant', within(listbox).getByRole('option', { name: /张伟/ }).id);
    await user.keyboard('{Enter}');
    expect(onSelect).toHaveBeenCalledWith(people[0]);
    expect(field).toHaveValue('');
    expect(state().ripple?.id).toBe('a');

    await user.type(field, '李');
    await user.keyboard('{Escape}');
    expect(field).toHaveValue('');
    expect(onSelect).toHaveBeenCalledTimes(1);
  });
});
