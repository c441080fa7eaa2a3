#!/bin/sh
# Bridge round trip from page script to settled Promise: the shell's calls beside a bare
# WebKitGTK script-message echo in the same run. Needs a display (tests/with-desktop.sh).
# The floor and the shell take turns for CPT_BRIDGE_ROUNDS rounds (3 unless set), so that a
# change in the machine's load reaches both alike.
# Usage: bench/bridge/run.sh BUILD_DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build_dir=$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)
floor="$build_dir/bench/bridge_echo_floor"
shell="$build_dir/counselport-desktop"
limit_seconds=${CPT_BENCH_LIMIT_SECONDS:-900}
rounds=${CPT_BRIDGE_ROUNDS:-3}

for program in "$floor" "$shell"; do
    [ -x "$program" ] || { echo "not built: $program" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/cpt-bridge-bench-XXXXXX")
server_pid=
bus_pid=
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

results="$work/results.jsonl"
: >"$results"
python3 "$here/bench_server.py" --root "$here/page" --out "$results" >"$work/port" &
server_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(cat "$work/port")
page="http://127.0.0.1:$port/bench.html"

# Runs a program until it has posted as many more results as the first argument says, then ends
# it if it is still there.
reported=0
run_until() {
    reported=$((reported + $1))
    shift
    "$@" >>"$work/programs.log" 2>&1 &
    pid=$!
    waited=0
    while [ "$(wc -l <"$results")" -lt "$reported" ]; do
        # The results may have arrived just before the program ended of its own accord.
        if ! kill -0 "$pid" 2>/dev/null && [ "$(wc -l <"$results")" -lt "$reported" ]; then
            echo "ended before reporting: $*" >&2
            tail -n 20 "$work/programs.log" >&2
            exit 1
        fi
        if [ "$waited" -ge "$((limit_seconds * 10))" ]; then
            echo "no results after ${limit_seconds}s: $*" >&2
            kill "$pid" 2>/dev/null || true
            exit 1
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# The shell in a home of its own and on a bus of its own, so that no other copy takes its calls.
home="$work/home"
mkdir -p "$home/.config" "$home/.local/share" "$home/.local/state" "$home/.cache" "$home/runtime"
chmod 700 "$home/runtime"
bus_address=$(dbus-daemon --session --fork --print-address=1 --print-pid=3 3>"$work/bus.pid" \
    2>>"$work/programs.log")
bus_pid=$(cat "$work/bus.pid")
for _ in $(seq "$rounds"); do
    run_until 1 "$floor" page "$page?mode=floor-page"
    run_until 1 "$floor" isolated "$page?mode=floor-isolated"
    run_until 1 "$floor" transport "$page?mode=transport"
    run_until 2 env -i PATH="$PATH" DISPLAY="${DISPLAY:-}" LANG=C.UTF-8 GDK_BACKEND=x11 \
        NO_AT_BRIDGE=1 GIO_USE_VFS=local HOME="$home" XDG_CONFIG_HOME="$home/.config" \
        XDG_DATA_HOME="$home/.local/share" XDG_STATE_HOME="$home/.local/state" \
        XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime" \
        DBUS_SESSION_BUS_ADDRESS="$bus_address" CPT_DESKTOP_APP_URL="$page?mode=shell" "$shell"
done

python3 "$here/summarise.py" "$results"
