import Database from 'better-sqlite3';
import { describe, expect, it } from 'vitest';
import { e2eeFields, sealRow } from './e2ee';
import { localSchema } from './localSchema';
import { syncedTables, syncOrder, tableColumns } from './tables';

type Spec = { sealed?: number; public?: boolean; merge?: number };

describe('the synchronised tables', () => {
  it.each(syncOrder)('%s: named as listed; every column travels sealed or is declared public, never both', (table) => {
    expect(syncedTables[table].name).toBe(table);
    const columns = Object.entries(syncedTables[table].columns) as [string, Spec][];
    const undeclared = columns.filter(([, c]) => (c.sealed === undefined) === (c.public === undefined));
    expect(undeclared.map(([name]) => name)).toEqual([]);
    // Places in the sealed object and in the merge view run 1, 2, 3… without gaps or twins.
    for (const place of ['sealed', 'merge'] as const) {
      const places = columns.flatMap(([, c]) => (c[place] === undefined ? [] : [c[place]]));
      expect([...places].sort((a, b) => a - b)).toEqual(places.map((_, i) => i + 1));
    }
  });

  it('describe every column of the local tables, and no other', () => {
    const db = new Database(':memory:');
    db.exec(localSchema);
    for (const table of syncOrder) {
      const stored = (db.pragma(`table_info(${table})`) as { name: string }[])
        .map((c) => c.name)
        .filter((name) => name !== 'synced');
      expect([...tableColumns[table]].sort(), table).toEqual(stored.sort());
    }
    db.close();
  });

  it('send nothing of a sealed field in the clear', async () => {
    const key = await crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
    for (const table of syncOrder) {
      const row = Object.fromEntries(tableColumns[table].map((c) => [c, `value of ${c}`]));
      const sent = e2eeFields[table].length ? await sealRow(key, table, row) : row;
      const clear = Object.keys(sent).filter((c) => typeof sent[c] === 'string' && String(sent[c]).startsWith('value'));
      const declaredPublic = Object.entries(syncedTables[table].columns as Record<string, Spec>)
        .filter(([, c]) => c.public)
        .map(([name]) => name);
      expect(clear, table).toEqual(declaredPublic);
    }
  });
});
