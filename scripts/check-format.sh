#!/usr/bin/env bash
# Fails when a C++ file of the host or the server differs from what .clang-format makes of it.
# Fix with: find host backend/server -name '*.cpp' -o -name '*.hpp' | xargs clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."
find host backend/server -type f \( -name '*.cpp' -o -name '*.hpp' \) -print0 | sort -z |
  xargs -0 clang-format --dry-run --Werror
