// The components that the shell mounts, with the props it hands them, in one place so the
// shell's tests can swap them for stand-ins together. Only the star map, the first view, is in
// the first script; the others load on first use, or ahead of it once the map is up.
import type { Category, CategoryPatch, CatColor, Contact, ContactPatch, ReminderSetting } from '../data/records';
import type { NoticeControls } from '../insights/DueCard';
import type { DueEntry } from '../insights/due';
import { deferredView } from './deferred';
import type { ContactDraft } from './handlers';
import type { CommandPaletteProps } from './palette';
import type { SignInScreenProps } from './signin';
import type { SyncSettingsPanelProps } from './sync';

export { StarMap } from '../graph/StarMap';
export type { CommandPaletteProps, PaletteCommand } from './palette';
export type { SignInScreenProps } from './signin';
export type { SyncSettingsPanelProps } from './sync';

export const ContactsTable = deferredView<ContactsTableProps>(() =>
  import('../contacts/ContactsTable').then((m) => m.ContactsTable),
);
export const InsightsView = deferredView<InsightsViewProps>(() =>
  import('../insights/InsightsView').then((m) => m.InsightsView),
);
// Rendered all the time, shown once a contact is chosen.
export const ContactDetailPanel = deferredView<ContactDetailPanelProps>(
  () => import('../contacts/ContactDetailPanel').then((m) => m.ContactDetailPanel),
  (props) => Boolean(props.contact),
);
export const CategoryManager = deferredView<CategoryManagerProps>(() =>
  import('../contacts/CategoryManager').then((m) => m.CategoryManager),
);
export const NewContactForm = deferredView<NewContactFormProps>(() =>
  import('../contacts/NewContactForm').then((m) => m.NewContactForm),
);
// Rendered all the time, shown while open.
export const CommandPalette = deferredView<CommandPaletteProps>(
  () => import('./palette').then((m) => m.CommandPalette),
  (props) => props.open,
);
export const SignInScreen = deferredView<SignInScreenProps>(() => import('./signin').then((m) => m.SignInScreen));
export const SyncSettingsPanel = deferredView<SyncSettingsPanelProps>(() =>
  import('./sync').then((m) => m.SyncSettingsPanel),
);

/** Loads every view the first one leaves out, so none waits for its script when opened. */
export function preloadViews(): Promise<unknown> {
  const views = [ContactsTable, ContactDetailPanel, InsightsView, CommandPalette, CategoryManager, NewContactForm];
  return Promise.allSettled(views.map((view) => view.preload()));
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
