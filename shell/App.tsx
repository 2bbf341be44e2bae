import { AppRoot } from './AppRoot';
import { I18nProvider } from './i18n';

export function App() {
  return (
    <I18nProvider>
      <AppRoot />
    </I18nProvider>
  );
}
