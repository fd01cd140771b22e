#!/usr/bin/env bash
# Builds Velmora and runs the main job on the bundled example worksheet.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$root/build}
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
# Calc All over the reference method and the two analysers: the results table, its file and
# the pair graphs as PIC and PNG files.
out=${VELMORA_EXAMPLE_DIR:-$root/example-output}
mkdir -p "$out"
cd "$out"
"$build/velmora-batch" calc-all "$root/examples/GLUCOSE.WK1" --columns 2,3,4 \
  --graphs graphs --format pic,png
