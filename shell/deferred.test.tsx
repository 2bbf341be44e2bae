import { act, render, screen } from '@testing-library/react';
import { Component, type ReactNode } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { deferredView } from './deferred';

interface Props {
  open: boolean;
  label: string;
}

function Real({ label }: Props) {
  return <p>{label}</p>;
}

// A script that arrives when the test says so.
function script() {
  let arrive: (view: typeof Real) => void = () => {};
  let fail: (error: Error) => void = () => {};
  const load = vi.fn(
    () =>
      new Promise<typeof Real>((resolve, reject) => {
        arrive = resolve;
        fail = reject;
      }),
  );
  return { load, arrive: (view = Real) => act(async () => arrive(view)), fail: (e: Error) => act(async () => fail(e)) };
}

class Boundary extends Component<{ children: ReactNode }, { failed: boolean }> {
  override state = { failed: false };
  static getDerivedStateFromError() {
    return { failed: true };
  }
  override render() {
    return this.state.failed ? <p>failed</p> : this.props.children;
  }
}

describe('a view loaded on first use', () => {
  it('neither shows nor loads while not needed, then shows once its script is in', async () => {
    const { load, arrive } = script();
    const View = deferredView<Props>(load, (p) => p.open);
    const view = render(<View open={false} label="palette" />);
    expect(load).not.toHaveBeenCalled();
    view.rerender(<View open label="palette" />);
    expect(load).toHaveBeenCalledTimes(1);
    expect(screen.queryByText('palette')).toBeNull();
    await arrive();
    expect(screen.getByText('palette')).toBeInTheDocument();
  });

  it('shows in the very render that mounts it once preloaded, loading once however often it is asked for', async () => {
    const { load, arrive } = script();
    const View = deferredView<Props>(load);
    void View.preload();
    void View.preload();
    await arrive();
    render(<View open label="table" />);
    // No waiting step: the first commit already has it.
    expect(screen.getByText('table')).toBeInTheDocument();
    expect(load).toHaveBeenCalledTimes(1);
  });

  it('tries again on the next use after its script failed to load', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const first = script();
    const second = script();
    const load = vi.fn().mockImplementationOnce(first.load).mockImplementationOnce(second.load);
    const View = deferredView<Props>(load);
    const failing = render(
      <Boundary>
        <View open label="insights" />
      </Boundary>,
    );
    await first.fail(new Error('script missing'));
    expect(screen.getByText('failed')).toBeInTheDocument();
    failing.unmount();

    render(<View open label="insights" />);
    await second.arrive();
    expect(screen.getByText('insights')).toBeInTheDocument();
    expect(load).toHaveBeenCalledTimes(2);
    vi.restoreAllMocks();
  });
});
