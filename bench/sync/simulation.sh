#!/usr/bin/env bash
# The long form of the many-device sync simulation: three devices, two accounts, encryption
# actions at any moment, failures and skewed clocks, checked against PostgreSQL after every step.
# SIM_STEPS (20 000 by default), SIM_SEEDS (a comma list) and SIM_SETTLE_EVERY change the run.
# Needs build/tenvra-server (cmake --build build --target tenvra-server).
set -euo pipefail
cd "$(dirname "$0")/../.."
export SIM_STEPS=${SIM_STEPS:-20000}
export SIM_SEEDS=${SIM_SEEDS:-20261216}
export SIM_SETTLE_EVERY=${SIM_SETTLE_EVERY:-500}
started=$(date +%s)
status=0
npx vitest run --config backend/tests/vitest.config.ts --testTimeout=0 syncAccountsSimulation.test.ts || status=$?
echo "sync simulation: ${SIM_STEPS} steps, seeds ${SIM_SEEDS}: $([[ $status -eq 0 ]] && echo passed || echo FAILED) in $(($(date +%s) - started)) s"
exit $status
