// Kept gradients, pictures and layers are what make a frame cheap in a web view that rasterises
// every canvas call in software. A benchmark turns them off to measure what they save; the app
// never does. Both settings draw through the same painters, so they draw the same map.
let keeping = true;

/** Whether gradients, pictures and layers are kept between frames (always, outside benchmarks). */
export function drawCachesOn(): boolean {
  return keeping;
}

/** Benchmark hook: `false` makes every frame build its gradients and paint its parts afresh. */
export function setDrawCaches(on: boolean): void {
  keeping = on;
}
