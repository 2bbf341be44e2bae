#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test suite, then the benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

echo "==> C++ formatting (clang-format)"
bash scripts/check-format.sh

TENVRA_BUILD_TESTS=ON bash scripts/build.sh

echo "==> type check, lint and TypeScript formatting (Prettier)"
npx tsc --noEmit -p tsconfig.json
npx eslint . --max-warnings=0
npx prettier --check . --log-level warn

echo "==> host unit tests (GoogleTest)"
ctest --test-dir build --output-on-failure -j2

echo "==> interface unit and component tests (Vitest)"
npx vitest run

echo "==> backend tests (supabase-js against tenvra-server on a throwaway PostgreSQL)"
npx vitest run --config backend/tests/vitest.config.ts

echo "==> browser tests (Chromium)"
npx vitest run --config vitest.browser.config.ts

echo "==> the .deb: dependencies, files, launcher entry, and a start from it on Xvfb"
bash scripts/check-package.sh

echo "==> end-to-end tests (the real app through WebKitWebDriver on Xvfb)"
xvfb-run -a -s "-screen 0 1600x1000x24" npx vitest run --config e2e/vitest.config.ts

if [[ ${TENVRA_SKIP_BENCH:-0} != 1 ]]; then
  echo "==> benchmarks (figures are printed, not asserted)"
  bash bench/run.sh || echo "==> a benchmark failed (see above); benchmarks do not gate the tests"
fi
