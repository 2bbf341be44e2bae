// The app's memory as the benchmarks read it, and where the web process's part of it goes.
//
// The proportional set size (PSS) of the process tree divides each page of a shared library among
// every process that maps it, including other WebKit programs running on the machine: on a shared
// build machine the same app at rest moves by tens of MiB as other runs start and stop. So beside
// the PSS the benchmarks read the tree "as if alone": its anonymous and shared-memory pages plus
// the resident pages of every mapped file counted once for the tree, whoever else maps them.
import { readFileSync, openSync, readSync, closeSync } from 'node:fs';
import { median } from '../../test/kit/stats.mjs';
import { processTree } from './common.mjs';

const kib = (text, key) => Number((text.match(new RegExp(`^${key}:\\s+(\\d+) kB`, 'm')) ?? [0, 0])[1]);

function commOf(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return null;
  }
}

/** Resident KiB of each mapped file of a process, by path. */
function fileRss(pid) {
  const files = new Map();
  let path = null;
  for (const line of readFileSync(`/proc/${pid}/smaps`, 'utf8').split('\n')) {
    const head = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ (\d+)\s*(.*)$/.exec(line);
    if (head) {
      path = head[1] !== '0' && head[2].startsWith('/') ? head[2] : null;
      continue;
    }
    if (path === null) continue;
    const rss = /^Rss:\s+(\d+) kB/.exec(line);
    if (rss) files.set(path, (files.get(path) ?? 0) + Number(rss[1]));
  }
  return files;
}

/**
 * One reading of the tree under `pid`, MiB: its PSS, its anonymous (and shared-memory) pages, the
 * file pages counted once for the tree, and the anonymous memory of each process by name.
 */
