#!/usr/bin/env bash
# Serves the demo page on 127.0.0.1 and opens the shell on it. The page runs a counselling call
# with yourself (the microphone through a local peer connection, its level shown) so that calls,
# the tray menu, call control and notifications can be tried by hand.
set -euo pipefail
shell_binary=${1:?usage: run-demo.sh PATH_TO_SHELL}
page_dir="$(cd "$(dirname "$0")/page" && pwd)"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$page_dir" >/dev/null 2>&1 &
server_pid=$!
trap 'kill $server_pid 2>/dev/null || true' EXIT

for _ in $(seq 50); do
    python3 - "$port" <<'PY' && break || sleep 0.1
import socket, sys
socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=0.2).close()
PY
done

echo "Demo page: http://127.0.0.1:$port/"
CPT_DESKTOP_APP_URL="http://127.0.0.1:$port" "$shell_binary" "${@:2}"
