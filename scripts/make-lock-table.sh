#!/usr/bin/env bash
# Rewrites tests/stats/pair_statistics_lock_data.txt, the bits of every pair-statistics lock
# case, from the implementation as it is now. Only for a change that is meant to change them:
# the table is what holds every other change to the statistics to the same bits.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh"
VELMORA_WRITE_LOCK_TABLE=1 "$build/velmora_tests" --gtest_filter='*PairStatisticsLock*'
git -C "$root" diff --stat -- tests/stats/pair_statistics_lock_data.txt
