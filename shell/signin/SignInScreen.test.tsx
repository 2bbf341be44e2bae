import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AuthOutcome } from '../../data/backend';
import { I18nProvider } from '../i18n';
import { env } from '../test-support/fakeServices';
import { SignInScreen } from './SignInScreen';

vi.mock('../services', () => import('../test-support/fakeServices'));

// Rendered outside the language provider, every text reads as its dictionary key.
const submitName = /^login\.(go|going|create|creating|sendCode|sending|resetDo)$/;

function setup(onBack?: () => void) {
  const user = userEvent.setup();
  render(<SignInScreen onBack={onBack} />);
  return {
    user,
    email: () => screen.getByPlaceholderText('login.email'),
    password: () => screen.getByPlaceholderText(/^login\.(new)?password$/),
    code: () => screen.getByPlaceholderText('login.code'),
    submit: () => screen.getByRole('button', { name: submitName }),
    link: (key: string) => screen.getByRole('button', { name: key }),
    alert: () => screen.queryByRole('alert')?.textContent ?? null,
    status: () => screen.queryByRole('status')?.textContent ?? null,
  };
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

const strong = 'Strong pass!';

beforeEach(() => env.reset());
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllEnvs();
  vi.restoreAllMocks();
});

describe('signing in', () => {
  it('sends the e-mail trimmed and the password as typed, shows busy, then the mapped error with the fields kept', async () => {
    const reply = deferred<AuthOutcome>();
    env.auth.signInWithPassword.mockReturnValueOnce(reply.promise);
    const s = setup();
    expect(s.submit()).toBeDisabled();
    await s.user.type(s.email(), '  ann@x.io ');
    expect(s.submit()).toBeDisabled();
    await s.user.type(s.password(), ' Pa ss ');
    await s.user.click(s.submit());

    expect(env.auth.signInWithPassword).toHaveBeenCalledWith('ann@x.io', ' Pa ss ');
    expect(s.submit()).toHaveTextContent('login.going');
    expect(s.submit()).toBeDisabled();

    await act(async () =>
      reply.resolve({ error: { code: 'invalid_credentials', message: 'Invalid login credentials' } }),
    );
    expect(s.alert()).toBe('login.err.invalid');
    expect(s.submit()).toHaveTextContent('login.go');
    expect(s.submit()).toBeEnabled();
    expect(s.email()).toHaveValue('  ann@x.io ');
    expect(s.password()).toHaveValue(' Pa ss ');
  });

  it.each([
    [
      'an unconfirmed address',
      { error: { code: 'email_not_confirmed', message: 'Email not confirmed' } },
      'login.err.unconfirmed',
    ],
    ['a message that matches no row', { error: { message: 'Database Is Resting' } }, 'Database Is Resting'],
  ])('shows %s through the error mapping', async (_case, outcome, shown) => {
    env.auth.signInWithPassword.mockResolvedValueOnce(outcome);
    const s = setup();
    await s.user.type(s.email(), 'a@b.c');
    await s.user.type(s.password(), 'x{Enter}');
    expect(s.alert()).toBe(shown);
  });

  it('maps a thrown failure, and gives up waiting after 15 seconds with the network text', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    env.auth.signInWithPassword.mockRejectedValueOnce(new TypeError('Failed to fetch'));
    env.auth.signInWithPassword.mockReturnValueOnce(new Promise(() => {}));
    const s = setup();
    fireEvent.change(s.email(), { target: { value: 'a@b.c' } });
    fireEvent.change(s.password(), { target: { value: 'x' } });
    await act(async () => fireEvent.click(s.submit()));
    expect(s.alert()).toBe('login.err.network');

    await act(async () => fireEvent.click(s.submit()));
    expect(s.alert()).toBeNull();
    expect(s.submit()).toBeDisabled();
    await act(async () => vi.advanceTimersByTimeAsync(15_000));
    expect(s.alert()).toBe('login.err.network');
    expect(s.submit()).toBeEnabled();
  });

  it('submits on Enter only in the password field, and only when the button is enabled', async () => {
    const s = setup();
    await s.user.type(s.password(), 'secret{Enter}');
    expect(env.auth.signInWithPassword).not.toHaveBeenCalled();
    await s.user.type(s.email(), 'a@b.c{Enter}');
    expect(env.auth.signInWithPassword).not.toHaveBeenCalled();
    await s.user.type(s.password(), '{Enter}');
    expect(env.auth.signInWithPassword).toHaveBeenCalledTimes(1);
  });

  it('toggles the password display with an eye button that Tab passes over', async () => {
    const s = setup();
    const eye = screen.getByRole('button', { name: '显示密码' });
    expect(eye).toHaveAttribute('tabindex', '-1');
    expect(s.password()).toHaveAttribute('type', 'password');
    await s.user.click(eye);
    expect(s.password()).toHaveAttribute('type', 'text');

    await s.user.click(s.password());
    await s.user.tab();
    expect(s.link('login.forgot')).toHaveFocus();
  });
});

