import { describe, expect, it } from 'vitest';
import {
  authErrorMessage,
  canSubmit,
  headingKey,
  meetsPasswordRule,
  submitLabelKey,
  switchLink,
  type SubmitReadiness,
} from './signInRules';

describe('password rule', () => {
  it.each([
    ['upper, lower and digits but nothing else', 'Abcdefg1', false],
    ['no upper-case letter', 'abcdefg!', false],
    ['no lower-case letter', 'ABCDEFG!', false],
    ['seven characters with everything else', 'Abcde!1', false],
    ['empty', '', false],
    ['letters and one punctuation mark', 'Abcdefg!', true],
    ['a blank as the only non-letter', 'Abcd efg', true],
    ['a non-ASCII letter counts as the other character', 'Abcdefgé', true],
    ['a digit is not required', 'Passwort-', true],
    ['an accented capital is not an upper-case A–Z', 'Ébcdefg!', false],
    ['seven characters plus an emoji that is two code units', 'Abcdef😀', false],
  ])('%s: %j → %s', (_case, password, ok) => {
    expect(meetsPasswordRule(password)).toBe(ok);
  });
});

describe('error mapping', () => {
  it.each([
    ['invalid credentials code', { code: 'invalid_credentials', message: 'x' }, { key: 'login.err.invalid' }],
    ['"invalid login" in any case', { message: 'Invalid login credentials' }, { key: 'login.err.invalid' }],
    ['unconfirmed code', { code: 'email_not_confirmed' }, { key: 'login.err.unconfirmed' }],
    ['"not confirmed" message', { message: 'Email not confirmed' }, { key: 'login.err.unconfirmed' }],
    ['"rate limit" message', { message: 'Email rate limit exceeded' }, { key: 'login.err.rate' }],
    ['a code containing "rate"', { code: 'over_request_rate_limit', message: 'Slow down' }, { key: 'login.err.rate' }],
    ['otp code', { code: 'otp_expired', message: 'nope' }, { key: 'login.err.otp' }],
    ['"expired" message', { message: 'Link has Expired' }, { key: 'login.err.otp' }],
    ['"token" message', { message: 'Token is invalid' }, { key: 'login.err.otp' }],
    ['the time-out', { code: 'network', message: 'timeout' }, { key: 'login.err.network' }],
    ['a failed fetch thrown', new TypeError('Failed to fetch'), { key: 'login.err.network' }],
    ["WebKit's failed fetch", new TypeError('Load failed'), { key: 'login.err.network' }],
    [
      "supabase-js's retryable fetch error",
      { name: 'AuthRetryableFetchError', message: 'Service temporarily unavailable', status: 503 },
      { key: 'login.err.network' },
    ],
    ['"network" message', { message: 'NetworkError when attempting' }, { key: 'login.err.network' }],
    ['an earlier row wins', { code: 'invalid_credentials', message: 'rate limit' }, { key: 'login.err.invalid' }],
    [
      'any other message, as received',
      { code: 'weak_password', message: 'Password should be at least 6 Characters' },
      { text: 'Password should be at least 6 Characters' },
    ],
    ['a thrown text', 'Server Busy', { text: 'Server Busy' }],
    ['no message', { code: 'unexpected_failure' }, { key: 'login.err.unknown' }],
    ['an empty message', { message: '' }, { key: 'login.err.unknown' }],
    ['nothing at all', undefined, { key: 'login.err.unknown' }],
    ['a non-text message', { message: 42 }, { key: 'login.err.unknown' }],
  ])('%s', (_case, error, shown) => {
    expect(authErrorMessage(error)).toEqual(shown);
  });
});

describe('main button', () => {
  const filled: SubmitReadiness = {
    mode: 'signin',
    step: 1,
    email: 'a@b.c',
    password: 'pw',
    code: '123456',
    agreed: true,
    busy: false,
  };

  it.each<[string, Partial<SubmitReadiness>, boolean]>([
    ['sign-in with e-mail and password', {}, true],
    ['sign-in without password', { password: '' }, false],
    ['sign-in with a blank e-mail', { email: '   ' }, false],
    ['sign-in ignores the agreement', { agreed: false }, true],
    ['sign-in while busy', { busy: true }, false],
    ['sign-up with everything', { mode: 'signup' }, true],
    ['sign-up without the agreement', { mode: 'signup', agreed: false }, false],
    ['sign-up without e-mail', { mode: 'signup', email: '' }, false],
    ['reset step 1 needs only the e-mail', { mode: 'reset', password: '', code: '' }, true],
    ['reset step 1 without e-mail', { mode: 'reset', email: '' }, false],
    ['reset step 2 with code and password', { mode: 'reset', step: 2, email: '' }, true],
    ['reset step 2 without code', { mode: 'reset', step: 2, code: ' ' }, false],
    ['reset step 2 without password', { mode: 'reset', step: 2, password: '' }, false],
    ['reset step 2 while busy', { mode: 'reset', step: 2, busy: true }, false],
    ['a password of blanks is a password', { password: '  ' }, true],
  ])('%s → %s', (_case, change, enabled) => {
    expect(canSubmit({ ...filled, ...change })).toBe(enabled);
  });
});

describe('texts by state', () => {
  it.each([
    ['signin', 1, false, 'login.title', 'login.go', 'login.toSignup'],
    ['signin', 1, true, 'login.title', 'login.going', 'login.toSignup'],
    ['signup', 1, false, 'login.signup', 'login.create', 'login.toLogin'],
    ['signup', 1, true, 'login.signup', 'login.creating', 'login.toLogin'],
    ['reset', 1, false, 'login.reset', 'login.sendCode', 'login.backSignin'],
    ['reset', 1, true, 'login.reset', 'login.sending', 'login.backSignin'],
    ['reset', 2, false, 'login.reset', 'login.resetDo', 'login.backSignin'],
    ['reset', 2, true, 'login.reset', 'login.sending', 'login.backSignin'],
  ] as const)('%s step %s busy %s', (mode, step, busy, heading, button, link) => {
    expect(headingKey(mode)).toBe(heading);
    expect(submitLabelKey(mode, step, busy)).toBe(button);
    expect(switchLink(mode).key).toBe(link);
  });
});
