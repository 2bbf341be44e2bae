// The device's end-to-end encryption state: off, on and locked, or on and unlocked with the
// account key in memory. It seals rows for the push and opens them on the pull.
import type { BridgeHandle } from './bridge';
import { deriveE2EEKey, e2eePassKey, makeVerifier, newSalt, openRow, sealRow, verifierMatches } from './e2ee';
import { now, type E2EEState } from './records';
import type { SecretStore } from './secretStore';
import { cursor, setCursor } from './syncMeta';
import { forgetSealedCursors, type Opener } from './syncPull';
import type { Sealer, SyncedTable } from './syncPush';
import type { Remote } from './syncRemote';

type Row = Record<string, unknown>;

export const wrongPassphraseOnEnable = '口令不正确（与该账号已设的加密口令不一致）';
export const wrongPassphrase = '口令不正确';
export const accountWithoutEncryption = '该账号尚未启用加密';

interface AccountConfig {
  salt: string;
  verifier: string;
}

export class E2EEController {
  private on = false;
  private key: CryptoKey | null = null;
  private resolved = false;

  constructor(
    private readonly db: () => BridgeHandle,
    private readonly secrets: SecretStore,
  ) {}

  state(): E2EEState {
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

  /** Reads the stored state once per store object, at the first synchronisation. */
  async ensure(remote: Remote, owner: string): Promise<void> {
    if (this.resolved) return;
    this.on = (await cursor(this.db(), 'e2ee_on')) === '1';
    if (this.on) {
      const salt = await cursor(this.db(), 'e2ee_salt');
      const passphrase = await this.secrets.get(e2eePassKey(owner));
      let key: CryptoKey | null = null;
      if (salt && passphrase) key = await deriveE2EEKey(passphrase, salt).catch(() => null);
      // A passphrase remembered before the account's encryption was reset elsewhere would seal
      // with a key no other device has: check it against the account's verifier first.
      if (key) {
        const config = await this.accountConfig(remote, owner);
        if (!config || config.salt !== salt || !(await verifierMatches(key, config.verifier))) key = null;
      }
      this.key = key;
    }
    this.resolved = true;
  }

  readonly seal: Sealer = async (table: SyncedTable, rows: Row[]) => {
    if (!this.on) return rows.map((r) => ({ ...r, enc: null }));
    const key = this.key;
    // Locked: the table's rows stay pending until the passphrase is entered.
    if (!key) return null;
    return Promise.all(rows.map((r) => sealRow(key, table, r)));
  };

  readonly open: Opener = async (table: SyncedTable, rows: Row[]) => {
    const key = this.key;
    return Promise.all(
      rows.map(async (r) => {
        if (typeof r.enc !== 'string' || r.enc === '') return r;
        return key ? openRow(key, table, r) : null;
      }),
    );
  };

  private async takeKey(owner: string, key: CryptoKey, passphrase: string, salt: string): Promise<void> {
    this.key = key;
    this.on = true;
    this.resolved = true;
    await this.secrets.set(e2eePassKey(owner), passphrase);
    await setCursor(this.db(), 'e2ee_on', '1');
    await setCursor(this.db(), 'e2ee_salt', salt);
    // Sealed rows skipped while this device had no key must come down again.
    await forgetSealedCursors(this.db());
  }

  async enable(remote: Remote, owner: string, passphrase: string): Promise<void> {
    const config = await this.accountConfig(remote, owner);
    if (config) {
      const key = await deriveE2EEKey(passphrase, config.salt);
      if (!(await verifierMatches(key, config.verifier))) throw new Error(wrongPassphraseOnEnable);
      await this.takeKey(owner, key, passphrase, config.salt);
    } else {
      const salt = newSalt();
      const key = await deriveE2EEKey(passphrase, salt);
      const { error } = await remote
        .from('e2ee_config')
        .upsert(
          { user_id: owner, salt, verifier: await makeVerifier(key), updated_at: now() },
          { onConflict: 'user_id' },
        );
      if (error) throw new Error(error.message);
      await this.takeKey(owner, key, passphrase, salt);
    }
    await this.markAllPending(owner);
  }

  async unlock(remote: Remote, owner: string, passphrase: string): Promise<void> {
    const config = await this.accountConfig(remote, owner);
    if (!config) throw new Error(accountWithoutEncryption);
    const key = await deriveE2EEKey(passphrase, config.salt);
    if (!(await verifierMatches(key, config.verifier))) throw new Error(wrongPassphrase);
    await this.takeKey(owner, key, passphrase, config.salt);
  }

  async disable(remote: Remote, owner: string): Promise<void> {
    this.on = false;
    this.key = null;
    this.resolved = true;
    await this.secrets.remove(e2eePassKey(owner));
    await setCursor(this.db(), 'e2ee_on', '0');
    const { error } = await remote.from('e2ee_config').delete().eq('user_id', owner);
    if (error) console.warn('[e2ee] 删除加密配置失败:', error.message);
    await this.markAllPending(owner);
  }

  private async markAllPending(owner: string): Promise<void> {
    for (const table of ['contacts', 'rel_categories']) {
      await this.db().execute(`UPDATE ${table} SET synced = 0 WHERE user_id = ?`, [owner]);
    }
  }
}
