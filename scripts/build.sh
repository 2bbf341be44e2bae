#!/usr/bin/env bash
# Builds the interface and the host; the executable lands in build/tenvra.
set -euo pipefail
cd "$(dirname "$0")/.."
testing=${TENVRA_BUILD_TESTS:-OFF}
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING="$testing" >/dev/null
cmake --build build -j"$(nproc)"
echo "==> built $(pwd)/build/tenvra"
