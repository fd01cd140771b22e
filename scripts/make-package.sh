#!/usr/bin/env bash
# Builds Velmora in Release (into build-package/, or $VELMORA_PACKAGE_BUILD_DIR) without the
# tests and benchmarks, and makes the Debian package velmora_<version>_amd64.deb there with
# cpack. Prints the package's path on its last line.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_PACKAGE_BUILD_DIR:-$root/build-package}
jobs=${VELMORA_JOBS:-$(nproc 2>/dev/null || echo 2)}
bash "$root/scripts/install-deps.sh" >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF \
      -DVELMORA_BUILD_BENCH=OFF ${VELMORA_CMAKE_OPTIONS:-} >/dev/null
cmake --build "$build" -j "$jobs" >&2
(cd "$build" && cpack -G DEB >&2)
ls "$build"/velmora_*_*.deb
