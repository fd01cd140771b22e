#!/bin/sh
# Calc All from velmora-batch on a 256-column worksheet of 4095 rows without graphs
# (32,640 pairs): wall time and peak memory. Targets: at most 10 s and 128 MiB.
# Usage: bench/calc_all.sh [BUILD_DIR]   (default: build)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build"}
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora_calc_all.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$build/bench_calc_all" --make-sheet "$work/WIDE.WK1" 256
cd "$work"
/usr/bin/time -v "$build/velmora-batch" calc-all WIDE.WK1 --results RESCORR.TMP \
  >stdout.txt 2>time.txt || { cat time.txt >&2; exit 1; }

rows=$(grep -c '^(' RESCORR.TMP || true)
seconds=$(sed -n 's/^[[:space:]]*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' time.txt)
peak_kib=$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' time.txt)
echo "worksheet: 256 columns x 4095 rows ($(wc -c <WIDE.WK1) bytes)"
echo "result rows: $rows"
echo "wall time (m:ss): $seconds   target <= 0:10"
echo "peak memory: $((peak_kib / 1024)) MiB   target <= 128 MiB"
