#!/usr/bin/env bash
# Runs one end-to-end test program on an X server of its own. Test programs run side by side,
# and on a shared display they would meet: every shell grabs the same global shortcuts, takes
# the focus and shows up in the other program's window searches and screenshots.
set -euo pipefail

root=$(mktemp -d)
cleanup() {
    [[ -n "${xvfb_pid:-}" ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT

# The server picks a free display number itself and writes it once it accepts clients, so two
# programs starting at the same moment never end up on one display.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$root/display" \
    >"$root/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 600); do
    [[ -s "$root/display" ]] && break
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
        cat "$root/xvfb.log" >&2
        echo "the test display did not start" >&2
        exit 1
    fi
    sleep 0.1
done
if [[ ! -s "$root/display" ]]; then
    echo "the test display did not start" >&2
    exit 1
fi
export DISPLAY=":$(head -n1 "$root/display")"

"$@"
