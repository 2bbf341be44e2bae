import { useState, type FormEvent } from 'react';
import type { E2EEState } from '../../data/records';
import { encryptionControls, encryptionStatus, lockedNote, statusMarker } from './syncPanelModel';

interface EncryptionBoxProps {
  e2ee: E2EEState;
  busy: boolean;
  onEnable(passphrase: string): void;
  onUnlock(passphrase: string): void;
  onDisable(): void;
}

/** End-to-end encryption: a passphrase to switch it on or unlock it, or the way back to plain text. */
export function EncryptionBox({ e2ee, busy, onEnable, onUnlock, onDisable }: EncryptionBoxProps) {
  // Lives only as long as the panel is open; never stored anywhere by the panel.
  const [passphrase, setPassphrase] = useState('');
  const status = encryptionStatus(e2ee);
  const marker = statusMarker[status];
  const controls = encryptionControls(status, busy, passphrase);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (controls.kind !== 'passphrase' || !controls.canSubmit) return;
    (controls.action === 'enable' ? onEnable : onUnlock)(passphrase);
    setPassphrase('');
  };

  return (
    <section className={e2ee.enabled ? 'sp-box sp-e2ee sp-e2ee-on' : 'sp-box sp-e2ee'} aria-label="端到端加密">
      <div className="sp-e2ee-head">
        🔐 端到端加密 {marker ? <span style={{ color: marker.color }}>{marker.text}</span> : null}
      </div>
      <p className="sp-note">
        开启后云端只存密文，服务器/开发者也看不到内容。口令永不上传，忘记无法找回。
        <span className="sp-dim"> 开启后网页版将读不了该账号。</span>
      </p>
      {status === 'locked' ? <p className="sp-note sp-locked-note">{lockedNote}</p> : null}
      {controls.kind === 'passphrase' ? (
        <form className="sp-e2ee-form" onSubmit={submit}>
          <input
            type="password"
            className="sp-passphrase"
            aria-label="加密口令"
            placeholder="加密口令（≥8位）"
            autoComplete="off"
            spellCheck={false}
            value={passphrase}
            onChange={(e) => setPassphrase(e.target.value)}
          />
          <button type="submit" className="sp-gold sp-e2ee-action" disabled={!controls.canSubmit}>
            {controls.label}
          </button>
        </form>
      ) : (
        <button type="button" className="sp-outline" disabled={controls.disabled} onClick={onDisable}>
          {controls.label}
        </button>
      )}
    </section>
  );
}
