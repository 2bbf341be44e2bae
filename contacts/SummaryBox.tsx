interface SummaryBoxProps {
  text: string;
  loading: boolean;
  onAsk: () => void;
}

export function SummaryBox({ text, loading, onAsk }: SummaryBoxProps) {
  if (!text && !loading) {
    return (
      <div className="dp-summary">
        <button type="button" className="dp-summary-ask" onClick={onAsk}>
          ✦ AI 概括这段关系
        </button>
      </div>
    );
  }
  return (
    <div className="dp-summary dp-summary-filled">
      <span className="dp-summary-mark">✦</span>
      {loading ? (
        <span className="dp-summary-wait">AI 正在概括这段关系…</span>
      ) : (
        <p className="dp-summary-text">{text}</p>
      )}
      {!loading && (
        <button type="button" className="dp-summary-again" title="重新生成" aria-label="重新生成" onClick={onAsk}>
          ↻
        </button>
      )}
    </div>
  );
}
