// The sign-in screen's state and its two actions: switching the mode and submitting.
import { useRef, useState } from 'react';
import type { I18nKey } from '../i18n';
import { submitSignIn, type SignInAuth } from './signInFlow';
import { canSubmit, type ResetStep, type ScreenMessage, type SignInMode } from './signInRules';

export function useSignIn(auth: SignInAuth) {
  const [mode, setMode] = useState<SignInMode>('signin');
  const [step, setStep] = useState<ResetStep>(1);
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [code, setCode] = useState('');
  const [agreed, setAgreed] = useState(false);
  const [passwordShown, setPasswordShown] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<ScreenMessage | null>(null);
  const [info, setInfo] = useState<I18nKey | null>(null);
  // Kept outside render state: it only matters to the next submit of this reset.
  const verifiedCode = useRef<string | null>(null);

  const ready = canSubmit({ mode, step, email, password, code, agreed, busy });

  function switchMode(next: SignInMode) {
    setMode(next);
    setError(null);
    setInfo(null);
    setStep(1);
    setCode('');
    // Leaving a reset whose code was accepted ends the session that code opened, so it cannot
    // linger as a half-finished sign-in.
    if (verifiedCode.current !== null) {
      verifiedCode.current = null;
      void auth.signOut().catch((e: unknown) => console.warn('[signIn] sign-out after an abandoned reset failed', e));
    }
  }

  async function submit() {
    if (!ready) return;
    setError(null);
    setInfo(null);
    setBusy(true);
    const outcome = await submitSignIn(
      { mode, step, email, password, code, agreed, verifiedCode: verifiedCode.current },
      auth,
    );
    setBusy(false);
    switch (outcome.kind) {
      case 'failed':
        verifiedCode.current = outcome.verifiedCode;
        setError(outcome.error);
        break;
      case 'info':
        setInfo(outcome.info);
        break;
      case 'codeSent':
        setInfo('login.info.code');
        setStep(2);
        break;
      case 'passwordReset':
        verifiedCode.current = null;
        setPassword('');
        setCode('');
        setMode('signin');
        setStep(1);
        setInfo('login.info.reset');
        break;
      case 'done':
        break;
    }
  }

  return {
    mode,
    step,
    email,
    password,
    code,
    agreed,
    passwordShown,
    busy,
    error,
    info,
    ready,
    setEmail,
    setPassword,
    setCode,
    setAgreed,
    setPasswordShown,
    switchMode,
    submit,
  };
}
