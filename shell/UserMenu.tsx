import { useEffect, useRef } from 'react';
import { ChevronGlyph } from './glyphs';
import { LANGS, langTag, useI18n } from './i18n';

interface UserBlockProps {
  localMode: boolean;
  email: string;
  menuOpen: boolean;
  onToggleMenu(): void;
  onCloseMenu(): void;
  onSignIn(): void;
  onSignOut(): void;
}

export function avatarLetter(email: string): string {
  return email ? email.charAt(0).toUpperCase() : 'U';
}

function UserLines({ localMode, email }: { localMode: boolean; email: string }) {
  const { t } = useI18n();
  return (
    <div className="user-lines">
      <div className="user-line-main">{localMode ? t('shell.localmode') : email}</div>
      <div className="user-line-sub">{localMode ? t('sync.mode.local') : t('shell.signedin')}</div>
    </div>
  );
}

/** The account block at the foot of the sidebar, with its menu opening upwards. */
export function UserBlock({
  localMode,
  email,
  menuOpen,
  onToggleMenu,
  onCloseMenu,
  onSignIn,
  onSignOut,
}: UserBlockProps) {
  const { t, lang, setLang } = useI18n();
  const blockRef = useRef<HTMLDivElement>(null);
  const shownEmail = localMode ? '' : email;

  useEffect(() => {
    if (!menuOpen) return;
    const onPress = (event: MouseEvent) => {
      if (!blockRef.current?.contains(event.target as Node)) onCloseMenu();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onCloseMenu();
    };
    window.addEventListener('mousedown', onPress);
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('mousedown', onPress);
      window.removeEventListener('keydown', onKey);
    };
  }, [menuOpen, onCloseMenu]);

  return (
    <div className="user-block" ref={blockRef}>
      {menuOpen ? (
        <div className="user-menu glass-strong fade-up" role="menu">
          <UserLines localMode={localMode} email={shownEmail} />
          <div className="user-menu-divider" />
          <label className="user-menu-heading" htmlFor="shell-lang">
            {t('lang.label')}
          </label>
          <select id="shell-lang" className="user-menu-lang" value={lang} onChange={(e) => setLang(e.target.value)}>
            {LANGS.map((l) => (
              <option key={l.id} value={l.id} lang={langTag(l.id)}>
                {l.label}
              </option>
            ))}
          </select>
          <div className="user-menu-divider" />
          {localMode ? (
            <button
              type="button"
              role="menuitem"
              className="user-menu-action"
              onClick={() => {
                onCloseMenu();
                onSignIn();
              }}
            >
              {t('shell.signin')}
            </button>
          ) : (
            <button
              type="button"
              role="menuitem"
              className="user-menu-action is-signout"
              onClick={() => {
                onCloseMenu();
                onSignOut();
              }}
            >
              {t('shell.signout')}
            </button>
          )}
        </div>
      ) : null}
      <button type="button" className="user-button" aria-expanded={menuOpen} onClick={onToggleMenu}>
        <span className="user-avatar" aria-hidden="true">
          {avatarLetter(shownEmail)}
        </span>
        <UserLines localMode={localMode} email={shownEmail} />
        <span className={`user-chevron${menuOpen ? ' is-open' : ''}`}>
          <ChevronGlyph />
        </span>
      </button>
    </div>
  );
}
