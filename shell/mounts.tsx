// The components that the shell mounts, with the props it hands them, in one place so the
// shell's tests can swap them for stand-ins together. The table and insights views are not in
// the first script: they load on first use, or ahead of it once the map is up. The detail panel,
// the palette and the shell's dialogs stay in it: each reads, as it first renders, the element to
// give focus back to, and a menu that closes while a script loads leaves that to chance. (The
// import, export and duplicates dialogs load on first use: their button keeps focus meanwhile.)
import type { Category, CategoryPatch, CatColor, Contact, ContactPatch, ReminderSetting } from '../data/records';
import type { NoticeControls } from '../insights/DueCard';
import type { DueEntry } from '../insights/due';
import { deferredView } from './deferred';
import type { ContactDraft } from './handlers';

export { StarMap } from '../graph/StarMap';
export { ContactDetailPanel } from '../contacts/ContactDetailPanel';
export { CategoryManager } from '../contacts/CategoryManager';
export { NewContactForm } from '../contacts/NewContactForm';
export { CommandPalette, type CommandPaletteProps, type PaletteCommand } from './palette';
export { SignInScreen, type SignInScreenProps } from './signin';
export { SyncSettingsPanel, type SyncSettingsPanelProps } from './sync';

export const ContactsTable = deferredView<ContactsTableProps>(() =>
  import('../contacts/ContactsTable').then((m) => m.ContactsTable),
);
export const InsightsView = deferredView<InsightsViewProps>(() =>
  import('../insights/InsightsView').then((m) => m.InsightsView),
);
/** Loads every view the first one leaves out, so none waits for its script when opened. */
export function preloadViews(): Promise<unknown> {
  return Promise.allSettled([ContactsTable.preload(), InsightsView.preload()]);
}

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
  onImport?(): void;
  onExport?(scope: { ticked: string[]; visible: string[] }): void;
  onDuplicates?(): void;
}

export interface InsightsViewProps {
  contacts: Contact[];
  onSelect: Select;
  onLog(contactId: string): void | Promise<void>;
  due?: readonly DueEntry<Contact>[];
  notice?: NoticeControls;
  onNotice?(settings: NoticeControls): void;
  focusDue?: number;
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

export interface NewContactFormProps {
  onClose(): void;
  onCreate(draft: ContactDraft): void | Promise<void>;
}
