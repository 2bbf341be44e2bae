// The daily reminder mail from the user's own sync server: an opt-in, and what it can say.
export interface MailBoxProps {
  enabled: boolean;
  busy: boolean;
  encrypted: boolean;
  onChange(enabled: boolean): void;
}

export function MailBox({ enabled, busy, encrypted, onChange }: MailBoxProps) {
  return (
    <section className="sp-box sp-mail" aria-label="每日提醒邮件">
      <label className="sp-mail-line">
        <input type="checkbox" checked={enabled} disabled={busy} onChange={(e) => onChange(e.target.checked)} />
        <span className="sp-mail-title">📬 每日提醒邮件</span>
      </label>
      <p className="sp-note">每天早上，同步服务器把该联系的人发到你的登录邮箱。</p>
      <p className={encrypted ? 'sp-note sp-mail-e2ee is-on' : 'sp-note sp-mail-e2ee'}>
        开启端到端加密后服务器读不到姓名：邮件只写有几位该联系，请打开 App 查看是谁。
      </p>
    </section>
  );
}
