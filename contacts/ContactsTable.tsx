import { useCallback, useEffect, useMemo, useState } from 'react';
import type { CatColor, Category, Contact } from '../data/records';
import { CategoryPicker, type CreateCategory } from '../graph/CategoryPicker';
import { afterFirstFrames } from './afterFirstFrames';
import { TickBox } from './TickBox';
import { TransferButtons } from './transfer/TransferButtons';
import {
  allVisibleTicked,
  countLine,
  defaultSort,
  headingTick,
  nextSort,
  prepareSearchTexts,
  rowKeyTarget,
  sortRows,
  type SortKey,
  type TableSort,
  tickedInList,
  toggleTick,
  visibleContacts,
} from './tableModel';
import { VirtualRows } from './VirtualRows';
import './ContactsTable.css';

export interface ContactsTableProps {
  contacts: readonly Contact[];
  categories: readonly Category[];
  catColor: CatColor;
  onSelect: (contact: Contact) => void;
  onAssign: (contactId: string, categoryId: string | null) => void;
  onAssignBulk: (contactIds: string[], categoryId: string | null) => void;
  onCreate?: CreateCategory;
  onImport?: () => void;
  onExport?: (scope: { ticked: string[]; visible: string[] }) => void;
  onDuplicates?: () => void;
}

export function ContactsTable({
  contacts,
  categories,
  catColor,
  onSelect,
  onAssign,
  onAssignBulk,
  onCreate,
  onImport,
  onExport,
  onDuplicates,
}: ContactsTableProps) {
  const [query, setQuery] = useState('');
  const [ticked, setTicked] = useState<ReadonlySet<string>>(() => new Set());
  // Held as state: the rows need the card once it exists, and a ref would not re-render them.
  const [card, setCard] = useState<HTMLDivElement | null>(null);

  // At 50 000 contacts the first keystroke would otherwise lower-case and join every record's fields.
  // Not before the view's first frames, which show none of them.
  useEffect(() => {
    let stopPreparing = () => undefined as void;
    const stopWaiting = afterFirstFrames(() => {
      stopPreparing = prepareSearchTexts(contacts);
    });
    return () => {
      stopWaiting();
      stopPreparing();
    };
  }, [contacts]);
  const [sort, setSort] = useState<TableSort>(defaultSort);
  const matching = useMemo(() => visibleContacts(contacts, query), [contacts, query]);
  const visible = useMemo(() => sortRows(matching, sort), [matching, sort]);
  // The row Tab reaches, by id so that it survives a new order; the first row until one is focused.
  const [activeId, setActiveId] = useState<string | null>(null);
  const found = activeId === null ? -1 : visible.findIndex((c) => c.id === activeId);
  const activeIndex = found < 0 ? 0 : found;
  const [focusRequest, setFocusRequest] = useState<{ index: number } | null>(null);
  const onRowKey = useCallback(
    (index: number, key: string) => {
      const target = rowKeyTarget(key, index, visible.length);
      if (target === null) return false;
      setActiveId(visible[target]!.id);
      setFocusRequest({ index: target });
      return true;
    },
    [visible],
  );
  const onRowFocus = useCallback((index: number) => setActiveId(visible[index]?.id ?? null), [visible]);
  const sortHeading = (key: SortKey, label: string, className?: string) => (
    <th className={className} aria-sort={sort.key === key ? (sort.descending ? 'descending' : 'ascending') : undefined}>
      <button type="button" className="ct-sort" onClick={() => setSort((s) => nextSort(s, key))}>
        {label}
        <span className="ct-sort-mark" aria-hidden="true">
          {sort.key === key ? (sort.descending ? '↓' : '↑') : ''}
        </span>
      </button>
    </th>
  );
  const batchIds = useMemo(() => tickedInList(contacts, ticked), [contacts, ticked]);
  const headingTicked = allVisibleTicked(visible, ticked);
  const toggleRow = useCallback((id: string) => setTicked((t) => toggleTick(t, id)), []);

  const assignBatch = (categoryId: string | null) => {
    if (categoryId === null || batchIds.length === 0) return;
    onAssignBulk(batchIds, categoryId);
    setTicked(new Set());
  };

  return (
    <div className="ct-view fade-up">
      <div className="ct-head">
        <div>
          <h1 className="ct-title">人脉</h1>
          <div className="ct-count">{countLine(contacts.length, visible.length)}</div>
        </div>
        <div className="ct-tools">
          <TransferButtons
            contacts={contacts}
            onImport={onImport}
            onDuplicates={onDuplicates}
            onExport={onExport && (() => onExport({ ticked: batchIds, visible: visible.map((c) => c.id) }))}
          />
          <label className="ct-search">
            <svg className="ct-search-glyph" viewBox="0 0 16 16" width="14" height="14" aria-hidden="true">
              <circle cx="7" cy="7" r="4.5" fill="none" stroke="currentColor" strokeWidth="1.5" />
              <path d="M10.5 10.5 14 14" stroke="currentColor" strokeWidth="1.5" strokeLinecap="round" />
            </svg>
            <input
              type="search"
              aria-label="搜索联系人"
              placeholder="搜索姓名、公司、行业、城市、标签…"
              value={query}
              onChange={(e) => setQuery(e.target.value)}
            />
          </label>
        </div>
      </div>

      <div className="ct-card glass" ref={setCard}>
        <table className="ct-table">
          <thead>
            <tr>
              <th className="ct-tick-cell">
                <TickBox
                  checked={headingTicked}
                  label="全选"
                  onToggle={() => setTicked((t) => headingTick(visible, t))}
                />
              </th>
              {sortHeading('name', '姓名')}
              <th>职位 / 公司</th>
              <th>行业</th>
              <th>分类</th>
              {sortHeading('interaction_count', '次数', 'ct-num')}
              {sortHeading('strength', '强度')}
            </tr>
          </thead>
          <VirtualRows
            scrollElement={card}
            rows={visible}
            ticked={ticked}
            categories={categories}
            catColor={catColor}
            onToggle={toggleRow}
            onSelect={onSelect}
            onAssign={onAssign}
            onCreate={onCreate}
            activeIndex={activeIndex}
            focusRequest={focusRequest}
            onRowKey={onRowKey}
            onRowFocus={onRowFocus}
          />
        </table>
        {visible.length === 0 && <div className="ct-none">没有匹配的联系人</div>}
      </div>

      {batchIds.length > 0 && (
        <div className="ct-batch glass-strong fade-up" role="toolbar" aria-label="批量操作">
          <span>
            已选 <b className="ct-batch-count">{batchIds.length}</b> 人
          </span>
          <span className="ct-batch-rule" />
          <span className="ct-batch-label">归类到</span>
          <CategoryPicker
            value={null}
            size="md"
            categories={categories}
            catColor={catColor}
            onChange={assignBatch}
            onCreate={onCreate}
          />
          <button type="button" className="ct-batch-cancel" onClick={() => setTicked(new Set())}>
            取消
          </button>
        </div>
      )}
    </div>
  );
}
