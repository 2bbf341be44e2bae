// Lookups over the node list and the edge pulses, built once per list rather than once per frame.
// A list is replaced as a whole when the map shows other nodes (installNodes), never changed in
// place, so its identity says when an index is stale.
import type { EdgePulse } from './layout';
import type { StarNode } from './types';

const byIdOf = new WeakMap<readonly StarNode[], Map<string, StarNode>>();
const pulsesOf = new WeakMap<readonly EdgePulse[], Map<string, EdgePulse[]>>();

/** The list's nodes by id. */
export function nodesById(nodes: readonly StarNode[]): ReadonlyMap<string, StarNode> {
  let byId = byIdOf.get(nodes);
  if (!byId) {
    byId = new Map();
    for (const node of nodes) byId.set(node.id, node);
    byIdOf.set(nodes, byId);
  }
  return byId;
}

/** The pulses by the id of the node whose edge they travel; the pulses themselves move in place. */
export function pulsesByNode(pulses: readonly EdgePulse[]): ReadonlyMap<string, readonly EdgePulse[]> {
  let byNode = pulsesOf.get(pulses);
  if (!byNode) {
    byNode = new Map();
    for (const p of pulses) {
      const list = byNode.get(p.nodeId);
      if (list) list.push(p);
      else byNode.set(p.nodeId, [p]);
    }
    pulsesOf.set(pulses, byNode);
  }
  return byNode;
}
