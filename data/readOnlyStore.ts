// The local database opened for reading only (its folder or file cannot be written):
// the data is shown, and every change is refused with one clear text before it is tried.
export const readOnlyMessage = '本地数据库只读（所在文件夹或文件不可写），修改未保存';

export class ReadOnlyStoreError extends Error {
  constructor() {
    super(readOnlyMessage);
    this.name = 'ReadOnlyStoreError';
  }
}

export function isReadOnlyStoreError(error: unknown): error is ReadOnlyStoreError {
  return error instanceof ReadOnlyStoreError;
}
