import { act, render, renderHook, screen } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { Toast } from './Toast';
import { useToast } from './useToast';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

it('a new toast replaces the old at once and is removed 2600 ms after the last call', () => {
  const { result } = renderHook(() => useToast());
  act(() => result.current.showToast('第一条'));
  act(() => vi.advanceTimersByTime(1000));
  act(() => result.current.showToast('第二条', 'err'));
  expect(result.current.toast).toMatchObject({ msg: '第二条', type: 'err' });
  act(() => vi.advanceTimersByTime(2599));
  expect(result.current.toast?.msg).toBe('第二条');
  act(() => vi.advanceTimersByTime(1));
  expect(result.current.toast).toBeNull();
});

it.each([
  ['ok', '✓ 已保存'],
  ['err', '⚠ 已保存'],
] as const)('a %s toast reads %s', (type, text) => {
  render(<Toast toast={{ msg: '已保存', type, key: 1 }} />);
  expect(screen.getByRole('status')).toHaveTextContent(text);
  expect(screen.getByRole('status').classList.contains('is-error')).toBe(type === 'err');
});
