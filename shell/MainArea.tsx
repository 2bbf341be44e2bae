import type { Category, CatColor, Contact } from '../data/records';
import type { InsightsViewProps } from './mounts';
import type { ChangeHandlers } from './handlers';
import { langTag, useI18n } from './i18n';
import { ContactsTable, InsightsView, StarMap } from './mounts';
import { OpenFailure } from './OpenFailure';
import type { LocalOpenFailure } from './services';
import type { TransferActions } from './TransferLayer';
import type { ShellView } from './useShortcuts';

interface MainAreaProps {
  loading: boolean;
  syncing: boolean;
  view: ShellView;
  contacts: Contact[];
  categories: Category[];
  catColor: CatColor;
  handlers: ChangeHandlers;
  onSelect(contact: Contact): void;
  onNewContact(): void;
  onRefresh(): void;
  openFailure: LocalOpenFailure | null;
  onRetryOpen(): void;
  transfer?: TransferActions;
  /** What the insights view shows of the reminders. */
  reminders?: Pick<InsightsViewProps, 'due' | 'notice' | 'onNotice' | 'focusDue'>;
}

export function MainArea({
  loading,
  syncing,
  view,
  contacts,
  categories,
  catColor,
  handlers,
  onSelect,
  onNewContact,
  onRefresh,
  openFailure,
  onRetryOpen,
  transfer,
  reminders,
}: MainAreaProps) {
  const { t, lang } = useI18n();

  if (loading) {
    return (
      <div className="main-center" lang={langTag(lang)}>
        <div className="spinner" />
        <div className="main-loading-text">{t('shell.loading')}</div>
      </div>
    );
  }

  if (openFailure) return <OpenFailure failure={openFailure} onRetry={onRetryOpen} />;

  if (contacts.length === 0) {
    return (
      <div className="main-center empty-state fade-up" lang={langTag(lang)}>
        <div className="empty-tile" aria-hidden="true">
          ✦
        </div>
        <h1 className="empty-title">{t('empty.title')}</h1>
        <p className="empty-desc">{t('empty.desc')}</p>
        <div className="empty-actions">
          <button type="button" className="btn-gold empty-button" onClick={onNewContact}>
            {t('empty.new')}
          </button>
          <button type="button" className="empty-button is-outline" disabled={syncing} onClick={onRefresh}>
            {syncing ? t('shell.refreshing') : t('empty.refresh')}
          </button>
          {transfer ? (
            <button type="button" className="empty-button is-outline" onClick={transfer.chooseImportFile}>
              {t('empty.import')}
            </button>
          ) : null}
        </div>
      </div>
    );
  }

  if (view === 'contacts') {
    return (
      <div className="main-view">
        <ContactsTable
          contacts={contacts}
          categories={categories}
          catColor={catColor}
          onSelect={onSelect}
          onAssign={handlers.assignCategory}
          onAssignBulk={handlers.assignCategoryBulk}
          onCreate={handlers.createCategory}
          onImport={transfer?.chooseImportFile}
          onExport={transfer?.openExport}
          onDuplicates={transfer?.openDuplicates}
        />
      </div>
    );
  }
  if (view === 'insights') {
    return (
      <div className="main-view">
        <InsightsView contacts={contacts} onSelect={onSelect} onLog={handlers.logContact} {...reminders} />
      </div>
    );
  }
  return (
    <div className="main-view">
      <StarMap contacts={contacts} catColor={catColor} categories={categories} onSelect={onSelect} />
    </div>
  );
}
