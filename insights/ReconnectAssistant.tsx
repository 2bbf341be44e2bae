// Modal that drafts a greeting for one contact and lets the user copy it, redraft it or log the contact.
import { useCallback, useEffect, useId, useRef, useState, type MouseEvent } from 'react';
import { createPortal } from 'react-dom';
import { useModal } from '../shell/modal/useModal';
import type { Contact } from '../data/records';
import { aiClient, replyText, type AiClient, type AiReason } from './aiClient';
import './ReconnectAssistant.css';

export interface ReconnectAssistantProps {
  contact: Contact;
  onClose: () => void;
  onLog?: (contactId: string) => void;
  ai?: AiClient;
}

const failureTexts: Record<AiReason, string> = {
  unauth: '登录后即可使用 AI 助手',
  rate_limit: '今日 AI 额度已用完，明天再来',
  error: 'AI 暂时不可用，稍后重试',
};

const copiedMs = 1600;

export function ReconnectAssistant({ contact, onClose, onLog, ai = aiClient }: ReconnectAssistantProps) {
  const [busy, setBusy] = useState(true);
  const [draft, setDraft] = useState('');
  const [failure, setFailure] = useState<AiReason | null>(null);
  const [copied, setCopied] = useState(false);
  const titleId = useId();

  const contactRef = useRef(contact);
  const onCloseRef = useRef(onClose);
  useEffect(() => {
    contactRef.current = contact;
    onCloseRef.current = onClose;
  });

  // Each request takes a ticket; only the newest ticket's reply is shown. Closing the dialog or
  // switching contact invalidates the ticket, so late replies are dropped.
  const ticket = useRef(0);
  const copiedTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  const stopCopiedTimer = () => {
    clearTimeout(copiedTimer.current);
    copiedTimer.current = undefined;
  };

  const requestDraft = useCallback(() => {
    const mine = ++ticket.current;
    setBusy(true);
    setFailure(null);
    setCopied(false);
    stopCopiedTimer();
    void ai.reconnect(contactRef.current).then((result) => {
      if (mine !== ticket.current) return;
      if (result.ok) setDraft(replyText(result.data));
      else setFailure(result.reason);
      setBusy(false);
    });
  }, [ai]);

  useEffect(() => {
    setDraft('');
    requestDraft();
    return () => {
      ticket.current += 1;
      stopCopiedTimer();
    };
  }, [contact.id, requestDraft]);

  // Focus moves into the dialog while it is open, Tab stays inside, the page behind is inert, and
  // focus returns to the opener afterwards. Escape is handled below, ahead of the panel's own.
  const dialogRef = useRef<HTMLDivElement>(null);
  const onDialogKey = useModal(dialogRef);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      // A dialog opened above this one (the command palette) handles its own Escape.
      const target = e.target instanceof Element ? e.target : null;
      if (target?.closest('[role="dialog"]') && !dialogRef.current?.contains(target)) return;
      // Otherwise Escape closes this dialog alone, not the panel underneath.
      e.stopPropagation();
      onCloseRef.current();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, []);

  const copy = async () => {
    const mine = ticket.current;
    try {
      await navigator.clipboard.writeText(draft);
    } catch {
      return; // a refused clipboard is not worth an error message
    }
    if (mine !== ticket.current) return;
    setCopied(true);
    stopCopiedTimer();
    copiedTimer.current = setTimeout(() => setCopied(false), copiedMs);
  };

  const logAndClose = () => {
    onLog?.(contact.id);
    onClose();
  };

  const onBackdrop = (e: MouseEvent) => {
    if (e.target === e.currentTarget) onClose();
  };

  // Portalled to the page body so that no transformed or stacked ancestor (the entering view, the
  // detail panel) can confine the backdrop: it must cover the whole window.
  return createPortal(
    <div className="modal-backdrop reconnect-backdrop" onClick={onBackdrop}>
      <div
        ref={dialogRef}
        tabIndex={-1}
        data-autofocus=""
        onKeyDown={onDialogKey}
        className="reconnect-dialog glass-strong fade-up"
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
      >
        <header className="reconnect-header">
          <span className="reconnect-badge" aria-hidden="true">
            ✦
          </span>
          <div className="reconnect-heading">
            <div id={titleId} className="reconnect-title">
              AI 重连助手
            </div>
            <div className="reconnect-subtitle text-xs">给 {contact.name || '这位联系人'} 的问候</div>
          </div>
          <button type="button" className="reconnect-close" aria-label="关闭" onClick={onClose}>
            ✕
          </button>
        </header>

        <div className="reconnect-box hairline" aria-live="polite">
          {busy ? (
            <span className="reconnect-busy">
              <span className="reconnect-spinner spin" aria-hidden="true" />
              正在为你斟酌措辞…
            </span>
          ) : failure ? (
            <span className="reconnect-failure">{failureTexts[failure]}</span>
          ) : (
            <span className="reconnect-draft">{draft || '—'}</span>
          )}
        </div>

        <footer className="reconnect-footer">
          {!failure && (
            <button type="button" className="reconnect-btn" disabled={busy || !draft} onClick={() => void copy()}>
              <CopyIcon />
              {copied ? '已复制' : '复制'}
            </button>
          )}
          <button type="button" className="reconnect-btn" disabled={busy} onClick={requestDraft}>
            <RedoIcon />
            换一句
          </button>
          <span className="reconnect-gap" />
          {onLog && !failure && (
            <button type="button" className="btn-gold reconnect-log" onClick={logAndClose}>
              ✓ 记为已联系
            </button>
          )}
        </footer>
      </div>
    </div>,
    document.body,
  );
}

function CopyIcon() {
  return (
    <svg
      width="13"
      height="13"
      viewBox="0 0 16 16"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.5"
      aria-hidden="true"
    >
      <rect x="5" y="5" width="9" height="9" rx="2" />
      <path d="M11 5V3.5A1.5 1.5 0 0 0 9.5 2h-6A1.5 1.5 0 0 0 2 3.5v6A1.5 1.5 0 0 0 3.5 11H5" />
    </svg>
  );
}

function RedoIcon() {
  return (
    <svg
      width="13"
      height="13"
      viewBox="0 0 16 16"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.5"
      aria-hidden="true"
    >
      <path d="M13.5 8A5.5 5.5 0 1 1 11.9 4.1" strokeLinecap="round" />
      <path d="M12.5 1.5v3h-3" strokeLinecap="round" strokeLinejoin="round" />
    </svg>
  );
}
