export { SyncSettingsPanel, type SyncSettingsPanelProps } from './SyncSettingsPanel';
