import { beforeAll, describe, expect, it } from 'vitest';
import {
  deriveE2EEKey,
  e2eeFields,
  e2eeMarker,
  e2eePassKey,
  makeVerifier,
  newSalt,
  openEnvelope,
  openRow,
  openRows,
  sealEnvelope,
  sealRow,
  sealRows,
  verifierMatches,
} from './e2ee';
import { contact } from '../test/fixtures';

const randomKey = () =>
  crypto.subtle.importKey('raw', crypto.getRandomValues(new Uint8Array(32)), 'AES-GCM', false, ['encrypt', 'decrypt']);

let key: CryptoKey;
beforeAll(async () => {
  key = await randomKey();
});

/** A contact row as the store hands it to sealing. */
function sampleContact(i = 1): Record<string, unknown> {
  return {
    ...contact({
      id: `00000000-0000-4000-8000-00000000000${i}`,
      user_id: 'user-1',
      name: `张三 ${i}`,
      role: '产品经理',
      company: '',
      email: 'zs@example.com',
      notes: 'met at "expo"\nfollow up',
      resource_tags: 'AI、投资',
      birthday: '1990-05-17',
      strength: 80,
      category_id: 'cat-1',
      updated_at: '2026-12-01T08:00:00.000Z',
    }),
  };
}

describe('constants', () => {
  it('names the marker and the credential entry', () => {
    expect(e2eeMarker).toMatch(/^[\x20-\x7e]{14}$/);
    expect(e2eeMarker).toBe('tenvra-e2ee-v1');
    expect(e2eePassKey('3f1c-user')).toBe('tenvra_e2ee_pass_3f1c-user');
  });
});

describe('sealRow / openRow', () => {
  it('seals the twelve contact fields in order, sends them null and restores them exactly', async () => {
    const row = sampleContact();
    const sealed = await sealRow(key, 'contacts', row);
    for (const field of e2eeFields.contacts) expect(sealed[field]).toBeNull();
    const plainKept = { ...row } as Record<string, unknown>;
    for (const field of e2eeFields.contacts) delete plainKept[field];
    expect(sealed).toMatchObject(plainKept);
    expect(row.name).toBe('张三 1');

    const inside = (await openEnvelope(key, sealed.enc)) as Record<string, unknown>;
    expect(Object.keys(inside)).toEqual([...e2eeFields.contacts]);
    expect(inside).toMatchObject({
      name: '张三 1',
      company: '',
      industry: null,
      met_at: null,
      resource_tags: 'AI、投资',
    });

    const { enc: _enc, ...opened } = (await openRow(key, 'contacts', sealed))!;
    expect(opened).toEqual(row);
  });

  it('seals only the name of a category', async () => {
    const category = { id: 'c1', user_id: 'u', name: '同学', color: '#5856d6', sort: 1, preset_key: '' };
    const sealed = await sealRow(key, 'rel_categories', category);
    expect(sealed).toMatchObject({ name: null, color: '#5856d6', sort: 1, preset_key: '' });
    expect(await openEnvelope(key, sealed.enc)).toEqual({ name: '同学' });
    expect(await openRow(key, 'rel_categories', sealed)).toMatchObject(category);
  });

  it('fills fields missing from an envelope with null, and keeps text of other JSON types', async () => {
    const enc = await sealEnvelope(key, { name: 'Li', city: 'Beijing', phone: 13800000000, extra: 'ignored' });
    const pulled = { id: 'x', name: null, role: 'stale', strength: 60, enc };
    const opened = await openRow(key, 'contacts', pulled);
    expect(opened).toMatchObject({
      name: 'Li',
      city: 'Beijing',
      phone: '13800000000',
      role: null,
      notes: null,
      strength: 60,
    });
    expect(opened).not.toHaveProperty('extra');
  });

  it('gives null for an envelope that does not open or does not hold an object', async () => {
    const sealed = await sealRow(key, 'contacts', sampleContact());
    const tampered = {
      ...sealed,
      enc: sealed.enc.slice(0, 20) + (sealed.enc[20] === 'A' ? 'B' : 'A') + sealed.enc.slice(21),
    };
    const cases: [string, CryptoKey, Record<string, unknown>][] = [
      ['wrong key', await randomKey(), sealed],
      ['tampered', key, tampered],
      ['a string inside', key, { ...sealed, enc: await sealEnvelope(key, 'name') }],
      ['an array inside', key, { ...sealed, enc: await sealEnvelope(key, ['a']) }],
      ['null inside', key, { ...sealed, enc: await sealEnvelope(key, null) }],
      ['enc not text', key, { ...sealed, enc: 42 }],
    ];
    for (const [label, k, row] of cases) expect(await openRow(k, 'contacts', row), label).toBeNull();
  });

  it('passes a plain row (enc null, empty or absent) through unchanged', async () => {
    const row = sampleContact();
    for (const plain of [{ ...row, enc: null }, { ...row, enc: '' }, row]) {
      expect(await openRow(key, 'contacts', plain)).toEqual(plain);
    }
  });

  it('batches keep order and report each unopenable row as null', async () => {
    const rows = Array.from({ length: 50 }, (_, i) => sampleContact(i));
    const sealed = await sealRows(key, 'contacts', rows);
    expect(new Set(sealed.map((r) => r.enc)).size).toBe(50);
    const foreign = await sealRow(await randomKey(), 'contacts', sampleContact(99));
    const opened = await openRows(key, 'contacts', [...sealed.slice(0, 10), foreign, ...sealed.slice(10)]);
    expect(opened[10]).toBeNull();
    expect(opened.filter((r) => r !== null).map((r) => r!.name)).toEqual(rows.map((r) => r.name));
  });
});

describe('verifier', () => {
  it('matches the key that made it and no other', async () => {
    const salt = newSalt();
    const right = await deriveE2EEKey('correct horse battery', salt);
    const verifier = await makeVerifier(right);
    expect(await openEnvelope(right, verifier)).toBe(e2eeMarker);
    expect(await verifierMatches(await deriveE2EEKey('correct horse battery', salt), verifier)).toBe(true);
    expect(await verifierMatches(await deriveE2EEKey('correct horse battery!', salt), verifier)).toBe(false);
    expect(await verifierMatches(await deriveE2EEKey('correct horse battery', newSalt()), verifier)).toBe(false);
  });

  it('does not match an envelope of another text, nor nothing at all', async () => {
    for (const verifier of [
      await sealEnvelope(key, 'tenvra-e2ee-v2'),
      await sealEnvelope(key, { marker: e2eeMarker }),
      'garbage',
      '',
      null,
      undefined,
    ]) {
      expect(await verifierMatches(key, verifier)).toBe(false);
    }
  });
});
