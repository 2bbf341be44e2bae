import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, test } from 'vitest';
import { composite, contrastRatio, parseHex, readTokens, relativeLuminance, type Rgb } from './contrast';

const rgb = (hex: string): Rgb => parseHex(hex).rgb;

describe('contrast arithmetic', () => {
  test.each([
    ['#000000', '#ffffff', 21],
    ['#ffffff', '#ffffff', 1],
    ['#777777', '#ffffff', 4.48],
    ['#4a5a76', '#141b2b', 2.47],
  ])('%s on %s is %f:1', (fg, bg, ratio) => {
    expect(contrastRatio(rgb(fg), rgb(bg))).toBeCloseTo(ratio, 2);
    expect(contrastRatio(rgb(bg), rgb(fg))).toBeCloseTo(ratio, 2);
  });

  test('parses short, long and translucent colours and lays them over a fill', () => {
    expect(parseHex('#fff')).toEqual({ rgb: [255, 255, 255], alpha: 1 });
    expect(parseHex('#c9953a24').alpha).toBeCloseTo(0x24 / 255, 6);
    expect(composite([255, 255, 255], 0.5, [0, 0, 0])).toEqual([127.5, 127.5, 127.5]);
    expect(relativeLuminance([255, 255, 255])).toBeCloseTo(1, 6);
    expect(() => parseHex('rgb(1,2,3)')).toThrow();
  });
});

describe('the theme', () => {
  const tokens = readTokens(readFileSync(resolve(__dirname, 'theme.css'), 'utf8'));
  const fill = (name: string) => rgb(tokens[name]!);
  // Panels as drawn: the glass surfaces over the page and over the dimmed backdrop of a dialog.
  const page = fill('--space-800');
  const dimmed = composite(rgb('#05070d'), 0.6, page);
  const surfaces: Record<string, Rgb> = {
    '--space-500': fill('--space-500'),
    '--space-600': fill('--space-600'),
    '--space-700': fill('--space-700'),
    page,
    glass: composite(rgb('#0f1420'), 0xb8 / 255, page),
    'glass-strong over a backdrop': composite(rgb('#121826'), 0xdb / 255, dimmed),
  };

  test.each(['--txt', '--txt-dim', '--txt-mute'])('%s reads at 4.5:1 or more on every panel fill', (token) => {
    for (const [name, surface] of Object.entries(surfaces)) {
      expect({ on: name, ratio: contrastRatio(fill(token), surface) >= 4.5 }).toEqual({ on: name, ratio: true });
    }
  });

  test('muted text stays a step below the secondary text', () => {
    const surface = fill('--space-600');
    expect(contrastRatio(fill('--txt-mute'), surface)).toBeLessThan(contrastRatio(fill('--txt-dim'), surface));
  });
});
