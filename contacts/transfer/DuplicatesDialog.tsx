// "可能重复": the likely duplicate pairs among the contacts, each one to merge or to set aside.
import { useMemo, useState } from 'react';
import type { Category, Contact, ReminderMap } from '../../data/records';
import type { MergeChange } from '../../shell/transferHandlers';
import { ModalCard } from '../ModalCard';
import { findDuplicatePairs, reasonTexts, type DuplicatePair } from './duplicates';
import { mergePair, type MergeChoices } from './merge';
import { MergeView } from './MergeView';
import './transfer.css';

export interface DuplicatesDialogProps {
  contacts: readonly Contact[];
  categories: readonly Category[];
  reminders: ReminderMap;
  onMerge(change: MergeChange): Promise<boolean>;
  onClose(): void;
}

const pairKey = (p: DuplicatePair) => `${p.a.id}|${p.b.id}`;

export function DuplicatesDialog({ contacts, categories, reminders, onMerge, onClose }: DuplicatesDialogProps) {
  const [setAside, setSetAside] = useState<ReadonlySet<string>>(() => new Set());
  const [open, setOpen] = useState<DuplicatePair | null>(null);
  const [busy, setBusy] = useState(false);
  const pairs = useMemo(
    () => findDuplicatePairs(contacts).filter((p) => !setAside.has(pairKey(p))),
    [contacts, setAside],
  );

  const merge = async (pair: DuplicatePair, choices: MergeChoices) => {
    setBusy(true);
    const result = mergePair(pair.a, pair.b, choices, reminders);
    const ok = await onMerge({ batch: result.batch, merged: result.merged, dropId: result.dropId });
    setBusy(false);
    if (ok) setOpen(null);
  };

  return (
    <ModalCard
      title={open ? `合并「${open.a.name}」` : '可能重复'}
      maxWidth={open ? 720 : 560}
      onClose={busy ? () => undefined : onClose}
      onEscape={busy ? () => undefined : onClose}
    >
      {open ? (
        <MergeView
          a={open.a}
          b={open.b}
          categories={categories}
          reminders={reminders}
          busy={busy}
          onBack={() => setOpen(null)}
          onMerge={(choices) => void merge(open, choices)}
        />
      ) : pairs.length === 0 ? (
        <p className="tr-mute">没有发现可能重复的联系人。</p>
      ) : (
        <div className="tr-pairs">
          <p className="tr-mute">
            共 {pairs.length} 组。合并后保留左边的联系人，另一位会被删除（各设备同步后一并移除）。
          </p>
          {pairs.map((p) => (
            <div className="tr-pair" key={pairKey(p)} data-testid="duplicate-pair">
              <div>
                <div className="tr-pair-names">
                  {p.a.name} ↔ {p.b.name}
                </div>
                <div className="tr-mute">{p.reasons.map((r) => reasonTexts[r]).join('、')}</div>
              </div>
              <div className="tr-pair-buttons">
                <button
                  type="button"
                  className="tr-cancel"
                  onClick={() => setSetAside(new Set([...setAside, pairKey(p)]))}
                >
                  不是同一人
                </button>
                <button type="button" className="btn-gold tr-go" onClick={() => setOpen(p)}>
                  合并…
                </button>
              </div>
            </div>
          ))}
        </div>
      )}
    </ModalCard>
  );
}
