import { render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { contact } from '../../test/fixtures';
import { DuplicatePairCounter } from './duplicates';
import { TransferButtons } from './TransferButtons';

const twins = () => [
  contact({ id: 'a', name: '王伟', phone: '13800000001' }),
  contact({ id: 'b', name: '王伟', phone: '13800000001' }),
  contact({ id: 'c', name: '李娜' }),
];

const shown = () => screen.getByRole('button', { name: /可能重复/ }).textContent;

afterEach(() => vi.restoreAllMocks());

describe('duplicate count of the contacts view', () => {
  it('counts a list once: opening the view again shows its count at once without a new pass', async () => {
    const list = twins();
    const first = render(<TransferButtons contacts={list} onDuplicates={() => undefined} />);
    expect(shown()).toBe('可能重复');
    await vi.waitFor(() => expect(shown()).toBe('可能重复1'));
    first.unmount();

    const add = vi.spyOn(DuplicatePairCounter.prototype, 'add');
    render(<TransferButtons contacts={list} onDuplicates={() => undefined} />);
    expect(shown()).toBe('可能重复1');
    await new Promise((r) => setTimeout(r, 20));
    expect(add).not.toHaveBeenCalled();
  });

  it('counts a changed list anew, keeping the previous count until the new one is done', async () => {
    const list = twins();
    const view = render(<TransferButtons contacts={list} onDuplicates={() => undefined} />);
    await vi.waitFor(() => expect(shown()).toBe('可能重复1'));

    const add = vi.spyOn(DuplicatePairCounter.prototype, 'add');
    // The same people in a new list: one of the twins renamed.
    const edited = [list[0]!, { ...list[1]!, name: '王芳', phone: '13900000009' }, list[2]!];
    view.rerender(<TransferButtons contacts={edited} onDuplicates={() => undefined} />);
    expect(shown()).toBe('可能重复1');
    await vi.waitFor(() => expect(shown()).toBe('可能重复'));
    expect(add).toHaveBeenCalledTimes(3);
  });
});
