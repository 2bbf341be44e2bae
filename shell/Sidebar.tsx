import type { ReactNode } from 'react';
import type { SyncMode } from '../data/records';
import { ChartGlyph, GearGlyph, GraphGlyph, PeopleGlyph, PlusGlyph, RefreshGlyph, SearchGlyph } from './glyphs';
import { langTag, useI18n } from './i18n';
import type { ShellView } from './useShortcuts';
import { UserBlock } from './UserMenu';
import './Sidebar.css';

const navItems: { view: ShellView; key: string; glyph: ReactNode }[] = [
  { view: 'graph', key: 'nav.graph', glyph: <GraphGlyph /> },
  { view: 'contacts', key: 'nav.contacts', glyph: <PeopleGlyph /> },
  { view: 'insights', key: 'nav.insights', glyph: <ChartGlyph /> },
];

export interface SidebarProps {
  view: ShellView;
  onView(view: ShellView): void;
  /** Contacts whose reminder has come due; counted beside the insights view, where they are listed. */
  dueCount?: number;
  syncing: boolean;
  showSyncSettings: boolean;
  syncMode: SyncMode;
  localMode: boolean;
  email: string;
  userMenuOpen: boolean;
  onNewContact(): void;
  onSearch(): void;
  onRefresh(): void;
  onManageCategories(): void;
  onSyncSettings(): void;
  onToggleUserMenu(): void;
  onCloseUserMenu(): void;
  onSignIn(): void;
  onSignOut(): void;
}

export function Sidebar(props: SidebarProps) {
  const { t, lang } = useI18n();
  const { view, syncing, syncMode } = props;
  return (
    <nav className="sidebar glass" lang={langTag(lang)}>
      <div className="sidebar-brand" data-drag-region="">
        <div className="brand-tile" aria-hidden="true">
          T
        </div>
        <div>
          <div className="brand-name">Tenvra</div>
          <div className="brand-tagline">{t('brand.tagline')}</div>
        </div>
      </div>

      <div className="sidebar-nav">
        {navItems.map((item) => (
          <button
            key={item.view}
            type="button"
            className={`nav-button${view === item.view ? ' is-active' : ''}`}
            aria-current={view === item.view ? 'page' : undefined}
            onClick={() => props.onView(item.view)}
          >
            {item.glyph}
            <span className="grow">{t(item.key)}</span>
            {item.view === 'insights' && props.dueCount ? (
              <span className="nav-due" title={t('nav.due', { n: props.dueCount })}>
                <span aria-hidden="true">{props.dueCount}</span>
                <span className="nav-due-text">{t('nav.due', { n: props.dueCount })}</span>
              </span>
            ) : null}
          </button>
        ))}
      </div>

      <div className="sidebar-actions">
        <button type="button" className="btn-gold sidebar-new" onClick={props.onNewContact}>
          <PlusGlyph />
          <span>{t('shell.newcontact')}</span>
        </button>
        <button type="button" className="sidebar-search" onClick={props.onSearch}>
          <SearchGlyph />
          <span className="grow">{t('shell.search')}</span>
          <kbd className="key-hint">⌘K</kbd>
        </button>
        <button type="button" className="sidebar-item" disabled={syncing} onClick={props.onRefresh}>
          <span className={syncing ? 'glyph-box spin' : 'glyph-box'}>
            <RefreshGlyph />
          </span>
          <span>{syncing ? t('shell.refreshing') : t('shell.refresh')}</span>
        </button>
        <button type="button" className="sidebar-item" onClick={props.onManageCategories}>
          <span className="glyph-box">
            <GearGlyph />
          </span>
          <span>{t('shell.managecats')}</span>
        </button>
        {props.showSyncSettings ? (
          <button type="button" className="sidebar-item is-sync" onClick={props.onSyncSettings}>
            <span className="glyph-box" aria-hidden="true">
              {syncMode === 'local' ? '🔒' : '☁️'}
            </span>
            {/* The mode goes under the label: side by side they do not fit in most languages. */}
            <span className="sidebar-lines grow">
              <span>{t('shell.syncsettings')}</span>
              <span className="sidebar-mode">{syncMode === 'local' ? t('sync.mode.local') : t('sync.mode.cloud')}</span>
            </span>
          </button>
        ) : null}
      </div>

      <UserBlock
        localMode={props.localMode}
        email={props.email}
        menuOpen={props.userMenuOpen}
        onToggleMenu={props.onToggleUserMenu}
        onCloseMenu={props.onCloseUserMenu}
        onSignIn={props.onSignIn}
        onSignOut={props.onSignOut}
      />
    </nav>
  );
}
