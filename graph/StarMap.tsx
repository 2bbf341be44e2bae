import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { CatColor, Category, Contact } from '../data/records';
import { CategoryLegend } from './CategoryLegend';
import { MapNodeList } from './MapNodeList';
import { SearchBox } from './SearchBox';
import { StarToolbar } from './StarToolbar';
import { createMapState, fitCamera, installNodes, type MapState } from './mapState';
import { askNodeGlyphs } from './drawNodes';
import { buildStarNodes, computeVisible, refreshNodeData, sameVisibleIds } from './network';
import { locateNode } from './pointer';
import type { MotionMode } from './types';
import { initialViewSettings, needsRebuild, type BuildInputs, type ViewSettings } from './viewState';
import { useStarCanvas } from './useStarCanvas';
import './StarMap.css';

export interface StarMapProps {
  contacts: Contact[];
  catColor: CatColor;
  categories: Category[];
  onSelect(contact: Contact): void;
  /** Hands the live map state to a test page or benchmark; the app leaves it out. */
  onMapState?(state: MapState): void;
}

export function StarMap({ contacts, catColor, categories, onSelect, onMapState }: StarMapProps) {
  const stateRef = useRef<MapState | null>(null);
  if (stateRef.current === null) stateRef.current = createMapState();
  const state = stateRef.current;

  const [settings, setSettings] = useState<ViewSettings>(initialViewSettings);
  const [mode, setMode] = useState<MotionMode>('rotate');
  const visible = useMemo(() => computeVisible(contacts, settings), [contacts, settings]);

  // The frame loop reads these afresh, so a recoloured category shows without a rebuild.
  state.catColor = catColor;
  state.categoryFilter = settings.categoryFilter;
  state.mode = mode;

  const onSelectRef = useRef(onSelect);
  onSelectRef.current = onSelect;
  const select = useCallback((c: Contact) => onSelectRef.current(c), []);
  const { containerRef, canvasRef, wake } = useStarCanvas(state, select);

  const builtFrom = useRef<BuildInputs | null>(null);
  // Changes whenever the map's nodes are built anew, for the keyboard's list of them.
  const [build, setBuild] = useState(0);
  useLayoutEffect(() => {
    const inputs: BuildInputs = { contacts, settings };
    if (builtFrom.current && !needsRebuild(builtFrom.current, inputs)) {
      builtFrom.current = inputs;
      return;
    }
    const onlyDataChanged = builtFrom.current?.settings === settings;
    builtFrom.current = inputs;
    // An edit or a refresh that leaves the same people on the map keeps the layout and camera.
    if (onlyDataChanged && sameVisibleIds(state.nodes, visible.visible)) {
      // A still map sleeps, so a changed name or badge is drawn only if it is woken.
      if (refreshNodeData(state.nodes, visible.visible)) wake();
      return;
    }
    performance.mark('tenvra:layout');
    const nodes = buildStarNodes(visible.visible, settings.depth, state.nodes);
    // The names' faces load while the layout runs.
    askNodeGlyphs(nodes);
    installNodes(state, nodes);
    performance.mark('tenvra:laid-out');
    setBuild((n) => n + 1);
    wake();
  }, [contacts, settings, visible, state, wake]);

  // The frame loop sleeps while nothing moves; these change what it draws.
  useEffect(() => wake(), [wake, mode, catColor, settings.categoryFilter]);

  useEffect(() => onMapState?.(state), [onMapState, state]);

  const updateSettings = useCallback((patch: Partial<ViewSettings>) => setSettings((s) => ({ ...s, ...patch })), []);

  const locateContact = useCallback(
    (contact: Contact) => {
      select(contact);
      if (locateNode(state, contact.id, performance.now())) wake();
    },
    [select, state, wake],
  );

  return (
    <div ref={containerRef} className="star-map">
      <h1 className="visually-hidden">人脉图谱</h1>
      <canvas
        ref={canvasRef}
        className="star-canvas"
        data-testid="star-canvas"
        role="img"
        aria-label={`人脉星图，共 ${visible.visible.length} 位联系人在图上；用下面的联系人列表以键盘浏览`}
      />
      <SearchBox contacts={contacts} catColor={catColor} onLocate={locateContact} />
      <MapNodeList state={state} build={build} onSelect={select} wake={wake} />
      <CategoryLegend
        categories={categories}
        filter={settings.categoryFilter}
        onFilter={(id) => updateSettings({ categoryFilter: id })}
      />
      <StarToolbar
        total={visible.total}
        visibleCount={visible.visible.length}
        settings={settings}
        pagingOn={visible.pagingOn}
        effectiveStart={visible.effectiveStart}
        pageEnd={visible.pageEnd}
        mode={mode}
        onSettings={updateSettings}
        onMode={setMode}
        onFit={() => {
          fitCamera(state);
          wake();
        }}
      />
    </div>
  );
}
