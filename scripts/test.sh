#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: first the extra checks
# (scripts/test-*.sh, such as the reader fuzzer), then the unit tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$root/build}
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
for extra in "$root"/scripts/test-*.sh; do
  [ -e "$extra" ] || continue
  echo "== $(basename "$extra")"
  bash "$extra"
done
echo "== unit tests"
(cd "$build" && ctest --output-on-failure -j "$(nproc 2>/dev/null || echo 2)")
