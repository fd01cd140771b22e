#!/bin/sh
# Makes the manual page of velmora-batch from its own help texts with help2man: the tool's
# --help and --version, and a COMMANDS section with the --help of every command.
# Usage: make-man-page.sh HELP2MAN VELMORA_BATCH OUTPUT
set -eu
help2man=$1
program=$2
output=$3
include=$output.include

# roff: a backslash must be doubled, and a line starting with . or ' would be a request.
roff() { sed -e 's/\\/\\\\/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"; }

{
  echo "[COMMANDS]"
  for command in dump pair plot agreement calc-all shoestrap report completion; do
    echo ".SS $command"
    echo ".nf"
    "$program" "$command" --help | roff
    echo ".fi"
  done
  echo "[FILES]"
  echo ".TP"
  echo ".B RESCORR.TMP"
  echo "The results table of calc-all and shoestrap, in the current folder unless"
  echo ".B \\-\\-results"
  echo "names another file."
  echo "[SEE ALSO]"
  echo ".BR velmora (1)"
} > "$include"

"$help2man" --no-info --no-discard-stderr --section=1 \
  --name="method comparison of worksheet columns from the command line" \
  --include="$include" --output="$output" "$program"
rm -f "$include"
