import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { withTimeout } from './withTimeout';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const answerAfter = <T>(ms: number, value: T) => new Promise<T>((resolve) => setTimeout(() => resolve(value), ms));

it('fails at 15 s with code network for a call that answers after 20 s', async () => {
  const outcome = withTimeout(answerAfter(20_000, 'late')).catch((e: unknown) => e);
  await vi.advanceTimersByTimeAsync(14_999);
  let settled = false;
  void outcome.then(() => (settled = true));
  await Promise.resolve();
  expect(settled).toBe(false);
  await vi.advanceTimersByTimeAsync(1);
  expect(await outcome).toEqual({ code: 'network', message: 'timeout' });
});

it('passes through a result or a failure that comes in time', async () => {
  const ok = withTimeout(answerAfter(2_000, 'ok'));
  await vi.advanceTimersByTimeAsync(2_000);
  expect(await ok).toBe('ok');
  const failing = withTimeout(Promise.reject(new Error('refused'))).catch((e: Error) => e.message);
  expect(await failing).toBe('refused');
});
