// The measured work, bundled once and run unchanged in Node, headless Chromium and the app's WebKit.
import { decodeBase64 } from '../../data/base64';
import { deriveE2EEKey, newSalt, openRow, openRows, sealRow, sealRows } from '../../data/e2ee';
import { sampleContact } from '../../test/kit/sampleContact.mjs';
import { median } from '../../test/kit/stats.mjs';

export interface E2EEFigures {
  runtime: string;
  rows: number;
  deriveMs: number;
  sealAllMs: number;
  openAllMs: number;
  sealOneByOneMs: number;
  openOneByOneMs: number;
  rawDecryptAllMs: number;
  opened: number;
}

async function timed(runs: number, work: () => Promise<unknown>): Promise<number> {
  const times: number[] = [];
  for (let r = 0; r < runs; r++) {
    const t0 = performance.now();
    await work();
    times.push(performance.now() - t0);
  }
  return median(times);
}

/** Median times over `runs` of: key derivation, sealing and opening `rows` contacts at once and one by one. */
export async function runE2EEBench(runtime: string, rows: number, runs: number): Promise<E2EEFigures> {
  const salt = newSalt();
  const deriveMs = await timed(runs, () => deriveE2EEKey('correct horse battery staple', salt));
  const key = await deriveE2EEKey('correct horse battery staple', salt);
  const plain = Array.from({ length: rows }, (_, i) => sampleContact(i, 'bench-user'));
  const sealed = await sealRows(key, 'contacts', plain);
  let opened = 0;
  const sealAllMs = await timed(runs, () => sealRows(key, 'contacts', plain));
  const openAllMs = await timed(runs, async () => {
    opened = (await openRows(key, 'contacts', sealed)).filter((r) => r !== null).length;
  });
  const sealOneByOneMs = await timed(runs, async () => {
    for (const row of plain) await sealRow(key, 'contacts', row);
  });
  const openOneByOneMs = await timed(runs, async () => {
    for (const row of sealed) await openRow(key, 'contacts', row);
  });
  // The floor: the AES-GCM decryptions alone, all started at once, without base64, UTF-8 or JSON.
  const bytes = sealed.map((row) => decodeBase64(row.enc)!);
  const rawDecryptAllMs = await timed(runs, () =>
    Promise.all(
      bytes.map((b) =>
        crypto.subtle.decrypt(
          { name: 'AES-GCM', iv: b.subarray(0, 12) as BufferSource },
          key,
          b.subarray(12) as BufferSource,
        ),
      ),
    ),
  );
  return { runtime, rows, deriveMs, sealAllMs, openAllMs, sealOneByOneMs, openOneByOneMs, rawDecryptAllMs, opened };
}
