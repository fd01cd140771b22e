#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: first the extra checks
# (scripts/test-*.sh, such as the fuzzers), then the unit tests.
# VELMORA_SANITIZE=1 builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# instead (into build-sanitize/, or $VELMORA_BUILD_DIR) and runs the whole suite on that
# build; a report of either sanitizer (a leak included) fails the test that caused it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sanitize=${VELMORA_SANITIZE:-0}
if [ "$sanitize" = 1 ]; then
  build=${VELMORA_BUILD_DIR:-$root/build-sanitize}
  export VELMORA_CMAKE_OPTIONS="-DVELMORA_SANITIZE=ON -DVELMORA_BUILD_BENCH=OFF"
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
(
  if [ "$sanitize" = 1 ]; then
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  fi
  cd "$build" && ctest --output-on-failure -j "$(nproc 2>/dev/null || echo 2)"
)
