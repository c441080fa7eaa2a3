#!/bin/sh
# Start-up time and peak memory of the shell. Needs a display (tests/with-desktop.sh).
# Usage: bench/startup/run.sh BUILD_DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
shell="${1:?usage: run.sh BUILD_DIR}/counselport-desktop"
[ -x "$shell" ] || { echo "not built: $shell" >&2; exit 1; }
exec python3 "$here/startup_bench.py" "$shell" --runs "${CPT_STARTUP_RUNS:-5}"
