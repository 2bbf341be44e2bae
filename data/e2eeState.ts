// The device's end-to-end encryption state for the account signed in: off, on and locked, or on
// and unlocked with the account key in memory. It seals rows for the push and opens them on the
// pull. The account's `e2ee_config` row decides whether the account is encrypted: a device that
// lacks the key of an encrypted account is locked and sends nothing personal, whatever this
// device did before; an account whose configuration is gone is plain again everywhere.
import type { BridgeHandle } from './bridge';
import {
  deriveE2EEKey,
  e2eeFields,
  e2eePassKey,
  makeVerifier,
  newSalt,
  openRow,
  sealRow,
  verifierMatches,
} from './e2ee';
import { now, type E2EEState } from './records';
import type { SecretStore } from './secretStore';
import { ownerMeta, setOwnerMeta } from './syncMeta';
import { forgetSealedCursors, type Opener } from './syncPull';
import type { Sealer } from './syncPush';
import { sealedWith, type Remote } from './syncRemote';
import type { SyncedTable } from './tables';

type Row = Record<string, unknown>;

export const wrongPassphraseOnEnable = '口令不正确（与该账号已设的加密口令不一致）';
export const wrongPassphrase = '口令不正确';
export const accountWithoutEncryption = '该账号尚未启用加密';
export const lockedOnDisable = '请先解锁，再关闭加密';

interface AccountConfig {
  salt: string;
  verifier: string;
}

export class E2EEController {
  /** The owner the state below belongs to; another owner starts from its own stored state. */
  private owner: string | null = null;
  private on = false;
  private key: CryptoKey | null = null;
  private salt = '';
  /**
   * The keys of each owner's previous configurations, after encryption was switched off or
   * re-keyed: rows a device still sealed with one of them meanwhile open with it, and go back
   * up in the account's current form. Kept for the life of the store, never stored.
   */
  private readonly retiredKeys = new Map<string, CryptoKey[]>();
  private failedAttempt = '';

  constructor(
    private readonly db: () => BridgeHandle,
    private readonly secrets: SecretStore,
  ) {}

  /** The state for an owner; an owner not resolved yet on this store reads as off. */
  state(owner: string | null = this.owner): E2EEState {
    if (owner !== this.owner) return { enabled: false, unlocked: false };
    return { enabled: this.on, unlocked: this.key !== null };
  }

  private async accountConfig(remote: Remote, owner: string): Promise<AccountConfig | null> {
    const { data, error } = await remote
      .from('e2ee_config')
      .select('salt, verifier')
      .eq('user_id', owner)
      .maybeSingle();
    if (error) throw new Error(error.message);
    return (data as AccountConfig | null) ?? null;
  }

  /** Loads what this device remembers for the owner when the owner changed. */
  private async select(owner: string): Promise<void> {
    if (this.owner === owner) return;
    this.owner = owner;
    this.on = (await ownerMeta(this.db(), owner, 'e2ee_on')) === '1';
    this.salt = await ownerMeta(this.db(), owner, 'e2ee_salt');
    this.key = null;
  }

  private retire(owner: string, key: CryptoKey): void {
    const keys = this.retiredKeys.get(owner) ?? [];
    if (!keys.includes(key)) keys.unshift(key);
    this.retiredKeys.set(owner, keys.slice(0, 8));
  }

  /**
   * Run at the start of every synchronisation: follows the account's configuration, which
   * another device may have created, reset or removed since.
   */
  async ensure(remote: Remote, owner: string): Promise<void> {
    await this.select(owner);
    const config = await this.accountConfig(remote, owner);
    if (this.owner !== owner) return;
    if (!config) {
      if (this.on) await this.turnOff(owner);
      return;
    }
    this.on = true;
    if (this.key && config.salt === this.salt) return;
    if (this.key) {
      // Re-keyed elsewhere: every sealed row comes down again, to be opened one way or the other.
      this.retire(owner, this.key);
      await forgetSealedCursors(this.db(), owner);
    }
    // A remembered passphrase opens the account again when it still fits the configuration.
    this.key = null;
    const passphrase = await this.secrets.get(e2eePassKey(owner));
    if (!passphrase) return;
    // A passphrase that did not fit this configuration is not derived again at every sync.
    const attempt = `${owner}\u0000${config.salt}\u0000${passphrase}`;
    if (attempt === this.failedAttempt) return;
    const key = await deriveE2EEKey(passphrase, config.salt).catch(() => null);
    if (!key || !(await verifierMatches(key, config.verifier)) || this.owner !== owner) {
      this.failedAttempt = attempt;
      return;
    }
    // Re-keyed elsewhere with the same passphrase: the rows sealed with the old key come again.
    await this.takeKey(owner, key, passphrase, config.salt, config.salt !== this.salt);
  }

