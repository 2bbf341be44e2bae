// The star map for the keyboard: the contacts on the map as a list in ring order. The arrow keys
// walk it, moving the map's hover to the contact and flying to it; Enter or Space opens it.
import { useId, useMemo, useState, type KeyboardEvent } from 'react';
import type { Contact } from '../data/records';
import type { MapState } from './mapState';
import { focusNode } from './pointer';
import { ringKeyTarget, ringOrder } from './ringOrder';

interface MapNodeListProps {
  state: MapState;
  /** The nodes' build: a new value whenever the map is rebuilt. */
  build: unknown;
  onSelect(contact: Contact): void;
  wake(): void;
}

export function MapNodeList({ state, build, onSelect, wake }: MapNodeListProps) {
  const listId = useId();
  // eslint-disable-next-line react-hooks/exhaustive-deps -- the nodes are rebuilt when `build` changes
  const nodes = useMemo(() => ringOrder(state.nodes), [state, build]);
  const [activeId, setActiveId] = useState<string | null>(null);
  const [focused, setFocused] = useState(false);
  const found = nodes.findIndex((n) => n.id === activeId);
  const index = found < 0 ? 0 : found;
  const active = nodes[index];

  const show = (id: string | null) => {
    setActiveId(id);
    focusNode(state, id);
    wake();
  };

  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.altKey || e.ctrlKey || e.metaKey) return;
    if ((e.key === 'Enter' || e.key === ' ') && active?.contact) {
      e.preventDefault();
      onSelect(active.contact);
      return;
    }
    const target = ringKeyTarget(e.key, index, nodes.length);
    if (target === null) return;
    e.preventDefault();
    show(nodes[target]!.id);
  };

  const optionId = (i: number) => `${listId}-${i}`;
  return (
    <div
      className={`star-keys${focused ? ' is-focused' : ''}`}
      role="listbox"
      tabIndex={0}
      aria-label="图谱上的联系人，方向键浏览，回车打开"
      aria-activedescendant={active ? optionId(index) : undefined}
      onKeyDown={onKeyDown}
      onFocus={() => {
        setFocused(true);
        if (active) show(active.id);
      }}
      onBlur={() => {
        setFocused(false);
        focusNode(state, null);
        wake();
      }}
    >
      {nodes.length === 0 ? <div className="star-keys-empty">图谱上没有联系人</div> : null}
      {nodes.map((node, i) => (
        <div
          key={node.id}
          id={optionId(i)}
          role="option"
          aria-selected={i === index}
          className={i === index ? 'star-keys-option is-active' : 'star-keys-option'}
        >
          {node.name || '—'}
        </div>
      ))}
      <div className="star-keys-hint text-xs" aria-hidden="true">
        {nodes.length > 0 ? `${index + 1} / ${nodes.length} · ` : ''}←→ 浏览 · 回车打开
      </div>
    </div>
  );
}
