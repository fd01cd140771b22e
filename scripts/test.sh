#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: first the extra checks
# (scripts/test-*.sh, such as the reader fuzzer), then the unit tests.
# VELMORA_SANITIZE=1 builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# instead (into build-sanitize/, or $VELMORA_BUILD_DIR) and runs the whole suite on that build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${VELMORA_SANITIZE:-0}" = 1 ]; then
  build=${VELMORA_BUILD_DIR:-$root/build-sanitize}
  export VELMORA_CMAKE_OPTIONS="-DVELMORA_SANITIZE=ON -DVELMORA_BUILD_BENCH=OFF"
  # Qt and fontconfig keep some memory until the process ends; the leak check would count it.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
else
  build=${VELMORA_BUILD_DIR:-$root/build}
fi
export VELMORA_BUILD_DIR=$build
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
