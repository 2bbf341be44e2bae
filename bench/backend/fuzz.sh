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
  mkdir -p "$out/corpus" "$out/corpus-realtime"
  flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
         -I "$src" -I backend/server/tests -I "$(pg_config --includedir)")
  build() {  # build NAME SOURCES...
    local name=$1
    shift
    if [[ ! -x $out/$name || -n $(find "$@" -newer "$out/$name" -print -quit) ]]; then
      echo "building the libFuzzer target $name with clang…"
      clang++ "${flags[@]}" "$@" -lpq -lcrypto -o "$out/$name"
    fi
  }
  build fuzz_parsers bench/backend/fuzz_target.cpp backend/server/tests/fuzz/parser_checks.cpp "$src/rest/query.cpp" \
    "$src/rest/statements.cpp" "$src/rest/schema.cpp" "$src/realtime/channel_rules.cpp" "$src/util/text.cpp" \
    "$src/util/json_input.cpp" "$src/rest/body_shape.cpp" "$src/realtime/phoenix_frame.cpp" \
    "$src/auth/jwt.cpp" "$src/db/pg.cpp"
  build fuzz_realtime bench/backend/fuzz_realtime.cpp "$src/realtime/phoenix_frame.cpp" \
    "$src/realtime/channel_rules.cpp" "$src/util/text.cpp" "$src/util/json_input.cpp" "$src/auth/jwt.cpp" \
    "$src/auth/identity.cpp" "$src/auth/live_sessions.cpp" \
    "$src/http/message.cpp" "$src/http/api_error.cpp"
  status=0
  run() {  # run NAME CORPUS MAX_LEN WHAT
    echo "libFuzzer, ${seconds}s over $4"
    local code=0
    "$out/$1" -max_total_time="$seconds" -max_len="$3" -print_final_stats=1 -artifact_prefix="$out/$1-" \
      "$out/$2" "${@:5}" >"$out/$1.log" 2>&1 || code=$?
    grep -E "^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb|==[0-9]+==ERROR|SUMMARY)|Misbehaviour|what\(\)" \
      "$out/$1.log" || true
    if ((code != 0)); then
      echo "the fuzz run found a fault: see $out/$1.log and the $1-crash-* reproducer in $out/"
      status=1
    fi
  }
  run fuzz_parsers corpus 4096 "the query string, Prefer, JSON body, Phoenix frame and text parsers"
  run fuzz_realtime corpus-realtime 65536 "realtime frames through the session path" bench/backend/realtime-seeds
  exit $status
else
  echo "clang with libFuzzer not found: random driver, ${seconds}s"
  TENVRA_FUZZ_SECONDS=$seconds build/backend/server/tests/tenvra_server_tests --gtest_filter='EveryParser/ParserFuzz.*' --gtest_brief=1
fi
