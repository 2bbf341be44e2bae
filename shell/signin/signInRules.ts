// The sign-in screen's rules without a DOM: the password rule, how an auth failure reads,
// when the main button is enabled and which texts the heading and the button show.
import type { I18nKey } from '../i18n';
import { isNetworkFailure } from '../../data/networkError';

export type SignInMode = 'signin' | 'signup' | 'reset';
export type ResetStep = 1 | 2;

/**
 * A new password needs 8 characters, an upper- and a lower-case ASCII letter and one character
 * that is neither an ASCII letter nor a digit (a blank or any non-ASCII character counts).
 */
export function meetsPasswordRule(password: string): boolean {
  // Counted by code point, so an emoji is one character, as the user sees it.
  return [...password].length >= 8 && /[A-Z]/.test(password) && /[a-z]/.test(password) && /[^A-Za-z0-9]/.test(password);
}

/** A message for the error or info box: a dictionary text, or a server's own words shown as received. */
export type ScreenMessage = { key: I18nKey } | { text: string };

function textField(error: unknown, name: 'code' | 'message'): string {
  if (typeof error !== 'object' || error === null) return '';
  const value = (error as Record<string, unknown>)[name];
  return typeof value === 'string' ? value : '';
}

type ErrorRule = [matches: (code: string, lowered: string, error: unknown) => boolean, key: I18nKey];

// The first matching row decides.
const errorRules: readonly ErrorRule[] = [
  [(code, msg) => code === 'invalid_credentials' || msg.includes('invalid login'), 'login.err.invalid'],
  [(code, msg) => code === 'email_not_confirmed' || msg.includes('not confirmed'), 'login.err.unconfirmed'],
  [(code, msg) => msg.includes('rate limit') || code.includes('rate'), 'login.err.rate'],
  [(code, msg) => code === 'otp_expired' || msg.includes('expired') || msg.includes('token'), 'login.err.otp'],
  [
    // Every engine's words for an unreachable server, and supabase-js's retryable fetch error.
    (code, msg, error) =>
      code === 'network' || msg.includes('network') || msg.includes('fetch') || isNetworkFailure(error),
    'login.err.network',
  ],
];

/** How an auth failure (a reply's error or anything thrown, the time-out included) reads on the screen. */
export function authErrorMessage(error: unknown): ScreenMessage {
  const code = textField(error, 'code');
  const message = typeof error === 'string' ? error : textField(error, 'message');
  const lowered = message.toLowerCase();
  const rule = errorRules.find(([matches]) => matches(code, lowered, error));
  if (rule) return { key: rule[1] };
  return message ? { text: message } : { key: 'login.err.unknown' };
}

export interface SubmitReadiness {
  mode: SignInMode;
  step: ResetStep;
  email: string;
  password: string;
  code: string;
  agreed: boolean;
  busy: boolean;
}

/** Whether the main button (and Enter in the password field) may submit. */
export function canSubmit({ mode, step, email, password, code, agreed, busy }: SubmitReadiness): boolean {
  if (busy) return false;
  // E-mail and code are sent trimmed, so blanks alone do not count; a password is taken as typed.
  const hasEmail = email.trim() !== '';
  const hasPassword = password !== '';
  if (mode === 'reset') return step === 1 ? hasEmail : code.trim() !== '' && hasPassword;
  if (mode === 'signup') return hasEmail && hasPassword && agreed;
  return hasEmail && hasPassword;
}

export function headingKey(mode: SignInMode): I18nKey {
  if (mode === 'reset') return 'login.reset';
  return mode === 'signup' ? 'login.signup' : 'login.title';
}

export function submitLabelKey(mode: SignInMode, step: ResetStep, busy: boolean): I18nKey {
  if (mode === 'reset') {
    if (busy) return 'login.sending';
    return step === 1 ? 'login.sendCode' : 'login.resetDo';
  }
  if (mode === 'signup') return busy ? 'login.creating' : 'login.create';
  return busy ? 'login.going' : 'login.go';
}

/** The link under the main button that changes the mode. */
export function switchLink(mode: SignInMode): { key: I18nKey; to: SignInMode } {
  if (mode === 'reset') return { key: 'login.backSignin', to: 'signin' };
  return mode === 'signup' ? { key: 'login.toLogin', to: 'signin' } : { key: 'login.toSignup', to: 'signup' };
}
