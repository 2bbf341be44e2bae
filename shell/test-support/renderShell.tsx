import { act, render } from '@testing-library/react';
import { vi } from 'vitest';
import type { Session } from '../../data/backend';
import { I18nProvider } from '../i18n';
import { MainShell } from '../MainShell';

/** Lets pending promises and due timers run inside React's act. */
export async function advance(ms = 0) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

export async function renderShell(session: Session | null = null) {
  window.localStorage.setItem('tenvra_lang', 'zh');
  const view = render(
    <I18nProvider>
      <MainShell session={session} />
    </I18nProvider>,
  );
  await advance();
  return view;
}
