import { AppRoot } from './AppRoot';
import { I18nProvider } from './i18n';

export function App({ firstViewFaces }: { firstViewFaces?: Promise<unknown> }) {
  return (
    <I18nProvider>
      <AppRoot firstViewFaces={firstViewFaces} />
    </I18nProvider>
  );
}
