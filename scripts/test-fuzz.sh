#!/usr/bin/env bash
# Builds the fuzz targets (libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer)
# into fuzz-build/ and runs each for a bounded time over its seed corpus and every regression
# input:
#   wk1_reader_fuzzer     the WK1 reader
#   settings_file_fuzzer  the reader of the settings file ZELPO.ADJ
#   pipeline_fuzzer       WK1 bytes through the statistics to the results file and PIC graphs
# Exits nonzero when an input crashes, leaks, hangs or breaks a target's promises; the input
# is then left in fuzz-build/ (crash-*, timeout-*, oom-*): add it to the target's regression
# folder once fixed. VELMORA_FUZZ_SECONDS sets the run time of every target (default: 20 s
# for the worksheet targets, 5 s for the settings reader, whose inputs are tiny).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/fuzz-build
mkdir -p "$out"

# A sheet of the format's full size takes about 17 MB; a small quarantine and freed memory
# handed back to the system keep the many sheet sizes from piling up against the limit.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=32:allocator_release_to_os_interval_ms=200:detect_leaks=1}

flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
       -I"$root/src" -I"$root/tests")

# fuzz_target NAME SECONDS MAX_LEN SEEDS REGRESSIONS SOURCES...
fuzz_target() {
  local name=$1 seconds=${VELMORA_FUZZ_SECONDS:-$2} max_len=$3 seeds=$4 regressions=$5
  shift 5
  clang++ "${flags[@]}" "$@" -o "$out/$name"
  mkdir -p "$out/$name-corpus"

  # Every regression input alone first, so that a returning fault is named plainly.
  shopt -s nullglob
  local inputs=("$regressions"/*)
  shopt -u nullglob
  if [ ${#inputs[@]} -gt 0 ]; then
    "$out/$name" -runs=0 -artifact_prefix="$out/" "${inputs[@]}"
  fi

  # New inputs go to fuzz-build/NAME-corpus; the committed seeds and regressions are read only.
  local dirs=("$seeds")
  [ -d "$regressions" ] && dirs+=("$regressions")
  local log=$out/$name.log
  if ! "$out/$name" -max_total_time="$seconds" -rss_limit_mb=512 -timeout=10 \
    -max_len="$max_len" -print_final_stats=1 -artifact_prefix="$out/" "$out/$name-corpus" \
    "${dirs[@]}" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "test-fuzz: $name found a fault (see $log)" >&2
    exit 1
  fi
  local runs
  runs=$(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  echo "test-fuzz: $name: ${runs:-?} inputs in ${seconds} s, no fault"
}

fuzz_target wk1_reader_fuzzer 20 8192 "$root/fuzz/corpus" "$root/fuzz/regressions" \
  "$root/fuzz/wk1_reader_fuzzer.cpp" "$root"/src/worksheet/*.cpp \
  "$root/tests/support/worksheet_checks.cpp"

fuzz_target settings_file_fuzzer 5 256 "$root/fuzz/settings-corpus" \
  "$root/fuzz/settings-regressions" \
  "$root/fuzz/settings_file_fuzzer.cpp" "$root/src/app/settings_text.cpp" \
  "$root/src/core/number_text.cpp"

fuzz_target pipeline_fuzzer 20 8192 "$root/fuzz/corpus" "$root/fuzz/pipeline-regressions" \
  "$root/fuzz/pipeline_fuzzer.cpp" "$root"/src/core/*.cpp "$root"/src/worksheet/*.cpp \
  "$root"/src/stats/*.cpp "$root"/src/report/*.cpp "$root"/src/plot/*.cpp \
  "$root/src/app/pair_pipeline.cpp" "$root/tests/support/recording_surface.cpp"
