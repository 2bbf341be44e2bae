export { CommandPalette, type CommandPaletteProps } from './CommandPalette';
export { buildPaletteItems, MAX_CONTACT_ITEMS, type PaletteCommand, type PaletteItem } from './paletteItems';
