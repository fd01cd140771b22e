#!/usr/bin/env bash
# Renders the program's icon, packaging/velmora.svg, as the 256-pixel PNG the package ships
# beside it (packaging/velmora.png). Needs rsvg-convert (Debian librsvg2-bin); run it after a
# change to the SVG and commit both.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rsvg-convert -w 256 -h 256 "$root/packaging/velmora.svg" -o "$root/packaging/velmora.png"
