import { useMemo, useRef, useState } from 'react';
import type { Category, Contact, ReminderMap } from '../data/records';

/** One piece of shell state: read the current value, or replace it from the current value. */
export interface Cell<T> {
  get(): T;
  update(change: (current: T) => T): void;
}

/** The shell state that the change handlers edit. */
export interface ShellCells {
  contacts: Cell<Contact[]>;
  categories: Cell<Category[]>;
  reminders: Cell<ReminderMap>;
  /** The copy of the contact shown in the detail panel. */
  selected: Cell<Contact | null>;
}

/**
 * State whose latest value is readable at once: the change handlers read and
 * update it between renders, before React has applied earlier updates.
 */
function useCell<T>(initial: T): [T, Cell<T>] {
  const [value, setValue] = useState(initial);
  const latest = useRef(value);
  const cell = useMemo<Cell<T>>(
    () => ({
      get: () => latest.current,
      update: (change) => {
        latest.current = change(latest.current);
        setValue(latest.current);
      },
    }),
    [],
  );
  return [value, cell];
}

export interface ShellData {
  contacts: Contact[];
  categories: Category[];
  reminders: ReminderMap;
  selected: Contact | null;
  cells: ShellCells;
}

export function useShellData(): ShellData {
  const [contacts, contactsCell] = useCell<Contact[]>([]);
  const [categories, categoriesCell] = useCell<Category[]>([]);
  const [reminders, remindersCell] = useCell<ReminderMap>({});
  const [selected, selectedCell] = useCell<Contact | null>(null);
  const cells = useMemo(
    () => ({ contacts: contactsCell, categories: categoriesCell, reminders: remindersCell, selected: selectedCell }),
    [contactsCell, categoriesCell, remindersCell, selectedCell],
  );
  return { contacts, categories, reminders, selected, cells };
}
