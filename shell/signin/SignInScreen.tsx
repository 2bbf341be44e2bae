// The sign-in card: sign in, create an account or reset a forgotten password. Inside the host it
// is an overlay with a way back to local use; outside the host it is the whole page.
import { langTag, useI18n } from '../i18n';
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

export function SignInScreen({ onBack }: SignInScreenProps) {
  const { t, lang } = useI18n();
  const backend = getBackend();
  return (
    // The language tag picks the face that draws this language's characters.
    <div className="signin-screen app-bg" lang={langTag(lang)}>
      {/* Over the shell it is a modal layer; outside the host it is the page itself. */}
      <section
        className="signin-card glass-strong fade-up"
        aria-label={t('login.title')}
        role={onBack ? 'dialog' : 'main'}
        aria-modal={onBack ? true : undefined}
      >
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
      </section>
    </div>
  );
}
