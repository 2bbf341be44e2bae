import { useEffect, useId, useRef, type KeyboardEvent } from 'react';
import { menuKeyTarget } from '../graph/menuKeys';
import { ChevronGlyph } from './glyphs';
import { LANGS, langTag, loadKoreanFaces, loadRegionalFaces, useI18n } from './i18n';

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

/** The controls of the open menu, top to bottom: the language selector and the action. */
function menuControls(menu: HTMLElement | null): HTMLElement[] {
  return menu ? [...menu.querySelectorAll<HTMLElement>('select, [role="menuitem"]')] : [];
}

/**
 * The account block at the foot of the sidebar: a menu button whose menu opens upwards over it.
 * The menu follows the button in page order; the arrow keys move between its controls, Escape
 * closes it and gives focus back to the button, and it closes when focus leaves the block.
 */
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
  const buttonRef = useRef<HTMLButtonElement>(null);
  const menuRef = useRef<HTMLDivElement>(null);
  // Which control takes focus when the menu opens: the first, or the last after Arrow Up.
  const focusOnOpen = useRef<'first' | 'last'>('first');
  const menuId = useId();
  const shownEmail = localMode ? '' : email;

  // The language picker names each language in its own faces.
  useEffect(() => {
    if (!menuOpen) return;
    void loadRegionalFaces();
    void loadKoreanFaces();
  }, [menuOpen]);

  useEffect(() => {
    if (!menuOpen) return;
    const controls = menuControls(menuRef.current);
    (focusOnOpen.current === 'last' ? controls[controls.length - 1] : controls[0])?.focus();
    focusOnOpen.current = 'first';
    const onPress = (event: MouseEvent) => {
      if (!blockRef.current?.contains(event.target as Node)) onCloseMenu();
    };
    window.addEventListener('mousedown', onPress);
    return () => window.removeEventListener('mousedown', onPress);
  }, [menuOpen, onCloseMenu]);

  const closeToButton = () => {
    onCloseMenu();
    buttonRef.current?.focus();
  };

  const onButtonKey = (e: KeyboardEvent<HTMLButtonElement>) => {
    if (e.key !== 'ArrowDown' && e.key !== 'ArrowUp') return;
    e.preventDefault();
    focusOnOpen.current = e.key === 'ArrowUp' ? 'last' : 'first';
    if (!menuOpen) onToggleMenu();
    else {
      const controls = menuControls(menuRef.current);
      (e.key === 'ArrowUp' ? controls[controls.length - 1] : controls[0])?.focus();
    }
  };

  const onMenuKey = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.key === 'Escape') {
      e.stopPropagation();
      closeToButton();
      return;
    }
    // The selector keeps its own arrow keys (they change the language); the others move.
    if (e.target instanceof HTMLSelectElement) return;
    const controls = menuControls(menuRef.current);
    const at = controls.indexOf(e.target as HTMLElement);
    const next = menuKeyTarget(e.key, at, controls.length);
    if (next < 0) return;
    e.preventDefault();
    controls[next]!.focus();
  };

  return (
    <div
      className="user-block"
      ref={blockRef}
      onBlur={(e) => {
        if (menuOpen && !blockRef.current?.contains(e.relatedTarget as Node | null)) onCloseMenu();
      }}
      onKeyDown={(e) => {
        if (e.key === 'Escape' && menuOpen) {
          e.stopPropagation();
          closeToButton();
        }
      }}
    >
      <button
        ref={buttonRef}
        type="button"
        className="user-button"
        aria-haspopup="menu"
        aria-expanded={menuOpen}
        aria-controls={menuOpen ? menuId : undefined}
        onClick={onToggleMenu}
        onKeyDown={onButtonKey}
      >
        <span className="user-avatar" aria-hidden="true">
          {avatarLetter(shownEmail)}
        </span>
        <UserLines localMode={localMode} email={shownEmail} />
        <span className={`user-chevron${menuOpen ? ' is-open' : ''}`}>
          <ChevronGlyph />
        </span>
      </button>
      {menuOpen ? (
        <div className="user-menu glass-strong fade-up" ref={menuRef} onKeyDown={onMenuKey}>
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
          <div role="menu" id={menuId} aria-label={localMode ? t('shell.localmode') : shownEmail}>
            {localMode ? (
              <button
                type="button"
                role="menuitem"
                className="user-menu-action"
                onClick={() => {
                  // The sign-in window gives focus back to the button when it closes.
                  closeToButton();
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
                  closeToButton();
                  onSignOut();
                }}
              >
                {t('shell.signout')}
              </button>
            )}
          </div>
        </div>
      ) : null}
    </div>
  );
}