export function readTree(pid) {
  let pss = 0;
  let anon = 0;
  const byProcess = {};
  const files = new Map();
  for (const p of processTree(pid)) {
    const comm = commOf(p);
    if (comm === null || comm === 'WebKitWebDriver') continue;
    try {
      const rollup = readFileSync(`/proc/${p}/smaps_rollup`, 'utf8');
      const own = kib(rollup, 'Pss_Anon') + kib(rollup, 'Pss_Shmem');
      pss += kib(rollup, 'Pss');
      anon += own;
      byProcess[comm] = (byProcess[comm] ?? 0) + own / 1024;
      // A file mapped by several processes of the tree is counted once, by its largest resident part.
      for (const [path, rss] of fileRss(p)) files.set(path, Math.max(files.get(path) ?? 0, rss));
    } catch {
      // exited meanwhile
    }
  }
  let file = 0;
  for (const rss of files.values()) file += rss;
  return { pss: pss / 1024, anon: anon / 1024, file: file / 1024, alone: (anon + file) / 1024, byProcess };
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/**
 * `count` readings of the tree `gapMs` apart, and their medians: a collection or a cache filling
 * in the middle of a single reading moves it by tens of MiB.
 */
export async function readTreeSteadily(pid, count = 5, gapMs = 1000) {
  const readings = [];
  for (let i = 0; i < count; i++) {
    if (i > 0) await sleep(gapMs);
    readings.push(readTree(pid));
  }
  const mid = (key) => median(readings.map((r) => r[key]));
  const names = Object.keys(readings.at(-1).byProcess);
  return {
    pss: mid('pss'),
    anon: mid('anon'),
    file: mid('file'),
    alone: mid('alone'),
    byProcess: Object.fromEntries(names.map((n) => [n, median(readings.map((r) => r.byProcess[n] ?? 0))])),
    spread: Math.max(...readings.map((r) => r.pss)) - Math.min(...readings.map((r) => r.pss)),
    count,
    gapMs,
  };
}

/** The web content process of the tree under `pid`. */
export function webProcessOf(pid) {
  return processTree(pid).find((p) => commOf(p)?.startsWith('WebKitWebProces'));
}

/**
 * Where a web process's anonymous memory lies, MiB: the C library's main heap, blocks it mapped
 * on their own (large allocations), executable memory (compiled script), and the rest.
 */
export function webAnonKinds(pid) {
  const kinds = { heap: 0, mappedBlocks: 0, code: 0, other: 0 };
  let kind = null;
  for (const line of readFileSync(`/proc/${pid}/smaps`, 'utf8').split('\n')) {
    const head = /^([0-9a-f]+)-([0-9a-f]+) (\S+) \S+ \S+ \d+\s*(.*)$/.exec(line);
    if (head) {
      const size = parseInt(head[2], 16) - parseInt(head[1], 16);
      const name = head[4];
      if (name === '[heap]') kind = 'heap';
      else if (name.startsWith('/') || name.startsWith('[')) kind = name.startsWith('/') ? null : 'other';
      else if (head[3].includes('x')) kind = 'code';
      // The C library maps an allocation of 128 KiB or more on its own, a page or so over its size.
      else if (size >= 128 << 10 && size <= 32 << 20) kind = 'mappedBlocks';
      else kind = 'other';
      continue;
    }
    const anon = /^Anonymous:\s+(\d+) kB/.exec(line);
    if (anon && kind) kinds[kind] += Number(anon[1]) / 1024;
  }
  return kinds;
}

/**
 * The web view's tables of font ranges in a web process: for each font size a page uses, every
 * bundled face's character ranges, 16-byte {from, to, face} entries in ascending order, in a block
 * of its own. Read from the process's memory (a child of this one); null where that is not allowed.
 */
export function fontRangeTables(pid) {
  let fd;
  try {
    fd = openSync(`/proc/${pid}/mem`, 'r');
  } catch {
    return null;
  }
  let count = 0;
  let bytes = 0;
  const probe = Buffer.alloc(16 * 8);
  try {
    for (const line of readFileSync(`/proc/${pid}/maps`, 'utf8').split('\n')) {
      const f = line.trim().split(/\s+/);
      if (f.length !== 5 || f[1] !== 'rw-p') continue;
      const [start, end] = f[0].split('-').map((x) => BigInt(`0x${x}`));
      const size = Number(end - start);
      if (size < 128 << 10 || size > 4 << 20) continue;
      try {
        // Past the allocator's 16-byte header of the block.
        readSync(fd, probe, 0, probe.length, start + 16n);
      } catch {
        continue;
      }
      if (looksLikeRanges(probe)) {
        count++;
        bytes += size;
      }
    }
  } catch {
    return null;
  } finally {
    closeSync(fd);
  }
  return { count, mib: bytes / 1048576 };
}

function looksLikeRanges(buf) {
  let previous = -1;
  for (let i = 0; i < buf.length / 16; i++) {
    const from = buf.readUInt32LE(i * 16);
    const to = buf.readUInt32LE(i * 16 + 4);
    const face = buf.readBigUInt64LE(i * 16 + 8);
    if (from < previous || from > to || to > 0x10ffff || face < 0x10000n || face >= 0x800000000000n) return false;
    previous = from;
  }
  return true;
}

/**
 * Follows the script engine's collection log (the app run with JSC_logGC=1, its standard error
 * given here): the live script heap after the last collection, MiB, or null before the first.
 */
export function followScriptHeap(stream) {
  // Workers have heaps of their own, shut down with them; the page's is the largest one left.
  const heaps = new Map();
  let pending = '';
  stream.setEncoding('utf8');
  stream.on('data', (chunk) => {
    const lines = (pending + chunk).split('\n');
    pending = lines.pop();
    for (const line of lines) {
      const heap = /^\[GC<(\w+)>: /.exec(line)?.[1];
      if (!heap) continue;
      if (/: shutdown /.test(line)) heaps.delete(heap);
      const end = /=> (\d+)kb, p=/.exec(line);
      if (end) heaps.set(heap, Number(end[1]) / 1024);
    }
  });
  return () => (heaps.size ? Math.max(...heaps.values()) : null);
}
