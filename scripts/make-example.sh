#!/usr/bin/env bash
# Regenerates examples/GLUCOSE.WK1 from the WK1 builder in tests/support.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh"
VELMORA_WRITE_EXAMPLE=1 "$build/velmora_tests" --gtest_filter='GlucoseExample.*'