  readonly seal: Sealer = async (table: SyncedTable, rows: Row[]) => {
    // Nothing personal in the table (reminders): it travels as it is, locked or not.
    if (e2eeFields[table].length === 0) return rows;
    if (!this.on) return rows.map((r) => ({ ...r, enc: null }));
    const key = this.key;
    const salt = this.salt;
    // Locked: the table's rows stay pending until the passphrase is entered.
    if (!key) return null;
    // Naming the configuration sealed under lets the server refuse an envelope made under one
    // the account has since replaced.
    return Promise.all(rows.map(async (r) => ({ ...(await sealRow(key, table, r)), [sealedWith]: salt })));
  };

  readonly open: Opener = async (table: SyncedTable, rows: Row[]) => {
    if (e2eeFields[table].length === 0) return rows;
    const key = this.key;
    // A locked device could not send a row back, so it leaves rows of an old key alone.
    const retired = this.on && !key ? [] : (this.retiredKeys.get(this.owner ?? '') ?? []);
    return Promise.all(
      rows.map(async (r) => {
        if (typeof r.enc !== 'string' || r.enc === '') {
          // Plain on the server of an encrypted account: taken, and sent back sealed.
          return key ? { ...r, resend: true } : r;
        }
        const opened = key ? await openRow(key, table, r) : null;
        if (opened) return opened;
        // Sealed with a previous key after the account moved on: taken, and sent back in the
        // account's current form.
        for (const old of retired) {
          const reopened = await openRow(old, table, r);
          if (reopened) return { ...reopened, resend: true };
        }
        return null;
      }),
    );
  };

  private async takeKey(owner: string, key: CryptoKey, passphrase: string, salt: string, again = true): Promise<void> {
    this.owner = owner;
    this.key = key;
    this.on = true;
    this.salt = salt;
    await this.secrets.set(e2eePassKey(owner), passphrase);
    await setOwnerMeta(this.db(), owner, 'e2ee_on', '1');
    await setOwnerMeta(this.db(), owner, 'e2ee_salt', salt);
    // Sealed rows skipped while this device had no key must come down again.
    if (again) await forgetSealedCursors(this.db(), owner);
  }

  /** The account has no encryption (any more): forget the key and the remembered passphrase. */
  private async turnOff(owner: string): Promise<void> {
    const had = this.key;
    this.on = false;
    this.key = null;
    this.salt = '';
    await this.secrets.remove(e2eePassKey(owner));
    await setOwnerMeta(this.db(), owner, 'e2ee_on', '0');
    if (!had) return;
    // Rows sealed (here or elsewhere) while the switch-off travelled are looked at once more.
    this.retire(owner, had);
    await forgetSealedCursors(this.db(), owner);
  }

  async enable(remote: Remote, owner: string, passphrase: string): Promise<void> {
    await this.select(owner);
    let config = await this.accountConfig(remote, owner);
    if (!config) {
      const salt = newSalt();
      const key = await deriveE2EEKey(passphrase, salt);
      // Insert, never overwrite: a device that enabled at the same moment keeps its key, and
      // this one then has to use it or be refused.
      const { error } = await remote
        .from('e2ee_config')
        .insert({ user_id: owner, salt, verifier: await makeVerifier(key), updated_at: now() });
      if (!error) return this.takeKey(owner, key, passphrase, salt);
      config = await this.accountConfig(remote, owner);
      if (!config) throw new Error(error.message);
    }
    const key = await deriveE2EEKey(passphrase, config.salt);
    if (!(await verifierMatches(key, config.verifier))) throw new Error(wrongPassphraseOnEnable);
    await this.takeKey(owner, key, passphrase, config.salt);
  }

  async unlock(remote: Remote, owner: string, passphrase: string): Promise<void> {
    await this.select(owner);
    const config = await this.accountConfig(remote, owner);
    if (!config) {
      // Switched off elsewhere: this device goes plain with the account.
      await this.turnOff(owner);
      throw new Error(accountWithoutEncryption);
    }
    const key = await deriveE2EEKey(passphrase, config.salt);
    if (!(await verifierMatches(key, config.verifier))) throw new Error(wrongPassphrase);
    await this.takeKey(owner, key, passphrase, config.salt);
  }

  async disable(remote: Remote, owner: string): Promise<void> {
    // Only a device holding the key may switch it off: it is the one that can open what the
    // server holds sealed and send it back plain.
    await this.ensure(remote, owner);
    if (this.on && !this.key) throw new Error(lockedOnDisable);
    // The account's configuration goes first: while it stands, every device (this one too)
    // treats the account as encrypted, so a refused delete must leave encryption on.
    const { error } = await remote.from('e2ee_config').delete().eq('user_id', owner);
    if (error) throw new Error(error.message);
    // Turning off retires the key and starts the pulls over: every row the server holds sealed
    // comes down, opens with the retired key and goes back up plain, as the server has it now
    // rather than as this device last saw it.
    await this.turnOff(owner);
  }
}
