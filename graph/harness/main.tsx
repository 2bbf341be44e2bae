// Test page: the star map over a fixed contact list, with its live state on window.
import { createRoot } from 'react-dom/client';
import { useState } from 'react';
import '../../shell/theme.css';
import type { Contact } from '../../data/records';
import { StarMap } from '../StarMap';
import { worldToScreen } from '../camera';
import type { MapState } from '../mapState';
import { makeCategories, makeContacts } from './fixture';

const params = new URLSearchParams(location.search);
const categories = makeCategories(Number(params.get('categories') ?? 4));
const contacts = makeContacts(Number(params.get('contacts') ?? 40), categories.length);
const catColor = Object.fromEntries(categories.map((c) => [c.id, c.color]));

export interface HarnessApi {
  state: MapState | null;
  selected: string[];
  nodeScreen(id: string): { x: number; y: number } | null;
}

const api: HarnessApi = {
  state: null,
  selected: [],
  nodeScreen(id) {
    const s = api.state;
    const n = s?.nodes.find((node) => node.id === id);
    return s && n ? worldToScreen(s, n.px, n.py) : null;
  },
};
(window as unknown as { __starmap: HarnessApi }).__starmap = api;

function Page() {
  const [last, setLast] = useState<Contact | null>(null);
  return (
    <div style={{ position: 'fixed', inset: 0 }}>
      <StarMap
        contacts={contacts}
        catColor={catColor}
        categories={categories}
        onSelect={(c) => {
          api.selected.push(c.id);
          setLast(c);
        }}
        onMapState={(s) => {
          api.state = s;
        }}
      />
      <output data-testid="selected" style={{ position: 'fixed', right: 8, bottom: 4, color: '#555', fontSize: 10 }}>
        {last?.name ?? ''}
      </output>
    </div>
  );
}

createRoot(document.getElementById('root')!).render(<Page />);
