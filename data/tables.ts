// Every synchronised table described once: its name, its key, and for each column how it
// travels to an encrypted account (sealed inside `enc`, or declared public), its value in a blank
// record, and what the contact tools make of it (a choice when merging, a field read from import
// files, the label people read). The column lists of the store, the sync engine, encryption,
// merging and importing are all taken from here, and the type ties each description to its
// record: a field added to `Contact` without a description here does not compile.
import type { Category, Contact, Reminder } from './records';

/**
 * How a column leaves the machine for an account with encryption: `sealed` gives its place in
 * the sealed object (1 first), `public` declares it safe in the clear (identities, owner,
 * numbers and stamps the server filters and orders on). Every column says one or the other.
 */
type Travel = { readonly sealed: number; readonly public?: never } | { readonly public: true; readonly sealed?: never };

/** What the contact tools may do with a text column. */
interface TextUse {
  /** Its place among the fields on which merging two contacts offers a choice. */
  readonly merge?: number;
  /** Read from import files as text. */
  readonly imported?: true;
}

export type ColumnSpec<V> = Travel &
  (V extends string | null ? TextUse : { readonly merge?: never; readonly imported?: never }) & {
    /** The value in a record made with nothing filled in. */
    readonly blank: V;
    /** Its name for people: merge view, CSV header, column mapping. */
    readonly label?: string;
  };

export interface TableSpec<R> {
  readonly name: string;
  /** The local table's key. */
  readonly key: keyof R & string;
  /**
   * The server's conflict target. Where it adds the owner to the key, the owner is part of
   * the row's identity rather than a value of it: the pull does not fetch it, a new row takes
   * the puller as owner and an existing one keeps its own.
   */
  readonly serverKey: string;
  readonly columns: { readonly [K in keyof R]-?: ColumnSpec<R[K]> };
}

export const contactsTable = {
  name: 'contacts',
  key: 'id',
  serverKey: 'id',
  columns: {
    id: { public: true, blank: '' },
    user_id: { public: true, blank: '' },
    name: { sealed: 1, blank: '', label: '姓名', merge: 1, imported: true },
    role: { sealed: 2, blank: null, label: '职位', merge: 2, imported: true },
    company: { sealed: 3, blank: null, label: '公司', merge: 3, imported: true },
    industry: { sealed: 4, blank: null, label: '行业', merge: 4, imported: true },
    city: { sealed: 5, blank: null, label: '城市', merge: 5, imported: true },
    phone: { sealed: 6, blank: null, label: '电话', merge: 6, imported: true },
    email: { sealed: 7, blank: null, label: '邮箱', merge: 7, imported: true },
    // Merging keeps both notes rather than choosing one.
    notes: { sealed: 8, blank: null, label: '备注', imported: true },
    resource_tags: { sealed: 12, blank: null, label: '标签', merge: 10, imported: true },
    met_at: { sealed: 9, blank: null, label: '认识于', merge: 11, imported: true },
    birthday: { sealed: 10, blank: null, label: '生日', merge: 8, imported: true },
    preferences: { sealed: 11, blank: null, label: '偏好', merge: 9, imported: true },
    strength: { public: true, blank: 50, label: '强度' },
    last_contact_at: { public: true, blank: null, label: '最近联系' },
    interaction_count: { public: true, blank: 0, label: '互动次数' },
    category_id: { public: true, blank: null },
    is_demo: { public: true, blank: 0 },
    created_at: { public: true, blank: null },
    updated_at: { public: true, blank: null },
    deleted_at: { public: true, blank: null },
  },
} as const satisfies TableSpec<Contact>;

export const categoriesTable = {
  name: 'rel_categories',
  key: 'id',
  serverKey: 'id',
  columns: {
    id: { public: true, blank: '' },
    user_id: { public: true, blank: '' },
    name: { sealed: 1, blank: '' },
    color: { public: true, blank: '' },
    sort: { public: true, blank: 0 },
    preset_key: { public: true, blank: '' },
    created_at: { public: true, blank: null },
    updated_at: { public: true, blank: null },
    deleted_at: { public: true, blank: null },
  },
} as const satisfies TableSpec<Category>;

export const remindersTable = {
  name: 'reminders',
  key: 'contact_id',
  serverKey: 'user_id,contact_id',
  columns: {
    user_id: { public: true, blank: '' },
    contact_id: { public: true, blank: '' },
    frequency_days: { public: true, blank: 30 },
    enabled: { public: true, blank: 1 },
    updated_at: { public: true, blank: null },
    deleted_at: { public: true, blank: null },
  },
} as const satisfies TableSpec<Reminder>;

/** The synchronised tables in the order a synchronisation pushes and pulls them. */
export const syncedTables = {
  contacts: contactsTable,
  rel_categories: categoriesTable,
  reminders: remindersTable,
} as const;

export type SyncedTable = keyof typeof syncedTables;

export const syncOrder = Object.keys(syncedTables) as SyncedTable[];

/** One value for each synchronised table. */
export function perTable<V>(make: (table: SyncedTable) => V): Readonly<Record<SyncedTable, V>> {
  return Object.fromEntries(syncOrder.map((table) => [table, make(table)])) as Record<SyncedTable, V>;
}

/** Each synchronised table's columns in stored order. */
export const tableColumns = perTable((table): readonly string[] => Object.keys(syncedTables[table].columns));

/** The keys of `columns` whose description carries `property`. */
export type ColumnsWith<C, P extends string> = {
  [K in keyof C]: C[K] extends { readonly [Q in P]: unknown } ? K : never;
}[keyof C] &
  string;

/** A table's columns in stored order: reads, pushes and pulls list them so. */
export function columnsOf<R>(table: TableSpec<R>): (keyof R & string)[] {
  return Object.keys(table.columns) as (keyof R & string)[];
}

/**
 * The columns whose description carries `property`, in the order of its places (`sealed`,
 * `merge`) or, for a flag, in the table's order.
 */
export function columnsWith<C extends object, P extends 'sealed' | 'merge' | 'imported' | 'public'>(
  columns: C,
  property: P,
): ColumnsWith<C, P>[] {
  const specs = columns as Record<string, Record<string, unknown>>;
  const place = (k: string) => Number(specs[k][property]);
  return (Object.keys(specs) as ColumnsWith<C, P>[])
    .filter((k) => property in specs[k])
    .sort((a, b) => place(a) - place(b));
}

/** The labels of the columns that have one. */
function labelsOf<C extends object>(columns: C): Record<ColumnsWith<C, 'label'>, string> {
  const entries = Object.entries(columns as Record<string, { label?: string }>).filter(
    ([, c]) => c.label !== undefined,
  );
  return Object.fromEntries(entries.map(([k, c]) => [k, c.label])) as Record<ColumnsWith<C, 'label'>, string>;
}

/** What people read for a contact's fields (merge view, CSV header, column mapping). */
export const contactLabels = labelsOf(contactsTable.columns);

/** A record with every column at its blank value. */
export function blankRecord<R>(table: TableSpec<R>): R {
  return Object.fromEntries(columnsOf(table).map((k) => [k, table.columns[k].blank])) as R;
}

/** The columns that travel only inside the envelope, in their order there; none for some tables. */
export function sealedColumns(table: SyncedTable): readonly string[] {
  return columnsWith(syncedTables[table].columns, 'sealed');
}

/** Whether the server's key holds the owner beside the local key (a reminder's): see `serverKey`. */
export function ownerInServerKey(table: SyncedTable): boolean {
  return syncedTables[table].serverKey.split(',').includes('user_id');
}
