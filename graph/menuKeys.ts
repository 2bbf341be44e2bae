// Where arrow, Home and End keys move focus in a menu of `count` items, from the item at `at`
// (-1 when focus is elsewhere): the index to focus, or -1 when the key is not a menu key.
export function menuKeyTarget(key: string, at: number, count: number): number {
  if (count === 0) return -1;
  switch (key) {
    case 'ArrowDown':
      return (at + 1) % count;
    case 'ArrowUp':
      return (at - 1 + count) % count;
    case 'Home':
      return 0;
    case 'End':
      return count - 1;
    default:
      return -1;
  }
}
