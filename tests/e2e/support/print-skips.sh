#!/usr/bin/env bash
# Prints every end-to-end case that skipped itself, with its reason, from the last ctest run of a
# build: an engine that cannot do something says so in the run's output, never silently.
# Usage: print-skips.sh BUILD_DIR
set -euo pipefail
log="${1:?usage: print-skips.sh BUILD_DIR}/Testing/Temporary/LastTest.log"
[[ -f "$log" ]] || exit 0
skips=$(awk '
    /^[0-9]+\/[0-9]+ Testing: / { test = $3 }
    /: Skipped$/ { getline pending; next }
    /^\[  SKIPPED \] / && pending != "" { printf "  %s %s: %s\n", test, $4, pending; pending = "" }
' "$log")
if [[ -n "$skips" ]]; then
    echo "Skipped end-to-end cases:"
    echo "$skips"
fi
