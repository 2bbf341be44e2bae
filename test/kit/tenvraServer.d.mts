import type { ChildProcess } from 'node:child_process';

export const goodPassword: string;
export function newEmail(): string;
export function ownerPsql(dataDir: string): string[];

export interface OutputOptions {
  /** The request lines on stderr are kept only while the log is shorter than this. */
  logLimit?: number;
  onStderr?: (text: string) => void;
}

export interface SpawnedServer {
  url: string;
  anonKey: string;
  dataDir: string;
  child: ChildProcess;
  /** What the server (and its start script) wrote so far. */
  log(): string;
  stop(): Promise<void>;
}

export interface SpawnedPeer {
  url: string;
  child: ChildProcess;
  log(): string;
  stop(): Promise<void>;
}

export function spawnServer(
  options?: OutputOptions & { env?: Record<string, string>; prefix?: string },
): Promise<SpawnedServer>;
export function spawnPeer(
  dataDir: string,
  options?: OutputOptions & { env?: Record<string, string> },
): Promise<SpawnedPeer>;
