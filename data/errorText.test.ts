import { describe, expect, it } from 'vitest';
import { errorText } from './errorText';

describe('errorText', () => {
  const cyclic: Record<string, unknown> = {};
  cyclic.self = cyclic;
  it.each([
    ['an Error', new Error('disk full'), 'disk full'],
    ['a text, as the host rejects', 'database sqlite:x.db not loaded', 'database sqlite:x.db not loaded'],
    ['an error-like object, as the backend answers', { message: 'JWT expired', code: 'PGRST301' }, 'JWT expired'],
    ['an object without a message text', { code: 42 }, '{"code":42}'],
    ['an object JSON cannot write', cyclic, '[object Object]'],
    ['nothing', undefined, 'undefined'],
    ['null', null, 'null'],
    ['a number', 7, '7'],
  ])('%s', (_case, err, text) => {
    expect(errorText(err)).toBe(text);
  });
});
