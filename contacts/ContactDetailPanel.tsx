import { useLayoutEffect, useRef, useState } from 'react';
import { usePanelFocus } from '../shell/modal/useModal';
import type { CatColor, Category, Contact, ContactPatch, ReminderSetting } from '../data/records';
import type { CreateCategory } from '../graph/CategoryPicker';
import { aiClient, type AiResult } from '../insights/aiClient';
import { ReconnectAssistant } from '../insights/ReconnectAssistant';
import { DetailHeader } from './DetailHeader';
import { accentColor, classifyArgs, fillPatch, summaryFailureText, summaryText } from './detailRules';
import { ProfileSection } from './ProfileSection';
import { RelationshipTiles } from './RelationshipTiles';
import { ReminderSection } from './ReminderSection';
import { SummaryBox } from './SummaryBox';
import './ContactDetailPanel.css';

/** The two AI requests the panel makes. */
export interface PanelAi {
  summary(contact: Contact): Promise<AiResult>;
  classify(name: string, company?: string, role?: string): Promise<AiResult>;
}

export interface ContactDetailPanelProps {
  contact: Contact | null | undefined;
  onClose: () => void;
  catColor: CatColor;
  categories: readonly Category[];
  onAssign: (contactId: string, categoryId: string | null) => void;
  onCreate?: CreateCategory;
  onLog?: (contactId: string) => void;
  onUpdate: (contactId: string, fields: ContactPatch) => void;
  reminder?: ReminderSetting | null;
  onReminder: (contactId: string, setting: ReminderSetting) => void;
  ai?: PanelAi;
}

interface SummaryState {
  contactId: string;
  text: string;
  loading: boolean;
}

export function ContactDetailPanel(props: ContactDetailPanelProps) {
  const { contact, onClose, catColor, categories, onAssign, onCreate, onLog, onUpdate, reminder, onReminder } = props;
  const ai = props.ai ?? aiClient;
  const [assistantFor, setAssistantFor] = useState<string | null>(null);
  const [summary, setSummary] = useState<SummaryState | null>(null);
  const [fillBusyFor, setFillBusyFor] = useState<string | null>(null);
  const [fillCounter, setFillCounter] = useState(0);
  const summaryRequest = useRef(0);
  // AI answers arrive later; they are checked against the contact shown by then.
  const shown = useRef(contact);
  useLayoutEffect(() => {
    shown.current = contact;
  });
  const cardRef = useRef<HTMLElement>(null);
  usePanelFocus(cardRef, contact?.id ?? null);

  // A summary belongs to the contact it was asked for; another contact starts with an empty box.
  const current = contact && summary?.contactId === contact.id ? summary : null;

  const askSummary = async () => {
    if (!contact) return;
    const request = ++summaryRequest.current;
    const contactId = contact.id;
    setSummary({ contactId, text: '', loading: true });
    let result: AiResult;
    try {
      result = await ai.summary(contact);
    } catch {
      result = { ok: false, reason: 'error' };
    }
    if (request !== summaryRequest.current) return;
    const text = result.ok ? summaryText(result.data) : summaryFailureText(result.reason);
    setSummary({ contactId, text, loading: false });
  };

  const fill = async () => {
    if (!contact) return;
    const contactId = contact.id;
    setFillBusyFor(contactId);
    try {
      const result = await ai.classify(...classifyArgs(contact));
      const latest = shown.current;
      // The guess is dropped when another contact is shown by now; it was for the one that left.
      if (!result.ok || !latest || latest.id !== contactId) return;
      const patch = fillPatch(latest, result.data);
      if (!patch) return;
      onUpdate(contactId, patch);
      setFillCounter((n) => n + 1);
    } catch {
      // A failed guess is not reported; the button simply comes back.
    } finally {
      setFillBusyFor((busy) => (busy === contactId ? null : busy));
    }
  };

  // The assistant is a window-wide dialog, so it stays outside the shifted, pointer-transparent layer.
  return (
    <>
      <div className={`dp-layer${contact ? ' dp-layer-open' : ''}`}>
        {contact && (
          <aside ref={cardRef} className="dp-card glass-strong" aria-label={contact.name || '联系人'} tabIndex={-1}>
            <button type="button" className="dp-close" aria-label="关闭" onClick={onClose}>
              ✕
            </button>
            <div className="dp-body" key={`${contact.id}:${fillCounter}`}>
              <DetailHeader
                contact={contact}
                accent={accentColor(contact, catColor)}
                categories={categories}
                catColor={catColor}
                onAssign={onAssign}
                onCreate={onCreate}
                onSave={(patch) => onUpdate(contact.id, patch)}
              />
              <SummaryBox
                text={current?.text ?? ''}
                loading={current?.loading ?? false}
                onAsk={() => void askSummary()}
              />
              <ReminderSection reminder={reminder} onChange={(setting) => onReminder(contact.id, setting)} />
              <ProfileSection
                contact={contact}
                fillBusy={fillBusyFor === contact.id}
                onFill={() => void fill()}
                onSave={(patch) => onUpdate(contact.id, patch)}
              />
              <RelationshipTiles contact={contact} />
            </div>
            <div className="dp-footer">
              <button type="button" className="dp-draft" onClick={() => setAssistantFor(contact.id)}>
                ✦ AI 起草问候
              </button>
              {onLog && (
                <button type="button" className="dp-log" onClick={() => onLog(contact.id)}>
                  ✓ 记一次联系
                </button>
              )}
            </div>
          </aside>
        )}
      </div>
      {contact && assistantFor === contact.id && (
        <ReconnectAssistant contact={contact} onClose={() => setAssistantFor(null)} onLog={onLog} />
      )}
    </>
  );
}
