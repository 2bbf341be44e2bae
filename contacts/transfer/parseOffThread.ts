// Parsing a vCard file in a worker, with the window's own sliced parsing where no worker starts.
import { ImportFormatError, type ParseResult } from './draft';
import { parseVcardsInSteps, type Progress } from './readImport';

export type ParseReply =
  | { kind: 'progress'; done: number; total: number }
  | { kind: 'done'; json: string }
  | { kind: 'refused'; message: string };

function startWorker(): Worker | null {
  if (typeof Worker === 'undefined') return null;
  try {
    return new Worker(new URL('./parseWorker.ts', import.meta.url), { type: 'module' });
  } catch {
    return null;
  }
}

export function parseVcardsOffThread(text: string, progress: Progress): Promise<ParseResult> {
  const worker = startWorker();
  if (!worker) return parseVcardsInSteps(text, progress);
  return new Promise<ParseResult>((resolve, reject) => {
    worker.onmessage = (event: MessageEvent<ParseReply>) => {
      const reply = event.data;
      if (reply.kind === 'progress') {
        progress(reply.done, reply.total);
        return;
      }
      worker.terminate();
      if (reply.kind === 'done') resolve(JSON.parse(reply.json) as ParseResult);
      else reject(new ImportFormatError(reply.message));
    };
    // A worker that cannot load its script: the file is read here instead, as before.
    worker.onerror = (event) => {
      event.preventDefault();
      worker.terminate();
      parseVcardsInSteps(text, progress).then(resolve, reject);
    };
    worker.postMessage(text);
  });
}
