// The one scheme every edit follows: show the change at once, ask the store to keep it,
// and when the store refuses, take back exactly that change and say why in red.
import { isReadOnlyStoreError } from '../data/readOnlyStore';
import type { ShowToast } from './useToast';

/**
 * Takes back what one change did. Fields that a later change has overwritten in the meantime
 * keep the later value, so a refusal never clobbers an edit that started after it.
 */
export type Undo = () => void;

export interface OptimisticEdit {
  /** The log tag of a refusal: the handler's name. */
  tag: string;
  /** Shows the change and hands back what takes it back. */
  apply(): Undo;
  /** Asks the data source to keep the change. */
  store(): Promise<void>;
  /** The confirmation once the change is kept; none for a silent edit. */
  successText?: string;
  /** The red text of a refusal. */
  failureText(error: unknown): string;
}

/** Resolves to whether the change was kept. Nothing is retried. */
export async function applyOptimistic(edit: OptimisticEdit, showToast: ShowToast): Promise<boolean> {
  const undo = edit.apply();
  try {
    await edit.store();
  } catch (error) {
    console.warn(`[${edit.tag}]`, error);
    undo();
    // A read-only store says why in one text; the handler's own text would hide it.
    showToast(isReadOnlyStoreError(error) ? error.message : edit.failureText(error), 'err');
    return false;
  }
  if (edit.successText !== undefined) showToast(edit.successText);
  return true;
}
