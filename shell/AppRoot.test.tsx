import { act, render, screen } from '@testing-library/react';
import { beforeEach, expect, it, vi } from 'vitest';
import { AppRoot } from './AppRoot';
import { contact } from '../test/fixtures';
import { fakeSource } from './test-support/fakeDataSource';
import { env } from './test-support/fakeServices';

vi.mock('./services', () => import('./test-support/fakeServices'));
vi.mock('./mounts', () => import('./test-support/mountStandIns'));

beforeEach(() => {
  env.reset();
  env.source = fakeSource();
});

it('shows only a spinner until the first auth report, then the shell in local mode inside the host', async () => {
  const { container } = render(<AppRoot />);
  expect(container.querySelector('.spinner')).not.toBeNull();
  expect(container.textContent).toBe('');
  await act(async () => env.emitAuth('INITIAL_SESSION', null));
  expect(container.querySelector('.shell')).not.toBeNull();
});

it("holds the shell for its first view's faces, whichever of them and the auth report comes last", async () => {
  for (const facesFirst of [true, false]) {
    let facesIn!: () => void;
    const faces = new Promise<void>((done) => (facesIn = done));
    const { container, unmount } = render(<AppRoot firstViewFaces={faces} />);
    if (facesFirst) await act(async () => facesIn());
    await act(async () => env.emitAuth('INITIAL_SESSION', null));
    if (!facesFirst) {
      expect(container.querySelector('.spinner')).not.toBeNull();
      expect(container.querySelector('.shell')).toBeNull();
      await act(async () => facesIn());
    }
    expect(container.querySelector('.shell')).not.toBeNull();
    unmount();
  }
});

it('shows the shell when its faces cannot be had', async () => {
  const { container } = render(<AppRoot firstViewFaces={Promise.reject(new Error('no faces'))} />);
  await act(async () => env.emitAuth('INITIAL_SESSION', null));
  expect(container.querySelector('.shell')).not.toBeNull();
});

it('outside the host without a session shows the sign-in screen alone, with no way back', async () => {
  env.desktop = false;
  const { container } = render(<AppRoot />);
  await act(async () => env.emitAuth('INITIAL_SESSION', null));
  expect(screen.getByTestId('sign-in')).toHaveAttribute('data-has-back', 'no');
  expect(container.querySelector('.shell')).toBeNull();
});

it('ignores password-recovery reports and keeps the same shell across sign-in', async () => {
  env.desktop = false;
  const { container } = render(<AppRoot />);
  await act(async () => env.emitAuth('INITIAL_SESSION', null));
  await act(async () => env.emitAuth('PASSWORD_RECOVERY', { access_token: 't', user: { id: 'u' } }));
  expect(screen.getByTestId('sign-in')).toBeInTheDocument();
  await act(async () => env.emitAuth('SIGNED_IN', { access_token: 't', user: { id: 'u', email: 'a@b.c' } }));
  const shell = container.querySelector('.shell');
  expect(shell).not.toBeNull();
  await act(async () => env.emitAuth('TOKEN_REFRESHED', { access_token: 't2', user: { id: 'u', email: 'a@b.c' } }));
  expect(container.querySelector('.shell')).toBe(shell);
});

it('a password reset started in local mode never signs the shell in, so local rows stay unclaimed', async () => {
  window.localStorage.setItem('tenvra_device_id', 'dev-9');
  const source = (env.source = fakeSource(
    { contacts: [contact({ id: 'a', name: '本机的' })] },
    { claimAccount: async () => {}, setSyncMode: async () => {} },
  ));
  render(<AppRoot />);
  await act(async () => env.emitAuth('INITIAL_SESSION', null));
  const recovery = { access_token: 'r', user: { id: 'u', email: 'a@b.c' } };
  // The code is verified, the new password set, and the reset signs out again.
  await act(async () => env.emitAuth('PASSWORD_RECOVERY', recovery));
  await act(async () => env.emitAuth('USER_UPDATED', recovery));
  await act(async () => env.emitAuth('TOKEN_REFRESHED', recovery));
  await act(async () => env.emitAuth('SIGNED_OUT', null));
  expect(source.callsOf('claimAccount')).toEqual([]);
  expect(source.callsOf('load').every(([owner]) => owner === 'dev-9')).toBe(true);
  expect(screen.getByText('select 本机的')).toBeInTheDocument();
  // Signing in with the new password is an ordinary sign-in.
  await act(async () => env.emitAuth('SIGNED_IN', recovery));
  expect(source.callsOf('claimAccount')).toEqual([['dev-9', 'u']]);
});

it('inside the host, signing in keeps the shell, closes the overlay, drops the open contact and loads the account', async () => {
  window.localStorage.setItem('tenvra_device_id', 'dev-7');
  const source = (env.source = fakeSource(
    { contacts: [contact({ id: 'a', name: '阿青' })] },
    { claimAccount: async () => {}, setSyncMode: async () => {} },
  ));
  const { container } = render(<AppRoot />);
  await act(async () => env.emitAuth('INITIAL_SESSION', null));
  const shell = container.querySelector('.shell');
  expect(source.callsOf('load')).toEqual([['dev-7']]);
  act(() => screen.getByText('select 阿青').click());
  expect(screen.getByTestId('detail-panel')).toBeInTheDocument();
  act(() => screen.getByRole('button', { expanded: false }).click());
  act(() => screen.getByRole('menuitem').click());
  expect(screen.getByTestId('sign-in')).toBeInTheDocument();

  await act(async () => env.emitAuth('SIGNED_IN', { access_token: 't', user: { id: 'user-1', email: 'q@x.y' } }));
  expect(container.querySelector('.shell')).toBe(shell);
  expect(screen.queryByTestId('sign-in')).not.toBeInTheDocument();
  expect(source.callsOf('claimAccount')).toEqual([['dev-7', 'user-1']]);
  expect(source.callsOf('load').at(-1)).toEqual(['user-1']);
  expect(screen.queryByTestId('detail-panel')).not.toBeInTheDocument();
});
