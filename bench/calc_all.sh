#!/bin/sh
# Calc All from velmora-batch on a full worksheet without graphs: 256 columns of 4095 rows
# (32,640 pairs), and of 8191 rows. Reports the wall time (median of several runs) and the peak
# memory on every hardware thread and on one, and the speed-up between them; the same with the
# CSV table (--table csv) and with its agreement figures (--agreement, one run); then Shoestrap
# of 1000 iterations of a 4095-row pair with PNG graphs. Targets: 4095 rows at most 0.25 s and
# 128 MiB, at most 2 s on one thread; the table at most 1.2 times the plain run, with the
# agreement figures at most 5 s; 8191 rows at most 0.3 s, 2.1 s on one thread; one thread to
# all at least 10 times faster; the shoestrap at most 1 s. Measure on a quiet machine.
#
# With --check REFERENCE (a velmora-batch of the previous implementation) it instead compares
# the results files of every mode and a set of option sets, on 1, 2 and all threads, byte for
# byte with the reference's (one run each; the reference takes some seconds per run), and the
# machine-readable tables of one thread with the reference's and of 2 and all threads with the
# one-thread run's.
#
# Usage: bench/calc_all.sh [BUILD_DIR] [--runs N] [--check REFERENCE]   (BUILD_DIR: build)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
runs=5
reference=
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --check) reference=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2 ;;
    *) build=$(cd "$1" && pwd); shift ;;
  esac
done
batch="$build/velmora-batch"
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora_calc_all.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/bench_calc_all" --make-sheet WIDE.WK1 256 4095
threads=$(nproc 2>/dev/null || echo 1)

if [ -n "$reference" ]; then
  failed=0
  for mode in paired nonpaired regression; do
    for options in "" "--max-p 0.05" "--spearman-p --max-p 0.001" "--max-x 12 --max-y 14" \
                   "--x-axis-log --y-data-log" "--x-data-log --y-data-log --switch-axes" \
                   "--variance-ratio 0.25 --columns 1,7,8,30,31,200,256"; do
      # shellcheck disable=SC2086
      "$reference" calc-all WIDE.WK1 --mode $mode $options --results REF.TMP >/dev/null 2>&1
      for jobs in 1 2 "$threads"; do
        # shellcheck disable=SC2086
        "$batch" calc-all WIDE.WK1 --mode $mode $options --jobs "$jobs" --results NEW.TMP \
          >/dev/null 2>&1
        if cmp -s REF.TMP NEW.TMP; then
          echo "same bytes: --mode $mode $options --jobs $jobs ($(grep -c '^(' NEW.TMP) rows)"
        else
          echo "DIFFERENT:  --mode $mode $options --jobs $jobs"
          failed=1
        fi
      done
    done
  done
  # The machine-readable table (made on the workers) of 2 and all threads against one thread's.
  for options in "--table csv" "--table json --x-data-log" "--table tsv --switch-axes"; do
    for jobs in 1 2 "$threads"; do
      # shellcheck disable=SC2086
      "$batch" calc-all WIDE.WK1 $options --jobs "$jobs" --results NEW.TMP --table-out "TABLE$jobs" \
        >/dev/null 2>&1
    done
    # shellcheck disable=SC2086
    "$reference" calc-all WIDE.WK1 $options --results REF.TMP --table-out TABLEREF >/dev/null 2>&1
    if cmp -s TABLEREF TABLE1; then
      echo "same bytes: $options --jobs 1 as the reference"
    else
      echo "DIFFERENT:  $options --jobs 1 from the reference"
      failed=1
    fi
    for jobs in 2 "$threads"; do
      if cmp -s TABLE1 "TABLE$jobs"; then
        echo "same bytes: $options --jobs $jobs as --jobs 1 ($(wc -l <TABLE1) lines)"
      else
        echo "DIFFERENT:  $options --jobs $jobs from --jobs 1"
        failed=1
      fi
    done
  done
  exit $failed
fi

# Median wall seconds and peak MiB of runs of: velmora-batch ARGS...
measure() {
  : >times.txt
  i=0
  while [ "$i" -lt "$runs" ]; do
    /usr/bin/time -f "%e %M" -o time.txt "$batch" "$@" >/dev/null 2>&1
    cat time.txt >>times.txt
    i=$((i + 1))
  done
  sort -n times.txt | awk -v n="$runs" 'NR == int((n + 1) / 2) { printf "%s s, %d MiB", $1, $2 / 1024 }'
}

echo "worksheet: 256 columns x 4095 rows; $threads hardware threads; median of $runs runs"
all=$(measure calc-all WIDE.WK1 --results RESCORR.TMP)
echo "all threads: $all   (targets 0.25 s, 128 MiB); $(grep -c '^(' RESCORR.TMP) result rows"
one=$(measure calc-all WIDE.WK1 --results RESCORR.TMP --jobs 1)
echo "one thread:  $one   (target 2 s)"
echo "$all $one" | awk '{ printf "speed-up:    %.1fx   (target 10x)\n", $5 / $1 }'
table=$(measure calc-all WIDE.WK1 --results RESCORR.TMP --table csv --table-out TABLE.CSV)
echo "--table csv, all threads: $table   (target 1.2 x the plain run)"
agreement_runs=$runs
runs=1
echo "--table csv --agreement, all threads (one run): $(measure calc-all WIDE.WK1 --results RESCORR.TMP --table csv --agreement --table-out TABLE.CSV)   (target 5 s)"
runs=$agreement_runs
"$build/bench_calc_all" --make-sheet WIDE8K.WK1 256 8191
echo "256 columns x 8191 rows, all threads: $(measure calc-all WIDE8K.WK1 --results RESCORR.TMP)   (target 0.3 s)"
echo "256 columns x 8191 rows, one thread:  $(measure calc-all WIDE8K.WK1 --results RESCORR.TMP --jobs 1)   (target 2.1 s)"
"$build/bench_calc_all" --make-sheet PAIR.WK1 2 4095
echo "shoestrap, 1000 iterations, PNG graphs: $(measure shoestrap PAIR.WK1 1 2 --iterations 1000 --graphs GRAPHS --format png --results SHOESTRP.TMP)   (target 1 s)"
