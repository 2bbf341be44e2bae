import { defineConfig } from 'vitest/config';

// supabase-js, unchanged, against tenvra-server on a throwaway PostgreSQL cluster per file.
export default defineConfig({
  test: {
    name: 'backend',
    root: __dirname,
    include: ['**/*.test.ts'],
    environment: 'node',
    testTimeout: 60_000,
    hookTimeout: 120_000,
    fileParallelism: false,
  },
});