describe('signing up', () => {
  async function signUpWith(password: string, agree = true) {
    const s = setup();
    await s.user.click(s.link('login.toSignup'));
    await s.user.type(s.email(), ' new@x.io');
    await s.user.type(s.password(), password);
    if (agree) await s.user.click(screen.getByRole('checkbox'));
    return s;
  }

  it('keeps the button off until the agreement is ticked', async () => {
    const s = await signUpWith(strong, false);
    expect(screen.getByRole('heading')).toHaveTextContent('login.signup');
    expect(s.submit()).toBeDisabled();
    await s.user.click(screen.getByRole('checkbox'));
    expect(s.submit()).toBeEnabled();
  });

  it.each(['Abcdefg1', 'abcdefg!', 'Abcde!1'])(
    'refuses the weak password %j without asking the server',
    async (password) => {
      const s = await signUpWith(password);
      await s.user.click(s.submit());
      expect(s.alert()).toBe('login.err.weak');
      expect(env.auth.signUp).not.toHaveBeenCalled();
    },
  );

  it.each([
    ['a known address', { error: null, user: { id: 'u', identities: [] }, session: null }, 'login.err.exists', null],
    [
      'a confirmation to come',
      { error: null, user: { id: 'u', identities: [{}] }, session: null },
      null,
      'login.info.sent',
    ],
    [
      'an immediate session',
      { error: null, user: { id: 'u', identities: [{}] }, session: { access_token: 't', user: { id: 'u' } } },
      null,
      null,
    ],
    [
      'a refusal',
      { error: { code: 'over_email_send_rate_limit', message: 'x' }, user: null, session: null },
      'login.err.rate',
      null,
    ],
  ])('with %s shows the right box', async (_case, reply, error, info) => {
    env.auth.signUp.mockResolvedValueOnce(reply);
    const s = await signUpWith('Abcd efg');
    await s.user.click(s.submit());
    expect(env.auth.signUp).toHaveBeenCalledWith('new@x.io', 'Abcd efg');
    expect(s.alert()).toBe(error);
    expect(s.status()).toBe(info);
  });

  it('opens the terms and privacy addresses of the build in a new window without ticking the box', async () => {
    vi.stubEnv('TENVRA_TERMS_URL', 'https://tenvra.test/terms');
    vi.stubEnv('TENVRA_PRIVACY_URL', 'https://tenvra.test/privacy');
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    const s = await signUpWith(strong, false);
    await s.user.click(screen.getByRole('link', { name: 'login.terms' }));
    await s.user.click(screen.getByRole('link', { name: 'login.privacy' }));
    expect(open.mock.calls).toEqual([
      ['https://tenvra.test/terms', '_blank', 'noopener'],
      ['https://tenvra.test/privacy', '_blank', 'noopener'],
    ]);
    expect(screen.getByRole('checkbox')).not.toBeChecked();
  });
});

