// Shared pieces of the host benchmarks: process-tree memory and CPU, number format. The app under
// WebKitWebDriver comes from the test kit (test/kit/appDriver.mjs).
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';

export const fmt = (n, digits = 1) => n.toFixed(digits);

function childrenOf(pid) {
  const kids = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid === pid) kids.push(Number(entry));
    } catch {
      // gone
    }
  }
  return kids;
}

export function processTree(pid) {
  const all = [pid];
  for (let i = 0; i < all.length; i++) all.push(...childrenOf(all[i]));
  return all;
}

/** Proportional set size of a process and all its descendants, in MiB. */
export function treePssMiB(pid) {
  let kib = 0;
  for (const p of processTree(pid)) {
    try {
      const m = readFileSync(`/proc/${p}/smaps_rollup`, 'utf8').match(/^Pss:\s+(\d+) kB/m);
      if (m) kib += Number(m[1]);
    } catch {
      // exited meanwhile
    }
  }
  return kib / 1024;
}

export function pidOfChild(parentPid, name) {
  return processTree(parentPid).find((p) => {
    try {
      return readFileSync(`/proc/${p}/comm`, 'utf8').trim() === name;
    } catch {
      return false;
    }
  });
}

export function sqliteVersion() {
  return execFileSync('sqlite3', ['--version']).toString().split(' ')[0];
}

const ticksPerSecond = Number(execFileSync('getconf', ['CLK_TCK']).toString().trim());

/** User and system CPU time of a process and all its descendants, seconds. */
export function treeCpuSeconds(pid) {
  let ticks = 0;
  for (const p of processTree(pid)) {
    try {
      const fields = readFileSync(`/proc/${p}/stat`, 'utf8').split(') ')[1].split(' ');
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch {
      // exited meanwhile
    }
  }
  return ticks / ticksPerSecond;
}

/** CPU seconds of every thread in a process tree, keyed "process/thread name (tid)". */
export function threadCpuSeconds(pid) {
  const out = {};
  for (const p of processTree(pid)) {
    let comm = '?';
    try {
      comm = readFileSync(`/proc/${p}/comm`, 'utf8').trim();
      for (const t of readdirSync(`/proc/${p}/task`)) {
        const stat = readFileSync(`/proc/${p}/task/${t}/stat`, 'utf8');
        const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        out[`${comm}/${name} (${t})`] = (Number(fields[11]) + Number(fields[12])) / ticksPerSecond;
      }
    } catch {
      // exited meanwhile
    }
  }
  return out;
}
