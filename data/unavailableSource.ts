// Stands in for the cloud data source until it exists: shows an empty network and
// refuses every write, so nothing looks saved that was not.
import type { DataSource, LoadResult } from './records';

export const unavailableWriteMessage = '云端数据源尚未接入，本次修改未保存';

async function refuse(): Promise<never> {
  throw new Error(unavailableWriteMessage);
}

export function createUnavailableSource(): DataSource {
  return {
    async load(): Promise<LoadResult> {
      return { contacts: [], categories: [], reminders: {} };
    },
    createContact: refuse,
    updateContact: refuse,
    bulkAssignCategory: refuse,
    createCategory: refuse,
    updateCategory: refuse,
    deleteCategory: refuse,
    setReminder: refuse,
    subscribe() {
      return () => {};
    },
  };
}
