import { afterEach, describe, expect, it, vi } from 'vitest';
import { BackendError, backendConfigured, backendSettings, createLocalOnlyBackend, getBackend } from './backend';

afterEach(() => {
  vi.unstubAllEnvs();
  vi.restoreAllMocks();
});

describe('backend settings', () => {
  it.each([
    ['both set', 'https://example.test', 'anon-key', true],
    ['no key', 'https://example.test', '', false],
    ['no address', '', 'anon-key', false],
    ['blank values', '  ', ' ', false],
  ])('counts as configured only with address and key (%s)', (_case, url, key, configured) => {
    vi.stubEnv('TENVRA_BACKEND_URL', url);
    vi.stubEnv('TENVRA_BACKEND_KEY', key);
    expect(backendConfigured()).toBe(configured);
    if (configured) expect(backendSettings()).toEqual({ url, key });
  });
});

describe('local-only backend client', () => {
  it('is shared and signed out', async () => {
    expect(getBackend()).toBe(getBackend());
    expect(await getBackend().getSession()).toBeNull();
    await expect(getBackend().signOut()).resolves.toBeUndefined();
  });

  it('reports the signed-out state once, after subscribing returns', async () => {
    const client = createLocalOnlyBackend();
    const seen: unknown[] = [];
    client.onAuthStateChange((event, session) => seen.push([event, session]));
    expect(seen).toEqual([]);
    await Promise.resolve();
    expect(seen).toEqual([['INITIAL_SESSION', null]]);

    const late = vi.fn();
    client.onAuthStateChange(late)();
    await Promise.resolve();
    expect(late).not.toHaveBeenCalled();
  });

  it('refuses function calls without a status and without any request', async () => {
    const fetch = vi.spyOn(globalThis, 'fetch');
    const failure = await createLocalOnlyBackend()
      .invokeFunction('ai-assist', { task: 'weekly' })
      .catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(BackendError);
    expect((failure as BackendError).status).toBeUndefined();
    expect(fetch).not.toHaveBeenCalled();
  });
});
