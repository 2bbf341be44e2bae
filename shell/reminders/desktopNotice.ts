// Sends the day's notice through the host, which hands it to the desktop's notification service.
import { hostInvoke } from '../../data/hostMarker';

/** The event the host fires on the page when the user clicks the notice. */
export const noticeActivatedEvent = 'tenvra:notice-activated';

export async function sendDesktopNotice(title: string, body: string): Promise<boolean> {
  const invoke = hostInvoke();
  if (!invoke) return false;
  await invoke('plugin:notification|notify', { title, body });
  return true;
}