describe('resetting the password', () => {
  async function toStepTwo() {
    const s = setup(vi.fn());
    await s.user.type(s.email(), ' ann@x.io ');
    await s.user.click(s.link('login.forgot'));
    expect(screen.queryByPlaceholderText(/password/)).toBeNull();
    expect(screen.queryByRole('button', { name: 'login.backLocal' })).toBeNull();
    await s.user.click(s.submit());
    expect(env.auth.resetPasswordForEmail).toHaveBeenCalledWith('ann@x.io');
    expect(s.status()).toBe('login.info.code');
    expect(s.email()).toBeDisabled();
    expect(s.submit()).toHaveTextContent('login.resetDo');
    return s;
  }

  it('verifies the code before judging the new password, and does not spend the code again on the retry', async () => {
    const order: string[] = [];
    env.auth.verifyRecoveryCode.mockImplementation(async () => (order.push('verify'), { error: null }));
    env.auth.updatePassword.mockImplementation(async () => (order.push('update'), { error: null }));
    env.signOut.mockImplementation(async () => void order.push('signOut'));
    const s = await toStepTwo();
    await s.user.type(s.code(), ' 123456 ');
    await s.user.type(s.password(), 'weakpass');
    await s.user.click(s.submit());
    expect(order).toEqual(['verify']);
    expect(env.auth.verifyRecoveryCode).toHaveBeenCalledWith('ann@x.io', '123456');
    expect(s.alert()).toBe('login.err.weak');

    await s.user.clear(s.password());
    await s.user.type(s.password(), strong);
    await s.user.click(s.submit());
    expect(order).toEqual(['verify', 'update', 'signOut']);
    expect(env.auth.updatePassword).toHaveBeenCalledWith(strong);
    expect(screen.getByRole('heading')).toHaveTextContent('login.title');
    expect(s.status()).toBe('login.info.reset');
    expect(s.email()).toHaveValue(' ann@x.io ');
    expect(s.email()).toBeEnabled();
    expect(s.password()).toHaveValue('');
  });

  it('stops at a wrong code without touching the password', async () => {
    env.auth.verifyRecoveryCode.mockResolvedValueOnce({
      error: { code: 'otp_expired', message: 'Token has expired or is invalid' },
    });
    const s = await toStepTwo();
    await s.user.type(s.code(), '000000');
    await s.user.type(s.password(), 'weak');
    await s.user.click(s.submit());
    expect(s.alert()).toBe('login.err.otp');
    expect(env.auth.updatePassword).not.toHaveBeenCalled();
  });

  it('back to sign-in ends the reset: the next one starts at step 1 with an empty code', async () => {
    const s = await toStepTwo();
    await s.user.type(s.code(), '123456');
    await s.user.type(s.password(), 'weak');
    await s.user.click(s.submit());
    expect(s.alert()).toBe('login.err.weak');
    await s.user.click(s.link('login.backSignin'));
    // The code was accepted, so the session it opened is closed again.
    expect(env.signOut).toHaveBeenCalledTimes(1);
    expect(s.alert()).toBeNull();
    expect(screen.getByRole('button', { name: 'login.backLocal' })).toBeInTheDocument();

    await s.user.click(s.link('login.forgot'));
    expect(s.submit()).toHaveTextContent('login.sendCode');
    await s.user.click(s.submit());
    expect(s.code()).toHaveValue('');
    expect(env.auth.verifyRecoveryCode).toHaveBeenCalledTimes(1);
  });
});

describe('around the form', () => {
  it('offers the way back to local use only when given one', async () => {
    const onBack = vi.fn();
    const s = setup(onBack);
    await s.user.click(s.link('login.backLocal'));
    expect(onBack).toHaveBeenCalledTimes(1);
    cleanup();

    setup();
    expect(screen.queryByRole('button', { name: 'login.backLocal' })).toBeNull();
  });

  it('says plainly that no server is configured, with no form to fill', async () => {
    env.configured = false;
    const onBack = vi.fn();
    const { unmount } = render(<SignInScreen onBack={onBack} />);
    expect(screen.getByRole('status')).toHaveTextContent('未配置云端服务，暂时无法登录。');
    expect(screen.queryByRole('textbox')).toBeNull();
    expect(screen.queryByRole('button', { name: submitName })).toBeNull();
    await userEvent.click(screen.getByRole('button', { name: 'login.backLocal' }));
    expect(onBack).toHaveBeenCalled();
    unmount();

    render(<SignInScreen />);
    expect(screen.queryByRole('button')).toBeNull();
  });

  it('reads its texts from the dictionary of the chosen language', () => {
    window.localStorage.setItem('tenvra_lang', 'zh');
    render(
      <I18nProvider>
        <SignInScreen />
      </I18nProvider>,
    );
    expect(screen.getByText('关系星图')).toBeInTheDocument();
    expect(screen.getByRole('heading')).toHaveTextContent('登录');
    expect(screen.getByPlaceholderText('邮箱')).toBeInTheDocument();
    window.localStorage.removeItem('tenvra_lang');
  });
});
