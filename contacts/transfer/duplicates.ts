// Likely duplicates: the same normalised phone, the same e-mail, or the same name at the
// same company (Chinese names compared without blanks, full-width forms folded).
import type { Contact } from '../../data/records';
import { companyKey, emailKey, nameKey, phoneKey } from './normalise';

export type DuplicateReason = 'phone' | 'email' | 'name';

export const reasonTexts: Record<DuplicateReason, string> = {
  phone: '电话相同',
  email: '邮箱相同',
  name: '姓名和公司相同',
};

export interface Identity {
  name?: string | null;
  company?: string | null;
  phone?: string | null;
  email?: string | null;
}

export function identityKeys(c: Identity): { reason: DuplicateReason; key: string }[] {
  const keys: { reason: DuplicateReason; key: string }[] = [];
  const phone = phoneKey(c.phone);
  if (phone) keys.push({ reason: 'phone', key: `p:${phone}` });
  const email = emailKey(c.email);
  if (email) keys.push({ reason: 'email', key: `e:${email}` });
  const name = nameKey(c.name);
  if (name) keys.push({ reason: 'name', key: `n:${name}|${companyKey(c.company)}` });
  return keys;
}

/** The first holder of each key; later holders are found as its duplicates. */
export class IdentityIndex<T> {
  private readonly holders = new Map<string, T>();

  add(item: T, identity: Identity): void {
    for (const { key } of identityKeys(identity)) if (!this.holders.has(key)) this.holders.set(key, item);
  }

  find(identity: Identity): { item: T; reason: DuplicateReason } | null {
    for (const { reason, key } of identityKeys(identity)) {
      const item = this.holders.get(key);
      if (item !== undefined) return { item, reason };
    }
    return null;
  }
}

export interface DuplicatePair {
  a: Contact;
  b: Contact;
  reasons: DuplicateReason[];
}

// The contact that has been there longer comes first: a merge keeps it.
function ordered(x: Contact, y: Contact): DuplicatePair {
  const older = y.created_at && x.created_at && y.created_at < x.created_at;
  return older ? { a: y, b: x, reasons: [] } : { a: x, b: y, reasons: [] };
}

// Records are replaced, never changed in place, so a record's keys hold for as long as it lives;
// the contacts view counts pairs after every edit, and normalising 50 000 records each time froze it.
const keysOfRecord = new WeakMap<Contact, { reason: DuplicateReason; key: string }[]>();

function recordKeys(c: Contact): { reason: DuplicateReason; key: string }[] {
  let keys = keysOfRecord.get(c);
  if (!keys) {
    keys = identityKeys(c);
    keysOfRecord.set(c, keys);
  }
  return keys;
}

/** Pairs of contacts that look like the same person, each pair once, the older contact first. */
export function findDuplicatePairs(contacts: readonly Contact[]): DuplicatePair[] {
  const firstByKey = new Map<string, Contact>();
  const pairs = new Map<string, DuplicatePair>();
  for (const c of contacts) {
    for (const { reason, key } of recordKeys(c)) {
      const first = firstByKey.get(key);
      if (!first) {
        firstByKey.set(key, c);
        continue;
      }
      if (first.id === c.id) continue;
      const id = `${first.id}|${c.id}`;
      const pair = pairs.get(id) ?? ordered(first, c);
      if (!pair.reasons.includes(reason)) pair.reasons.push(reason);
      pairs.set(id, pair);
    }
  }
  return [...pairs.values()];
}

/** Counts the pairs `findDuplicatePairs` would list, one record at a time, without building them. */
export class DuplicatePairCounter {
  private readonly firstByKey = new Map<string, Contact>();
  count = 0;

  add(c: Contact): void {
    // A record pairs once with each earlier holder of one of its keys, however many keys they share.
    const partners: Contact[] = [];
    for (const { key } of recordKeys(c)) {
      const first = this.firstByKey.get(key);
      if (!first) this.firstByKey.set(key, c);
      else if (first.id !== c.id && !partners.includes(first)) partners.push(first);
    }
    this.count += partners.length;
  }
}
