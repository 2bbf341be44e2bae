// The components that the shell mounts, with the props it hands them, in one place so the
// shell's tests can swap them for stand-ins together.
import type { Category, CategoryPatch, CatColor, Contact, ContactPatch, ReminderSetting } from '../data/records';
import type { NoticeControls } from '../insights/DueCard';
import type { DueEntry } from '../insights/due';
import type { ContactDraft } from './handlers';

export { StarMap } from '../graph/StarMap';
export { ContactsTable } from '../contacts/ContactsTable';
export { InsightsView } from '../insights/InsightsView';
export { ContactDetailPanel } from '../contacts/ContactDetailPanel';
export { CategoryManager } from '../contacts/CategoryManager';
export { NewContactForm } from '../contacts/NewContactForm';
export { CommandPalette, type CommandPaletteProps, type PaletteCommand } from './palette';
export { SignInScreen, type SignInScreenProps } from './signin';
export { SyncSettingsPanel, type SyncSettingsPanelProps } from './sync';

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
