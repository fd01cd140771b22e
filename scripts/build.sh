#!/usr/bin/env bash
# Configures and builds everything into build/ (or $VELMORA_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$root/build}
jobs=${VELMORA_JOBS:-$(nproc 2>/dev/null || echo 2)}
# VELMORA_JOBS sets the parallel build jobs (default: every processor).
# VELMORA_CMAKE_OPTIONS adds options to the configuration (scripts/test.sh sets the
# sanitizer build's).
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${VELMORA_CMAKE_OPTIONS:-} >/dev/null
cmake --build "$build" -j "$jobs"
