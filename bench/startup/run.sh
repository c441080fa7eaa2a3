#!/bin/sh
# Start-up time and memory of the shell on each engine, beside a bare window of that engine.
# Needs a display (tests/with-desktop.sh). CPT_STARTUP_RUNS sets the number of runs (default 6).
# Usage: bench/startup/run.sh BUILD_DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build_dir=${1:?usage: run.sh BUILD_DIR}
shell="$build_dir/counselport-desktop"
floor="$build_dir/bench/bridge_echo_floor"
[ -x "$shell" ] || { echo "not built: $shell" >&2; exit 1; }

# The pages ask for a microphone: a private sound server gives every program the same one, a
# null sink's monitor, whatever the machine has or lacks.
sound=$(mktemp -d "${TMPDIR:-/tmp}/cpt-startup-sound-XXXXXX")
sound_pid=
stop_sound() {
    if [ -n "$sound_pid" ]; then
        kill "$sound_pid" 2>/dev/null || true
        wait "$sound_pid" 2>/dev/null || true
    fi
    rm -rf "$sound"
}
trap stop_sound EXIT
trap 'exit 130' INT TERM
mkdir -m 700 "$sound/runtime" "$sound/home"
cat >"$sound/server.pa" <<EOF
load-module module-native-protocol-unix auth-anonymous=1 socket=$sound/runtime/native
load-module module-null-sink sink_name=cpt_bench_output
load-module module-remap-source source_name=cpt_bench_microphone master=cpt_bench_output.monitor
set-default-source cpt_bench_microphone
EOF
microphone_ready() {
    [ "$(pactl get-default-source 2>/dev/null)" = cpt_bench_microphone ]
}
if command -v pulseaudio >/dev/null; then
    # No default script (-n), so nothing looks for hardware or the desktop. As root a per-user
    # server only warns, as long as it is not the system one and never leaves on its own.
    env -u DISPLAY HOME="$sound/home" XDG_RUNTIME_DIR="$sound/runtime" \
        XDG_CONFIG_HOME="$sound/home/.config" XDG_STATE_HOME="$sound/home/.local/state" \
        pulseaudio --daemonize=no --system=false --disallow-exit --exit-idle-time=-1 \
        --use-pid-file=false -n --file="$sound/server.pa" --log-target=stderr \
        2>"$sound/server.err" &
    sound_pid=$!
    export PULSE_SERVER="unix:$sound/runtime/native"
    for _ in $(seq 100); do
        microphone_ready && break
        kill -0 "$sound_pid" 2>/dev/null || break
        sleep 0.1
    done
    if ! microphone_ready; then
        echo "the sound server did not start; the pages have no microphone:" >&2
        cat "$sound/server.err" >&2
    fi
else
    echo "no pulseaudio: the pages have no microphone" >&2
fi

set -- "$shell" --runs "${CPT_STARTUP_RUNS:-6}"
[ -x "$floor" ] && set -- "$@" --floor "$floor"
python3 "$here/startup_bench.py" "$@"
