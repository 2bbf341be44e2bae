import { newId } from '../data/records';

export const deviceIdKey = 'tenvra_device_id';

/** Owner id used while nobody is signed in; kept so every start uses the same one. */
export function readDeviceId(storage: () => Storage | null | undefined = () => window.localStorage): string {
  try {
    const store = storage();
    if (!store) return 'local-device';
    let id = store.getItem(deviceIdKey);
    if (!id) {
      id = `dev-${newId()}`;
      store.setItem(deviceIdKey, id);
    }
    return id;
  } catch {
    return 'local-device';
  }
}
