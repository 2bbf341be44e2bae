// Statistics the benchmarks print. Plain and free of Node APIs: bundled bodies run it in pages too.

/** The middle value; for an even count, the mean of the two middle values. NaN when there are none. */
export function median(values) {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}
