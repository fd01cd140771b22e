#!/usr/bin/env bash
# The layer check of src/ (scripts/test-layers.py): both include forms, every folder's rule,
# no circle between folders; prints the folder-to-folder include matrix.
set -euo pipefail
exec python3 "$(dirname "$0")/test-layers.py" --matrix
