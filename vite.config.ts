import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import { resolve } from 'node:path';

// The interface is served by the native host from its embedded table, so every
// asset path is absolute from the app scheme's root.
export default defineConfig({
  root: resolve(__dirname, 'assets'),
  base: '/',
  envDir: __dirname,
  envPrefix: 'TENVRA_',
  plugins: [react()],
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
