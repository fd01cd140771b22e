#!/usr/bin/env bash
# Regenerates the README's pictures in docs/ from the bundled example with velmora-batch:
# the pair graph and the Bland-Altman graph of the reference method and analyser A, as the
# study report shows them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
mkdir -p "$root/docs"
sheet=$root/examples/GLUCOSE.WK1
"$build/velmora-batch" plot "$sheet" 2 3 --width 1024 --height 1120 \
  --out "$root/docs/pair-graph.png"
"$build/velmora-batch" plot "$sheet" 2 3 --kind bland-altman --width 1024 --height 1120 \
  --out "$root/docs/bland-altman.png"
echo "make-docs-pictures: docs/pair-graph.png, docs/bland-altman.png"
