#!/bin/sh
# Start-up time and peak memory of the shell, beside a bare WebKitGTK window when the bridge
# benchmark's echo program is built. Needs a display (tests/with-desktop.sh).
# Usage: bench/startup/run.sh BUILD_DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build_dir=${1:?usage: run.sh BUILD_DIR}
shell="$build_dir/counselport-desktop"
floor="$build_dir/bench/bridge_echo_floor"
[ -x "$shell" ] || { echo "not built: $shell" >&2; exit 1; }
set -- "$shell" --runs "${CPT_STARTUP_RUNS:-5}"
[ -x "$floor" ] && set -- "$@" --floor "$floor"
exec python3 "$here/startup_bench.py" "$@"
