// Simple stand-ins for the mounted views, so the shell's tests can see what the
// shell hands them and press their buttons without a canvas or the real dialogs.
import type { KeyboardEvent } from 'react';
import { flushSync } from 'react-dom';
import type {
  CategoryManagerProps,
  CommandPaletteProps,
  ContactDetailPanelProps,
  ContactsTableProps,
  InsightsViewProps,
  NewContactFormProps,
  SignInScreenProps,
  StarMapProps,
} from '../mounts';

export type { PaletteCommand } from '../mounts';

/** The real views load their scripts ahead of use; the stand-ins have none. */
export const preloadViews = () => Promise.resolve();
// The real panel: it needs nothing the test DOM lacks, and the shell's sync tests drive it.
export { SyncSettingsPanel } from '../sync';

export function StarMap({ contacts, onSelect }: StarMapProps) {
  if (contacts.some((c) => c.name === 'crash')) throw new Error('map failed');
  return (
    <div data-testid="star-map">
      {contacts.map((c) => (
        <button key={c.id} type="button" onClick={() => onSelect(c)}>{`select ${c.name}`}</button>
      ))}
    </div>
  );
}

export const ContactsTable = (_: ContactsTableProps) => <div data-testid="contacts-table" />;
export const InsightsView = (_: InsightsViewProps) => <div data-testid="insights-view" />;

export function ContactDetailPanel({ contact, onLog }: ContactDetailPanelProps) {
  if (!contact) return null;
  return (
    <div data-testid="detail-panel">
      {`${contact.name} ×${contact.interaction_count}`}
      <button type="button" onClick={() => onLog?.(contact.id)}>
        log
      </button>
    </div>
  );
}

export const CategoryManager = (_: CategoryManagerProps) => <div data-testid="category-manager" />;
export const NewContactForm = (_: NewContactFormProps) => <div data-testid="new-contact-form" />;

export function SignInScreen({ onBack }: SignInScreenProps) {
  return <div data-testid="sign-in" data-has-back={onBack ? 'yes' : 'no'} />;
}

export function CommandPalette({ open, commands, onClose }: CommandPaletteProps) {
  if (!open) return null;
  // Closes within its own key handler, as a browser may re-render before the key reaches the window.
  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => e.key === 'Escape' && flushSync(onClose);
  return (
    <div data-testid="palette">
      {commands.map((c) => c.label).join('|')}
      <input aria-label="palette query" onKeyDown={onKeyDown} />
    </div>
  );
}
