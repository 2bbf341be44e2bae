import { defineConfig, type Plugin } from 'vite';
import react from '@vitejs/plugin-react';
import { resolve } from 'node:path';
import { faceSheetSplit, firstViewFaceRules } from './assets/faces/firstViewFaceRules';

// The web view reads WOFF2, so the WOFF copies of the faces added later would only
// swell the executable: their style sheets name the WOFF2 files alone.
function woff2Only(): Plugin {
  const languageFaces = /@fontsource\/noto-sans-(jp|kr|tc|symbols-2)\/[a-z-]*\d+\.css$/;
  return {
    name: 'tenvra-woff2-only',
    enforce: 'pre',
    transform(code, id) {
      if (!languageFaces.test(id)) return null;
      return { code: code.replace(/,\s*url\([^)]*\.woff\) format\('woff'\)/g, ''), map: null };
    },
  };
}

// The interface is served by the native host from its embedded table, so every
// asset path is absolute from the app scheme's root.
export default defineConfig({
  root: resolve(__dirname, 'assets'),
  base: '/',
  envDir: __dirname,
  envPrefix: 'TENVRA_',
  plugins: [react(), woff2Only(), firstViewFaceRules(faceSheetSplit(__dirname), resolve(__dirname, 'shell/theme.css'))],
  publicDir: resolve(__dirname, 'assets/public'),
  build: {
    outDir: resolve(__dirname, 'dist'),
    emptyOutDir: true,
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 2000,
    rollupOptions: {
      input: {
        index: resolve(__dirname, 'assets/index.html'),
        404: resolve(__dirname, 'assets/404.html'),
      },
    },
  },
  server: { fs: { allow: [__dirname] } },
});
