#!/usr/bin/env python3
"""Start-up of the shell: from exec to its start line in the log file, to the first request for
its page, and to the page's load event; and the shell's peak resident memory once the page has
loaded (VmHWM), alone and with the web engine's helper processes.

Each run starts the shell in a new temporary home on a private session bus and serves it a small
page from a server in this process, which notes when requests arrive. Prints the median of the
runs. With --floor, a bare WebKitGTK window (the bridge benchmark's echo program) is started the
same way on the same page, as the floor under the shell's figures.
Usage: startup_bench.py SHELL [--floor PROGRAM] [--runs N]
"""

import argparse
import functools
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer

START_LINE = "Counselport desktop started"
PAGE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "page")
PATIENCE_SECONDS = 120
# Memory is read this long after the load event, once the page's first work has settled.
SETTLE_SECONDS = 1.0


class Arrivals:
    """When the current run's first page request and its load report reached the server."""

    def __init__(self):
        self.lock = threading.Lock()
        self.loaded = threading.Event()
        self.reset()

    def reset(self):
        with self.lock:
            self.first_request = None
            self.load_report = None
            self.loaded.clear()

    def note_request(self):
        now = time.monotonic()
        with self.lock:
            if self.first_request is None:
                self.first_request = now

    def note_loaded(self):
        now = time.monotonic()
        with self.lock:
            self.load_report = now
        self.loaded.set()


class Handler(SimpleHTTPRequestHandler):
    arrivals = None

    def do_GET(self):
        self.arrivals.note_request()
        super().do_GET()

    def do_POST(self):
        if self.path == "/loaded":
            self.arrivals.note_loaded()
        self.send_response(204)
        self.end_headers()

    def log_message(self, *args):
        pass


def private_bus(environment, errors):
    bus = subprocess.Popen(
        ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
        stdout=subprocess.PIPE, stderr=errors, text=True, env=environment)
    return bus, bus.stdout.readline().strip()


def shell_environment(home, port):
    for folder in (".config", ".local/share", ".local/state", ".cache", "runtime"):
        os.makedirs(os.path.join(home, folder), exist_ok=True)
    os.chmod(os.path.join(home, "runtime"), 0o700)
    return {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "DISPLAY": os.environ.get("DISPLAY", ""),
        "LANG": "C.UTF-8",
        "GDK_BACKEND": "x11",
        "NO_AT_BRIDGE": "1",
        "GIO_USE_VFS": "local",
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_DATA_HOME": os.path.join(home, ".local/share"),
        "XDG_STATE_HOME": os.path.join(home, ".local/state"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_RUNTIME_DIR": os.path.join(home, "runtime"),
        "CPT_DESKTOP_APP_URL": f"http://127.0.0.1:{port}/index.html",
    }


def log_has_start_line(path):
    try:
        with open(path, errors="replace") as log:
            return START_LINE in log.read()
    except FileNotFoundError:
        return False


def peak_resident_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except (FileNotFoundError, ProcessLookupError):
        pass
    return 0


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                # The parent follows the command name, which is in parentheses and may hold blanks.
                parent = int(stat.read().rsplit(")", 1)[1].split()[1])
        except (FileNotFoundError, ProcessLookupError, IndexError, ValueError):
            continue
        children.setdefault(parent, []).append(int(entry))
    found, queue = [], [pid]
    while queue:
        for child in children.get(queue.pop(), []):
            found.append(child)
            queue.append(child)
    return found


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def one_run(command, port, arrivals, work, wants_start_line=True):
    home = tempfile.mkdtemp(prefix="home-", dir=work)
    environment = shell_environment(home, port)
    page = environment["CPT_DESKTOP_APP_URL"]
    log_path = os.path.join(home, ".local/state/com.counselport.desktop/counselport-desktop.log")
    arrivals.reset()
    with open(os.path.join(work, "shell.out"), "ab") as output:
        bus, address = private_bus(environment, output)
        environment["DBUS_SESSION_BUS_ADDRESS"] = address
        started = time.monotonic()
        process = subprocess.Popen([part.replace("{page}", page) for part in command],
                                   env=environment, stdout=output, stderr=output)
        try:
            start_line = None if wants_start_line else started
            deadline = started + PATIENCE_SECONDS
            while start_line is None or not arrivals.loaded.is_set():
                if time.monotonic() > deadline or process.poll() is not None:
                    raise RuntimeError(f"{command[0]} did not start and load its page; see "
                                       + os.path.join(work, "shell.out"))
                if start_line is None and log_has_start_line(log_path):
                    start_line = time.monotonic()
                time.sleep(0.001)
            time.sleep(SETTLE_SECONDS)
            shell_kib = peak_resident_kib(process.pid)
            helpers_kib = sum(peak_resident_kib(child) for child in descendants(process.pid))
        finally:
            stop(process)
            bus.terminate()
            bus.wait()
    milliseconds = lambda moment: (moment - started) * 1000
    return {
        "start line": milliseconds(start_line),
        "first page request": milliseconds(arrivals.first_request),
        "page load event": milliseconds(arrivals.load_report),
        "shell": shell_kib / 1024,
        "with helpers": (shell_kib + helpers_kib) / 1024,
    }


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("shell")
    parser.add_argument("--floor")
    parser.add_argument("--runs", type=int, default=5)
    options = parser.parse_args()

    arrivals = Arrivals()
    Handler.arrivals = arrivals
    server = ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=PAGE_DIR))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    port = server.server_address[1]
    work = tempfile.mkdtemp(prefix="cpt-startup-bench-")
    shell_runs, floor_runs = [], []
    try:
        for _ in range(options.runs):
            shell_runs.append(one_run([options.shell], port, arrivals, work))
            if options.floor:
                floor_runs.append(one_run([options.floor, "page", "{page}"], port, arrivals,
                                          work, wants_start_line=False))
    except RuntimeError as error:
        print(error, file=sys.stderr)
        return 1
    finally:
        server.shutdown()
    shutil.rmtree(work, ignore_errors=True)

    def row(label, runs, key, unit):
        values = [run[key] for run in runs]
        each = " ".join(f"{value:.0f}" for value in values)
        print(f"{label:48} {statistics.median(values):6.0f} {unit:3}  (runs: {each})")

    print(f"start-up, median of {options.runs} runs")
    row("shell: exec -> start line in the log file", shell_runs, "start line", "ms")
    row("shell: exec -> first page request at the server", shell_runs, "first page request", "ms")
    row("shell: exec -> page load event reported", shell_runs, "page load event", "ms")
    if floor_runs:
        row("bare web view: exec -> first page request", floor_runs, "first page request", "ms")
        row("bare web view: exec -> page load event", floor_runs, "page load event", "ms")
    row("shell: peak RSS after load (VmHWM)", shell_runs, "shell", "MiB")
    row("shell: peak RSS with web engine processes", shell_runs, "with helpers", "MiB")
    if floor_runs:
        row("bare web view: peak RSS after load (VmHWM)", floor_runs, "shell", "MiB")
        row("bare web view: with web engine processes", floor_runs, "with helpers", "MiB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
