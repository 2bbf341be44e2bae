import { describe, expect, it } from 'vitest';
import { isNetworkFailure } from './networkError';

describe('isNetworkFailure', () => {
  it.each([
    ['WebKit', new TypeError('Load failed'), true],
    ['Chromium', new TypeError('Failed to fetch'), true],
    ['Gecko', new TypeError('NetworkError when attempting to fetch resource.'), true],
    ['a text', 'TypeError: Load failed', true],
    ['supabase-js', { name: 'AuthRetryableFetchError', message: 'Service temporarily unavailable', status: 503 }, true],
    ['a time-out', { code: 'network', message: '' }, true],
    ['a wrong password', { code: 'invalid_credentials', message: 'Invalid login credentials' }, false],
    ['a refusal', new Error('permission denied for table contacts'), false],
    ['nothing', undefined, false],
  ])('%s', (_label, error, expected) => {
    expect(isNetworkFailure(error)).toBe(expected);
  });
});
