#!/usr/bin/env bash
# Checks that no include runs upward through the layers of src/ (bottom first):
#   core                      the plain records: the standard library only
#   worksheet, import         the readers and the worksheet store
#   stats                     extraction and statistics
#   report, plot              the results file and the graphs, drawn through platform/surface.h
#   platform (without qt)     the window-system interfaces
#   app, selection, graphwin, resources   the program's logic
#   batch, platform/qt        the command line and the Qt layer
# and that Qt is included only under src/platform/qt and by the desktop program's main.
# Prints every include that breaks a rule; exits 1 when there is one.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root/src"

status=0
# folder, then the include prefixes it may use besides its own folder
rules=(
  "core|"
  "worksheet|core/"
  "import|core/ worksheet/"
  "stats|core/ worksheet/ import/"
  "report|core/ worksheet/ import/ stats/"
  "plot|core/ worksheet/ import/ stats/ platform/surface.h"
  "platform|core/"
)
for rule in "${rules[@]}"; do
  folder=${rule%%|*}
  allowed="$folder/ ${rule#*|}"
  [ -d "$folder" ] || continue
  while IFS= read -r line; do
    file=${line%%:*}
    case $file in platform/qt/*) continue ;; esac
    target=$(sed -n 's/.*#include "\([^"]*\)".*/\1/p' <<<"${line#*:}")
    ok=no
    for prefix in $allowed; do
      [[ $target == "$prefix"* ]] && ok=yes
    done
    if [ $ok = no ]; then
      echo "layers: $file includes $target, above its layer"
      status=1
    fi
  done < <(grep -rn --include='*.h' --include='*.cpp' '#include "' "$folder" | sed 's/:[0-9]*:/:/')
done

# The program's logic stays below the command line and the Qt layer.
while IFS= read -r line; do
  echo "layers: ${line%%:*} includes $(sed -n 's/.*#include "\([^"]*\)".*/\1/p' <<<"${line#*:}")"
  status=1
done < <(grep -rn --include='*.h' --include='*.cpp' -E '#include "(batch|platform/qt)/' \
           app selection graphwin resources | grep -v '^app/main.cpp:' | sed 's/:[0-9]*:/:/')

# Qt headers only in the Qt layer and the desktop program's main.
while IFS= read -r line; do
  echo "layers: ${line%%:*} includes Qt outside src/platform/qt"
  status=1
done < <(grep -rln --include='*.h' --include='*.cpp' -E '#include <Q[A-Za-z]*>' . |
           sed 's|^\./||' | grep -v -e '^platform/qt/' -e '^app/main.cpp$')

[ $status -eq 0 ] && echo "layers: no include runs upward"
exit $status
