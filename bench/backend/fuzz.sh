#!/usr/bin/env bash
# A longer fuzz run over the server's parsers than the unit tests' few seconds.
#   bash bench/backend/fuzz.sh [seconds]     (default 10; TENVRA_BENCH_FULL=1 makes it 300)
# With clang installed: a libFuzzer build with AddressSanitizer and UBSan (coverage-guided).
# Without it: the unit tests' own random driver, for the same time.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-$([[ ${TENVRA_BENCH_FULL:-0} == 1 ]] && echo 300 || echo 10)}
src=backend/server/src
out=build/bench-fuzz
if command -v clang++ >/dev/null && clang++ -fsanitize=fuzzer -x c++ - -o /dev/null <<<'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' 2>/dev/null; then
  mkdir -p "$out/corpus"
  sources=(bench/backend/fuzz_target.cpp backend/server/tests/fuzz/parser_checks.cpp "$src/rest/query.cpp"
           "$src/rest/statements.cpp" "$src/rest/schema.cpp" "$src/realtime/channel_rules.cpp" "$src/util/text.cpp"
           "$src/auth/jwt.cpp" "$src/db/pg.cpp")
  if [[ ! -x $out/fuzz_parsers || -n $(find "${sources[@]}" -newer "$out/fuzz_parsers" -print -quit) ]]; then
    echo "building the libFuzzer target with clang…"
    clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
      -I "$src" -I backend/server/tests -I "$(pg_config --includedir)" "${sources[@]}" -lpq -lcrypto -o "$out/fuzz_parsers"
  fi
  echo "libFuzzer, ${seconds}s over the query string, Prefer, JSON body, Phoenix frame and text parsers"
  status=0
  "$out/fuzz_parsers" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 -artifact_prefix="$out/" \
    "$out/corpus" >"$out/last-run.log" 2>&1 || status=$?
  grep -E "^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb|==[0-9]+==ERROR|SUMMARY)|Misbehaviour|what\(\)" \
    "$out/last-run.log" || true
  if ((status != 0)); then
    echo "the fuzz run found a fault: see $out/last-run.log and the crash-* reproducer in $out/"
    exit 1
  fi
else
  echo "clang with libFuzzer not found: random driver, ${seconds}s"
  TENVRA_FUZZ_SECONDS=$seconds build/backend/server/tests/tenvra_server_tests --gtest_filter='EveryParser/ParserFuzz.*' --gtest_brief=1
fi
