#!/usr/bin/env bash
# Builds Velmora and runs the main job on the bundled example worksheet.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$root/build}
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
"$build/velmora-batch" dump "$root/examples/GLUCOSE.WK1"
