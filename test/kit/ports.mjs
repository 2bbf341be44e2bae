// A free loopback port, for every server and driver a test or benchmark starts.
import { createServer } from 'node:net';

/** Asks the system for a free port on 127.0.0.1 and releases it again. */
export function freePort() {
  return new Promise((done, fail) => {
    const probe = createServer();
    probe.once('error', fail);
    probe.listen(0, '127.0.0.1', () => {
      const address = probe.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      probe.close(() => done(port));
    });
  });
}
