import { defineConfig } from 'vitest/config';

// Tests that drive Debian's Chromium through playwright-core against built pages.
export default defineConfig({
  test: {
    name: 'browser',
    include: ['{data,shell,graph,contacts,insights,test}/**/*.browser.test.ts'],
    environment: 'node',
    testTimeout: 120_000,
    hookTimeout: 180_000,
    fileParallelism: false,
  },
});
