#!/usr/bin/env bash
# Runs every benchmark; each prints its figures (and the ratio to its peer) without asserting them.
set -uo pipefail
cd "$(dirname "$0")/.."
status=0
run() {
  echo "--- $*"
  "$@" || { echo "(benchmark failed: $*)"; status=1; }
}
run xvfb-run -a -s "-screen 0 1600x1000x24" node bench/host/startup.mjs
run xvfb-run -a -s "-screen 0 1600x1000x24" node bench/host/select.mjs
run xvfb-run -a -s "-screen 0 1600x1000x24" node bench/e2ee/run.mjs
run node bench/sync/run.mjs
[[ -f bench/graph/run.mjs ]] && run node bench/graph/run.mjs
exit $status
