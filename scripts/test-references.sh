#!/usr/bin/env bash
# Makes every reference data file of the tests again from its generator (mpmath, from the
# textbook definitions) and fails when one differs from the file in the tree, or when a data
# file in the tree has no generator: reference values are made, never edited by hand.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
data=$root/tests/stats
made=$(mktemp -d)
trap 'rm -rf "$made"' EXIT

python3 "$data/make_references.py" "$made"
python3 "$data/make_agreement_references.py" > "$made/agreement_reference_data.ipp"
python3 "$data/make_method_study_references.py" > "$made/method_study_reference_data.ipp"

status=0
count=0
for file in "$made"/*.ipp; do
  name=$(basename "$file")
  count=$((count + 1))
  if ! diff -u --label "tests/stats/$name" --label "made again" "$data/$name" "$file"; then
    echo "test-references: tests/stats/$name is not what its generator makes" >&2
    status=1
  fi
done
for file in "$data"/*_reference_data.ipp; do
  if [ ! -e "$made/$(basename "$file")" ]; then
    echo "test-references: no generator makes tests/stats/$(basename "$file")" >&2
    status=1
  fi
done
if [ "$status" -eq 0 ]; then
  echo "test-references: $count reference files made again, each equal to the tree's"
fi
exit "$status"
