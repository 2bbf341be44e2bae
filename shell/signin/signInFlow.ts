// What one press of the main button does, step by step, against the backend's auth actions.
// Every call but the sign-out is bounded by the 15-second time-out; whatever fails is reported
// through the error mapping.
import type { AuthActions, AuthError, BackendClient } from '../../data/backend';
import { withTimeout } from '../../data/withTimeout';
import type { I18nKey } from '../i18n';
import {
  authErrorMessage,
  meetsPasswordRule,
  type ResetStep,
  type ScreenMessage,
  type SignInMode,
} from './signInRules';

export type SignInAuth = AuthActions & Pick<BackendClient, 'signOut'>;

export interface SubmitForm {
  mode: SignInMode;
  step: ResetStep;
  email: string;
  password: string;
  code: string;
  agreed: boolean;
  /**
   * The recovery code already accepted in this reset. Codes are single-use, so a retry after a
   * refused new password must not verify the same code again; the session it opened is still live.
   */
  verifiedCode: string | null;
}

export type SubmitOutcome =
  /** Nothing to show: a session is on its way and the shell takes over. */
  | { kind: 'done' }
  | { kind: 'failed'; error: ScreenMessage; verifiedCode: string | null }
  | { kind: 'info'; info: I18nKey }
  | { kind: 'codeSent' }
  | { kind: 'passwordReset' };

class Refused extends Error {
  constructor(readonly screenMessage: ScreenMessage) {
    super('refused');
  }
}

/** A reply's error stops the flow with its mapped text. */
function check(error: AuthError | null): void {
  if (error) throw new Refused(authErrorMessage(error));
}

function refuse(key: I18nKey): never {
  throw new Refused({ key });
}

async function signUp(form: SubmitForm, auth: SignInAuth, email: string): Promise<SubmitOutcome> {
  if (!form.agreed) refuse('login.err.agree');
  if (!meetsPasswordRule(form.password)) refuse('login.err.weak');
  const reply = await withTimeout(auth.signUp(email, form.password));
  check(reply.error);
  const identities = reply.user?.identities;
  if (Array.isArray(identities) && identities.length === 0) refuse('login.err.exists');
  return reply.session ? { kind: 'done' } : { kind: 'info', info: 'login.info.sent' };
}

export async function submitSignIn(form: SubmitForm, auth: SignInAuth): Promise<SubmitOutcome> {
  const email = form.email.trim();
  let verifiedCode = form.verifiedCode;
  try {
    if (form.mode === 'signin') {
      check((await withTimeout(auth.signInWithPassword(email, form.password))).error);
      return { kind: 'done' };
    }
    if (form.mode === 'signup') return await signUp(form, auth, email);
    if (form.step === 1) {
      check((await withTimeout(auth.resetPasswordForEmail(email))).error);
      return { kind: 'codeSent' };
    }
    // The code is checked before the new password, so a mistyped code is reported first.
    const code = form.code.trim();
    if (verifiedCode !== code) {
      verifiedCode = null;
      check((await withTimeout(auth.verifyRecoveryCode(email, code))).error);
      verifiedCode = code;
    }
    if (!meetsPasswordRule(form.password)) refuse('login.err.weak');
    check((await withTimeout(auth.updatePassword(form.password))).error);
    await auth.signOut();
    return { kind: 'passwordReset' };
  } catch (error) {
    const message = error instanceof Refused ? error.screenMessage : authErrorMessage(error);
    return { kind: 'failed', error: message, verifiedCode };
  }
}
