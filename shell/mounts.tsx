// The components that the shell mounts, with the props it hands them. A view that
// has not landed yet is a neutral stand-in here; swapping in the real component
// means changing only its line in this file.
import type {
  Category, CategoryPatch, CatColor, Contact, ContactPatch, E2EEState, ReminderSetting, SyncMode,
} from '../data/records';
import type { ReactNode } from 'react';
import { noBackendMessage } from '../data/backend';
import type { ContactDraft } from './handlers';
import { langTag, useI18n } from './i18n';

export { StarMap } from '../graph/StarMap';
export { ContactsTable } from '../contacts/ContactsTable';
export { InsightsView } from '../insights/InsightsView';
export { ContactDetailPanel } from '../contacts/ContactDetailPanel';
export { CategoryManager } from '../contacts/CategoryManager';
export { NewContactForm } from '../contacts/NewContactForm';
export { CommandPalette, type CommandPaletteProps, type PaletteCommand } from './palette';

type Select = (contact: Contact) => void;
type Assign = (contactId: string, categoryId: string | null) => void | Promise<void>;
type CreateCategory = (name: string, color: string) => Promise<Category | null>;

export interface StarMapProps {
  contacts: Contact[];
  catColor: CatColor;
  categories: Category[];
  onSelect: Select;
}

export interface ContactsTableProps {
  contacts: Contact[];
  categories: Category[];
  catColor: CatColor;
  onSelect: Select;
  onAssign: Assign;
  onAssignBulk(contactIds: string[], categoryId: string | null): void | Promise<void>;
  onCreate: CreateCategory;
}

export interface InsightsViewProps {
  contacts: Contact[];
  onSelect: Select;
  onLog(contactId: string): void | Promise<void>;
}

export interface ContactDetailPanelProps {
  contact: Contact | null;
  onClose(): void;
  catColor: CatColor;
  categories: Category[];
  onAssign: Assign;
  onCreate: CreateCategory;
  onLog?(contactId: string): void | Promise<void>;
  onUpdate(contactId: string, fields: ContactPatch): void | Promise<void>;
  reminder: ReminderSetting | null;
  onReminder(contactId: string, setting: ReminderSetting): void | Promise<void>;
}

export interface CategoryManagerProps {
  categories: Category[];
  counts: Readonly<Record<string, number>>;
  onClose(): void;
  onUpdate(categoryId: string, fields: CategoryPatch): void | Promise<void>;
  onDelete(categoryId: string): void | Promise<void>;
  onCreate: CreateCategory;
}

export interface SyncSettingsPanelProps {
  mode: SyncMode;
  pending: number;
  syncing: boolean;
  e2ee: E2EEState;
  busy: boolean;
  onSetMode(mode: SyncMode): void | Promise<void>;
  onSyncNow(): void | Promise<void>;
  onEnableE2EE(passphrase: string): void | Promise<void>;
  onUnlockE2EE(passphrase: string): void | Promise<void>;
  onDisableE2EE(): void | Promise<void>;
  onClose(): void;
}

export interface NewContactFormProps {
  onClose(): void;
  onCreate(draft: ContactDraft): void | Promise<void>;
}

export interface SignInScreenProps {
  onBack?: () => void;
}

function Dialog({ name, onClose, children }: { name: string; onClose(): void; children?: ReactNode }) {
  return (
    <div className="modal-backdrop mount-dialog" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div className="glass-strong mount-card" role="dialog" aria-label={name}>
        <strong>{name}</strong>
        {children}
        <button type="button" onClick={onClose} aria-label="关闭">✕</button>
      </div>
    </div>
  );
}

export function SyncSettingsPanel({ mode, pending, onClose }: SyncSettingsPanelProps) {
  return <Dialog name="SyncSettingsPanel" onClose={onClose}><span>{mode} · {pending}</span></Dialog>;
}

/** Without a configured backend there is nothing to sign in to. */
export function SignInScreen({ onBack }: SignInScreenProps) {
  const { t, lang } = useI18n();
  return (
    <div className="center-screen app-bg mount-signin" lang={langTag(lang)}>
      <div className="glass-strong mount-card" role="dialog" aria-label={t('login.title')}>
        <strong>{t('login.title')}</strong>
        <span>{noBackendMessage}，暂时无法登录。</span>
        {onBack ? <button type="button" className="mount-back" onClick={onBack}>{t('login.backLocal')}</button> : null}
      </div>
    </div>
  );
}
