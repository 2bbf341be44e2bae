// The few outside services that the root and the shell use, gathered in one place
// so that the shell's tests can replace them together.
export { chooseDataSource, isDesktopHost, localInitError, localOpenFailure } from '../data/dataSource';
export type { LocalOpenFailure } from '../data/dataSource';
export { getBackend } from '../data/backend';
export type { Session } from '../data/backend';
