import { useState } from 'react';
import { degreeLabel } from './palette';
import type { MotionMode } from './types';
import {
  batchSizes,
  depths,
  modeLabels,
  nextMode,
  nextPageStart,
  previousPageStart,
  type ViewSettings,
} from './viewState';

export interface StarToolbarProps {
  total: number;
  visibleCount: number;
  settings: ViewSettings;
  pagingOn: boolean;
  effectiveStart: number;
  pageEnd: number;
  mode: MotionMode;
  onSettings(patch: Partial<ViewSettings>): void;
  onMode(mode: MotionMode): void;
  onFit(): void;
}

type OpenMenu = 'depth' | 'batch' | null;

const Divider = () => <span className="star-divider" aria-hidden="true" />;

export function StarToolbar(props: StarToolbarProps) {
  const { total, settings, mode } = props;
  const [menu, setMenu] = useState<OpenMenu>(null);
  const toggle = (which: Exclude<OpenMenu, null>) => setMenu((m) => (m === which ? null : which));
  const filtering = settings.categoryFilter !== null;

  return (
    <div className="star-toolbar glass" role="toolbar" aria-label="星图工具栏">
      <span className="star-count text-xs">
        共 <b>{total}</b> 位
      </span>
      <Divider />
      <button type="button" className="star-tool" onClick={props.onFit}>
        ⌂ 复位
      </button>
      <button type="button" className="star-tool" onClick={() => props.onMode(nextMode(mode))}>
        {modeLabels[mode]}
      </button>
      <span className="star-menu-anchor">
        <button
          type="button"
          className={`star-tool${menu === 'depth' ? ' active' : ''}`}
          aria-expanded={menu === 'depth'}
          onClick={() => toggle('depth')}
        >
          {settings.depth}° {degreeLabel(settings.depth)}
        </button>
        {menu === 'depth' && (
          <div className="star-menu glass-strong fade-up" style={{ width: 144 }} role="menu">
            {depths.map((d) => (
              <button
                key={d}
                type="button"
                role="menuitemradio"
                aria-checked={d === settings.depth}
                className={`star-menu-item${d === settings.depth ? ' current' : ''}`}
                onClick={() => {
                  props.onSettings({ depth: d });
                  setMenu(null);
                }}
              >
                {d}° {degreeLabel(d)}
              </button>
            ))}
          </div>
        )}
      </span>
      <span className="star-menu-anchor">
        <button
          type="button"
          className={`star-tool${menu === 'batch' ? ' active' : ''}`}
          aria-expanded={menu === 'batch'}
          onClick={() => toggle('batch')}
        >
          批 {settings.batchSize}
        </button>
        {menu === 'batch' && (
          <div className="star-menu glass-strong fade-up" style={{ width: 96 }} role="menu">
            {batchSizes.map((b) => (
              <button
                key={b}
                type="button"
                role="menuitemradio"
                aria-checked={b === settings.batchSize}
                className={`star-menu-item${b === settings.batchSize ? ' current' : ''}`}
                onClick={() => {
                  props.onSettings({ batchSize: b, pageStart: 0 });
                  setMenu(null);
                }}
              >
                {b}
              </button>
            ))}
          </div>
        )}
      </span>
      {props.pagingOn && !filtering && (
        <>
          <Divider />
          <button
            type="button"
            className="star-tool"
            aria-label="上一页"
            onClick={() =>
              props.onSettings({ pageStart: previousPageStart(settings.pageStart, settings.batchSize, total) })
            }
          >
            ‹
          </button>
          <span className="star-range text-xs">
            {props.effectiveStart + 1}–{props.pageEnd}
          </span>
          <button
            type="button"
            className="star-tool"
            aria-label="下一页"
            onClick={() =>
              props.onSettings({ pageStart: nextPageStart(settings.pageStart, settings.batchSize, total) })
            }
          >
            ›
          </button>
        </>
      )}
      {filtering && (
        <>
          <Divider />
          <span className="star-filter-count text-xs">筛选中 {props.visibleCount} 人</span>
        </>
      )}
    </div>
  );
}
