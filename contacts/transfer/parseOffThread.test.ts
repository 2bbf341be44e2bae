import { afterEach, describe, expect, it, vi } from 'vitest';
import { parseVcardsOffThread, type ParseReply } from './parseOffThread';
import { parseVcards } from './vcard';

const text = ['BEGIN:VCARD', 'VERSION:3.0', 'FN:王小明', 'TEL:13900000000', 'END:VCARD', ''].join('\r\n');

/** A worker that answers each message with `replies`, or fails to load its script. */
function fakeWorker(replies: ParseReply[] | 'fails to load') {
  const made = { terminated: 0 };
  class FakeWorker {
    onmessage: ((event: MessageEvent<ParseReply>) => void) | null = null;
    onerror: ((event: ErrorEvent) => void) | null = null;
    postMessage() {
      setTimeout(() => {
        if (replies === 'fails to load') this.onerror?.({ preventDefault() {} } as ErrorEvent);
        else for (const data of replies) this.onmessage?.({ data } as MessageEvent<ParseReply>);
      }, 0);
    }
    terminate() {
      made.terminated++;
    }
  }
  vi.stubGlobal('Worker', FakeWorker);
  return made;
}

afterEach(() => vi.unstubAllGlobals());

describe('parseVcardsOffThread', () => {
  it('passes on the worker’s progress and result, and ends the worker', async () => {
    const result = parseVcards(text);
    const made = fakeWorker([
      { kind: 'progress', done: 500, total: 1000 },
      { kind: 'done', json: JSON.stringify(result) },
    ]);
    const progress = vi.fn();
    await expect(parseVcardsOffThread(text, progress)).resolves.toEqual(result);
    expect(progress).toHaveBeenCalledWith(500, 1000);
    expect(made.terminated).toBe(1);
  });

  it('refuses the file with the worker’s reason', async () => {
    fakeWorker([{ kind: 'refused', message: '文件里没有名片（找不到 BEGIN:VCARD）' }]);
    await expect(parseVcardsOffThread('x', () => {})).rejects.toThrow('文件里没有名片（找不到 BEGIN:VCARD）');
  });

  it('reads the file in the window when no worker can start', async () => {
    fakeWorker('fails to load');
    const progress = vi.fn();
    await expect(parseVcardsOffThread(text, progress)).resolves.toEqual(parseVcards(text));
    vi.unstubAllGlobals();
    vi.stubGlobal('Worker', undefined);
    await expect(parseVcardsOffThread(text, progress)).resolves.toEqual(parseVcards(text));
  });
});
