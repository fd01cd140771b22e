#!/usr/bin/env bash
# Builds the fuzzers (libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer) into
# fuzz-build/ and runs each for a bounded time over its seed corpus and every regression
# input: the WK1 reader, the CSV reader (every text dialect), the XLSX and ODS readers on their
# XML, the XLS reader (the compound file, its declarations and FreeXL), the one reader
# interface on whole files (the zip container above all), the reader of the settings file, and
# the whole way from WK1 bytes to the results file and PIC graphs; and the quick XML scanner
# against expat on the same bytes. Exits nonzero when an input
# crashes, leaks, hangs or breaks the readers' promises; the input is then left in
# fuzz-build/<target>/ (crash-*, timeout-*, oom-*): add it to the target's regressions folder
# once fixed. VELMORA_FUZZ_SECONDS sets the run time of each target (default 12).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/fuzz-build
seconds=${VELMORA_FUZZ_SECONDS:-12}
jobs=${VELMORA_FUZZ_JOBS:-8}
rm -rf "$out/obj"
mkdir -p "$out/obj"

# A sheet of the format's full size takes about 17 MB; a small quarantine and freed memory
# handed back to the system keep the many sheet sizes from piling up against the limit.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=32:allocator_release_to_os_interval_ms=200:detect_leaks=1}

flags=(-std=c++20 -g -O1 -ffp-contract=off -fsanitize=address,undefined -fno-sanitize-recover=all
       -I"$root/tests")
for layer in "$root"/src/*/; do flags+=(-I"$layer"); done

# What the targets drive and the promises they check, compiled once for every target: the
# readers, the settings file's text, and the engine from the statistics to the PIC writer.
sources=("$root"/src/base/*/*.cpp "$root"/src/input/*/*.cpp "$root"/src/analysis/stats/*.cpp
         "$root"/src/analysis/stats/*/*.cpp "$root"/src/output/*/*.cpp
         "$root/src/logic/app/settings_text.cpp" "$root/src/logic/app/pair_pipeline.cpp"
         "$root/tests/support/worksheet_checks.cpp" "$root/tests/support/fuzz_targets.cpp"
         "$root/tests/support/xml_scan_checks.cpp"
         "$root/tests/support/recording_surface.cpp")
printf '%s\n' "${sources[@]}" | xargs -P "$jobs" -I{} sh -c \
  'clang++ "$@" -fsanitize=fuzzer-no-link -c "$0" -o "'"$out"'/obj/$(echo "$0" | tr / _).o"' \
  {} "${flags[@]}"

# target name, corpus folder, regressions folder, longest input
targets=(
  "wk1_reader fuzz/corpus fuzz/regressions 8192"
  "csv_reader fuzz/csv_reader/corpus fuzz/csv_reader/regressions 8192"
  "xlsx_xml fuzz/xlsx_xml/corpus fuzz/xlsx_xml/regressions 16384"
  "ods_xml fuzz/ods_xml/corpus fuzz/ods_xml/regressions 16384"
  "workbook fuzz/workbook/corpus fuzz/workbook/regressions 32768"
  "xls_reader fuzz/xls_reader/corpus fuzz/xls_reader/regressions 16384"
  "settings_file fuzz/settings_file/corpus fuzz/settings_file/regressions 256"
  "pipeline fuzz/corpus fuzz/pipeline/regressions 8192"
  "xml_scan fuzz/xml_scan/corpus fuzz/xml_scan/regressions 16384"
)

shopt -s nullglob
status=0
for entry in "${targets[@]}"; do
  read -r name corpus regressionDir maxLen <<<"$entry"
  dir=$out/$name
  mkdir -p "$dir/corpus"
  clang++ "${flags[@]}" -fsanitize=fuzzer "$root/fuzz/${name}_fuzzer.cpp" "$out"/obj/*.o \
    -lzip -lexpat -lfreexl -lcrypto -lhwy_contrib -lhwy -o "$dir/fuzzer"
  dict=()
  [ -f "$root/fuzz/$name.dict" ] && dict=(-dict="$root/fuzz/$name.dict")

  # Every regression input alone first, so that a returning fault is named plainly.
  regressions=("$root/$regressionDir"/*)
  if [ ${#regressions[@]} -gt 0 ]; then
    "$dir/fuzzer" -runs=0 -artifact_prefix="$dir/" "${regressions[@]}"
  fi

  # New inputs go to fuzz-build/<target>/corpus; the committed seeds and regressions are read
  # only.
  seeds=("$root/$corpus")
  [ -d "$root/$regressionDir" ] && seeds+=("$root/$regressionDir")
  log=$dir/fuzz.log
  # FreeXL reads XLS files in a child process: the reader refuses a file whose child dies, and
  # the XLS targets keep the fuzzer's own death report (and its crash-* file) out of children,
  # so only a fault of the fuzzer's process fails the run.
  # An input runs in milliseconds; the time bound on one input catches a hang, and is wide
  # enough that a machine busy with other work does not pass for one.
  if ! "$dir/fuzzer" -max_total_time="$seconds" -rss_limit_mb=512 -timeout=25 \
    -max_len="$maxLen" "${dict[@]}" -print_final_stats=1 -artifact_prefix="$dir/" \
    "$dir/corpus" "${seeds[@]}" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "test-fuzz: the $name fuzzer found a fault (see $log)" >&2
    status=1
    continue
  fi
  # The fuzzer's final count (a child process that died may have printed one before it).
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -n 1 | grep -o '[0-9]*$' || true)
  echo "test-fuzz: $name: ${runs:-?} inputs in ${seconds} s, no fault"
done
exit $status
