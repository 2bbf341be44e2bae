import { useMemo, useRef, useState } from 'react';
import type { Category, Contact, ReminderMap } from '../data/records';
import type { Cell, ShellCells } from './handlers';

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
