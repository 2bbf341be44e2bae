// Settles a large node list off the window's thread (see layoutOffThread.ts).
import { settleInSlices } from './layoutOffThread';
import type { LayoutNode } from './layoutBuffers';

self.onmessage = (event: MessageEvent<LayoutNode[]>) => {
  settleInSlices(event.data, (reply) =>
    (self as unknown as Worker).postMessage(reply, [reply.px.buffer, reply.py.buffer]),
  );
};
