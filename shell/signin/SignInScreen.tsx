// The sign-in card: sign in, create an account or reset a forgotten password. Inside the host it
// is an overlay with a way back to local use; outside the host it is the whole page.
import { useRef, type ReactNode } from 'react';
import { langTag, useI18n } from '../i18n';
import { useModal } from '../modal/useModal';
import { getBackend } from '../services';
import { NoServerNotice } from './NoServerNotice';
import { SignInForm } from './SignInForm';
import './SignInScreen.css';

export interface SignInScreenProps {
  /** When given, the screen offers the way back to local use. */
  onBack?: () => void;
}

function BrandRow() {
  const { t } = useI18n();
  return (
    <div className="signin-brand">
      <div className="signin-badge gold-glow" aria-hidden="true">
        T
      </div>
      <div>
        <div className="signin-name">Tenvra</div>
        <div className="signin-tagline">{t('brand.tagline')}</div>
      </div>
    </div>
  );
}

/** Over the shell the card is a modal window that Escape leaves; outside the host it is the page itself. */
function SignInCard({ onBack, label, children }: { onBack?: () => void; label: string; children: ReactNode }) {
  if (!onBack) {
    return (
      <main className="signin-card glass-strong fade-up" aria-label={label}>
        {children}
      </main>
    );
  }
  return (
    <ModalSignInCard onBack={onBack} label={label}>
      {children}
    </ModalSignInCard>
  );
}

function ModalSignInCard({ onBack, label, children }: { onBack: () => void; label: string; children: ReactNode }) {
  const ref = useRef<HTMLElement>(null);
  const onKeyDown = useModal(ref, { onEscape: onBack });
  return (
    <section
      ref={ref}
      className="signin-card glass-strong fade-up"
      aria-label={label}
      role="dialog"
      aria-modal="true"
      onKeyDown={onKeyDown}
    >
      {children}
    </section>
  );
}

export function SignInScreen({ onBack }: SignInScreenProps) {
  const { t, lang } = useI18n();
  const backend = getBackend();
  return (
    // The language tag picks the face that draws this language's characters.
    <div className="signin-screen app-bg" lang={langTag(lang)}>
      <SignInCard onBack={onBack} label={t('login.title')}>
        <BrandRow />
        {backend.configured ? (
          <SignInForm auth={backend} onBack={onBack} />
        ) : (
          <div className="signin-form">
            <h1 className="signin-heading">{t('login.title')}</h1>
            <NoServerNotice />
            {onBack ? (
              <button type="button" className="signin-link signin-back text-xs" onClick={onBack}>
                {t('login.backLocal')}
              </button>
            ) : null}
          </div>
        )}
      </SignInCard>
    </div>
  );
}
