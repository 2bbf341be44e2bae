// The form of the sign-in card: fields, messages, the main button and the links, by mode and step.
import { useI18n } from '../i18n';
import { AgreementLine } from './AgreementLine';
import { PasswordField } from './PasswordField';
import type { SignInAuth } from './signInFlow';
import { headingKey, submitLabelKey, switchLink } from './signInRules';
import { useSignIn } from './useSignIn';

export function SignInForm({ auth, onBack }: { auth: SignInAuth; onBack?: () => void }) {
  const { t } = useI18n();
  const s = useSignIn(auth);
  const codeStep = s.mode === 'reset' && s.step === 2;
  const link = switchLink(s.mode);

  return (
    // Submitting is the main button's (and the password field's Enter); a form still helps autofill.
    <form className="signin-form" noValidate onSubmit={(e) => e.preventDefault()}>
      <h1 className="signin-heading">{t(headingKey(s.mode))}</h1>
      {s.error ? (
        <div className="signin-error" role="alert">
          {'key' in s.error ? t(s.error.key) : s.error.text}
        </div>
      ) : null}
      {s.info ? (
        <div className="signin-info" role="status">
          {t(s.info)}
        </div>
      ) : null}

      {/* A text field rather than type="email", which would trim and reshape what is typed behind our back. */}
      <input
        className="signin-input"
        type="text"
        inputMode="email"
        autoComplete="email"
        spellCheck={false}
        autoCapitalize="none"
        value={s.email}
        placeholder={t('login.email')}
        aria-label={t('login.email')}
        disabled={codeStep}
        autoFocus
        onChange={(e) => s.setEmail(e.target.value)}
      />
      {codeStep ? (
        <input
          className="signin-input signin-code"
          type="text"
          inputMode="numeric"
          autoComplete="one-time-code"
          value={s.code}
          placeholder={t('login.code')}
          aria-label={t('login.code')}
          autoFocus
          onChange={(e) => s.setCode(e.target.value)}
        />
      ) : null}
      {s.mode === 'reset' && s.step === 1 ? null : (
        <PasswordField
          value={s.password}
          onChange={s.setPassword}
          placeholder={t(s.mode === 'reset' ? 'login.newpassword' : 'login.password')}
          autoComplete={s.mode === 'signin' ? 'current-password' : 'new-password'}
          shown={s.passwordShown}
          onToggleShown={() => s.setPasswordShown(!s.passwordShown)}
          onEnter={() => void s.submit()}
        />
      )}

      {s.mode === 'signin' ? (
        <button type="button" className="signin-link signin-forgot text-xs" onClick={() => s.switchMode('reset')}>
          {t('login.forgot')}
        </button>
      ) : null}
      {s.mode === 'signup' ? <AgreementLine agreed={s.agreed} onChange={s.setAgreed} /> : null}

      <button
        type="button"
        className="btn-gold signin-submit"
        disabled={!s.ready}
        aria-busy={s.busy}
        onClick={() => void s.submit()}
      >
        {t(submitLabelKey(s.mode, s.step, s.busy))}
      </button>

      <button type="button" className="signin-link signin-switch" onClick={() => s.switchMode(link.to)}>
        {t(link.key)}
      </button>
      {onBack && s.mode !== 'reset' ? (
        <button type="button" className="signin-link signin-back text-xs" onClick={onBack}>
          {t('login.backLocal')}
        </button>
      ) : null}
    </form>
  );
}
