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
# Short windows here; `node bench/host/mapCpu.mjs --full` for the longer, repeated ones.
run xvfb-run -a -s "-screen 0 1600x1000x24" node bench/host/mapCpu.mjs
# The map's frames in the app's WebKit beside Chromium: 300 contacts by default; TENVRA_BENCH_FULL=1 adds 1 000 and step times.
run xvfb-run -a -s "-screen 0 1600x1000x24" node bench/host/mapFrames.mjs
# 1 000 contacts by default; TENVRA_BENCH_FULL=1 adds 10 000 and 50 000 (several minutes).
run xvfb-run -a -s "-screen 0 1600x1000x24" node bench/host/network.mjs
# 1 000 vCards by default; TRANSFER_BENCH_ROWS=10000 (or TENVRA_BENCH_FULL=1) for the full size.
run xvfb-run -a -s "-screen 0 1600x1000x24" node bench/transfer/run.mjs
# 2 000 rows by default; SYNC_BENCH_ROWS=10000 (or 50000) for the full sizes.
run node bench/sync/run.mjs
[[ -f bench/graph/run.mjs ]] && run node bench/graph/run.mjs
if [[ -x build/tenvra-server ]]; then
  run node bench/backend/run.mjs
  # Peak memory for hostile large bodies beside a real 10 000-contact push (TENVRA_SERVER_BIN compares another build).
  run node bench/backend/hostileBodies.mjs
  # Devices syncing and holding realtime connections, one and two server processes: a few minutes.
  # TENVRA_BENCH_FULL=1 adds 10 000 idle connections and 3 000 devices.
  run node bench/backend/load.mjs
  run bash bench/backend/fuzz.sh
  # Three devices and two accounts checked against PostgreSQL after every step: 1 000 steps here
  # (a few minutes); TENVRA_BENCH_FULL=1 runs the long form of 20 000 (about an hour).
  if [[ ${TENVRA_BENCH_FULL:-0} == 1 ]]; then run bash bench/sync/simulation.sh; else SIM_STEPS=1000 run bash bench/sync/simulation.sh; fi
fi
exit $status
