// Stands where the network would be when the local database cannot be opened: an empty
// map there would look like lost data, so the file, the reason and a retry stay on screen.
import type { LocalOpenFailure } from './services';

interface OpenFailureProps {
  failure: LocalOpenFailure;
  onRetry(): void;
}

export function OpenFailure({ failure, onRetry }: OpenFailureProps) {
  return (
    <div className="main-center empty-state open-failure fade-up" role="alert">
      <div className="empty-tile is-warn" aria-hidden="true">
        !
      </div>
      <h1 className="empty-title">无法打开本地数据库</h1>
      <p className="empty-desc">数据库文件未作任何改动，你的数据仍在原处。修好或换回文件后点「重试」。</p>
      <dl className="open-failure-facts">
        <dt>文件位置</dt>
        <dd className="open-failure-file">{failure.file || '未知'}</dd>
        <dt>原因</dt>
        <dd className="open-failure-reason">{failure.reason}</dd>
      </dl>
      <div className="empty-actions">
        <button type="button" className="btn-gold empty-button" onClick={onRetry}>
          重试
        </button>
      </div>
    </div>
  );
}
