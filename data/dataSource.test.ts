import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createSqliteInvoke, type SqliteInvoke } from '../test/sqliteBridge';

const globals = globalThis as Record<string, unknown>;
let host: SqliteInvoke;

// A fresh module per test: the reason for a fallback is kept for the whole run.
async function freshModule() {
  vi.resetModules();
  return import('./dataSource');
}

beforeEach(() => {
  host = createSqliteInvoke();
});
afterEach(() => {
  delete globals.__TENVRA__;
  vi.restoreAllMocks();
  host.dispose();
});

describe('chooseDataSource', () => {
  it('opens the local store inside the host', async () => {
    globals.__TENVRA__ = { invoke: host.invoke };
    const { chooseDataSource, isDesktopHost, localInitError } = await freshModule();
    expect(isDesktopHost()).toBe(true);
    const source = await chooseDataSource();
    expect(source.supportsLocalSync).toBe(true);
    expect(localInitError()).toBeNull();
    expect(existsSync(join(host.dir, 'tenvra.db'))).toBe(true);
    await source.createContact('dev-1', { id: 'a', name: 'A' });
    expect((await source.load('dev-1')).contacts.map((c) => c.name)).toEqual(['A']);
  });

  it('falls back when the local store cannot start, keeping the bridge text as the reason', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    globals.__TENVRA__ = { invoke: () => Promise.reject('unable to open database file') };
    const { chooseDataSource, localInitError } = await freshModule();
    const source = await chooseDataSource();
    expect(source.supportsLocalSync).toBeUndefined();
    expect(localInitError()).toBe('unable to open database file');
    expect(error).toHaveBeenCalledWith('[dataSource] 本地模式初始化失败，回退到云端：', expect.any(Error));
  });

  it('names the file it could not open, without changing it', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { writeFileSync, readFileSync } = await import('node:fs');
    const file = join(host.dir, 'tenvra.db');
    const junk = 'this is no database, just some text long enough for a header';
    writeFileSync(file, junk);
    globals.__TENVRA__ = { invoke: host.invoke };
    const { chooseDataSource, localOpenFailure } = await freshModule();
    expect((await chooseDataSource()).supportsLocalSync).toBeUndefined();
    expect(localOpenFailure()).toEqual({ reason: expect.stringContaining('file is not a database'), file });
    expect(readFileSync(file, 'utf8')).toBe(junk);
  });

  it.each([
    ['no marker', undefined],
    ['a marker without an invoke function', { invoke: 'nope' }],
  ])('uses the fallback outside the host (%s) without touching the bridge', async (_case, marker) => {
    if (marker) globals.__TENVRA__ = marker;
    const { chooseDataSource, isDesktopHost, localInitError } = await freshModule();
    expect(isDesktopHost()).toBe(false);
    expect((await chooseDataSource()).supportsLocalSync).toBeUndefined();
    expect(localInitError()).toBeNull();
    expect(host.calls).toEqual([]);
  });
});

describe('the fallback data source', () => {
  it('shows an empty network and refuses every write with a clear text', async () => {
    const { createUnavailableSource, unavailableWriteMessage } = await import('./unavailableSource');
    const source = createUnavailableSource();
    expect(await source.load('u')).toEqual({ contacts: [], categories: [], reminders: {} });
    const writes = [
      source.createContact('u', { id: 'a', name: 'A' }),
      source.updateContact('u', 'a', { name: 'B' }),
      source.bulkAssignCategory('u', ['a'], null),
      source.createCategory('u', { id: 'k', name: 'K', color: '#000000', sort: 1 }),
      source.updateCategory('u', 'k', { name: 'L' }),
      source.deleteCategory('u', 'k'),
      source.setReminder('u', 'a', { frequency_days: 30, enabled: 1 }),
    ];
    for (const write of writes) await expect(write).rejects.toThrow(unavailableWriteMessage);
    expect(unavailableWriteMessage).toBe('云端数据源尚未接入，本次修改未保存');
    const stop = source.subscribe('u', () => {});
    expect(() => stop()).not.toThrow();
  });
});
