import { Component, type ErrorInfo, type ReactNode } from 'react';

interface State {
  failed: boolean;
}

/** Keeps a failing view from blanking the whole window: the sidebar stays usable. */
export class ViewBoundary extends Component<{ resetKey: string; children: ReactNode }, State> {
  override state: State = { failed: false };

  override componentDidUpdate(previous: { resetKey: string }) {
    // Another view gets a fresh try.
    if (previous.resetKey !== this.props.resetKey && this.state.failed) this.setState({ failed: false });
  }

  static getDerivedStateFromError(): State {
    return { failed: true };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error('[view]', error, info.componentStack);
  }

  override render() {
    if (!this.state.failed) return this.props.children;
    return (
      <div className="main-center" role="alert">
        <div className="empty-title">此页面出错了</div>
        <p className="empty-desc">可以切换到其他页面，或刷新数据后再试。</p>
      </div>
    );
  }
}
