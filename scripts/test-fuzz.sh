#!/usr/bin/env bash
# Builds the WK1 reader fuzzer (libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer)
# into fuzz-build/ and runs it for a bounded time over the seed corpus and every regression
# input. Exits nonzero when an input crashes, leaks, hangs or breaks the reader's promises;
# the input is then left in fuzz-build/ (crash-*, timeout-*, oom-*): add it to
# fuzz/regressions/ once fixed. VELMORA_FUZZ_SECONDS sets the run time (default 20).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/fuzz-build
seconds=${VELMORA_FUZZ_SECONDS:-20}
mkdir -p "$out/corpus"

# A sheet of the format's full size takes about 17 MB; a small quarantine and freed memory
# handed back to the system keep the many sheet sizes from piling up against the limit.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=32:allocator_release_to_os_interval_ms=200:detect_leaks=1}

clang++ -std=c++20 -g -O1 -ffp-contract=off -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I"$root/src" -I"$root/tests" "$root"/fuzz/*.cpp "$root"/src/worksheet/*.cpp \
  "$root/tests/support/worksheet_checks.cpp" -o "$out/wk1_reader_fuzzer"

# Every regression input alone first, so that a returning fault is named plainly.
shopt -s nullglob
regressions=("$root"/fuzz/regressions/*)
if [ ${#regressions[@]} -gt 0 ]; then
  "$out/wk1_reader_fuzzer" -runs=0 -artifact_prefix="$out/" "${regressions[@]}"
fi

# New inputs go to fuzz-build/corpus; the committed seeds and regressions are read only.
seeds=("$root/fuzz/corpus")
[ -d "$root/fuzz/regressions" ] && seeds+=("$root/fuzz/regressions")
log=$out/fuzz.log
if ! "$out/wk1_reader_fuzzer" -max_total_time="$seconds" -rss_limit_mb=512 -timeout=10 \
  -max_len=8192 -print_final_stats=1 -artifact_prefix="$out/" "$out/corpus" "${seeds[@]}" \
  >"$log" 2>&1; then
  tail -n 60 "$log"
  echo "test-fuzz: the WK1 reader fuzzer found a fault (see $log)" >&2
  exit 1
fi
runs=$(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
echo "test-fuzz: ${runs:-?} inputs in ${seconds} s, no fault"
