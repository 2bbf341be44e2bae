// Where the built programs are, for tests and benchmarks started from any folder.
import { resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const repoRoot = fileURLToPath(new URL('../..', import.meta.url)).replace(/\/$/, '');
/** The desktop app; TENVRA_BINARY names another build. */
export const appBinary = process.env.TENVRA_BINARY ?? resolve(repoRoot, 'build/tenvra');
export const serverBinary = resolve(repoRoot, 'build/tenvra-server');
