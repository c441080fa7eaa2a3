#!/usr/bin/env python3
"""Start-up of the shell on each of its engines, beside a bare window of the same engine.

For every program: from exec to the page's first paint (and, for the shell, to its start line in
the log file); the proportional memory (PSS) of the program and all its descendants 3 s after the
paint; then how long the loaded page takes from asking for the microphone to a peer connection's
offer with that track, where the engine has peer connections. The page asks only once the memory
has been read, so that capture, which some programs can start and others cannot, weighs on neither
the paint nor the memory.

The programs are the shell on WebKitGTK, a bare WebKitGTK window (the bridge benchmark's echo
program), the shell on Chromium and a bare Chromium app window started with the flags the shell
gives its browser. Runs go round the programs in turn, so that whatever else loads the machine
weighs on each of them alike. Each run starts in a new temporary home on a private session bus and
loads a small page from a server in this process, which notes when the page's reports arrive.
Prints the median of the runs and the shell's cost over the bare window per engine.

A microphone needs a sound server: bench/startup/run.sh starts a private one and exports
PULSE_SERVER, which every program is given.
Usage: startup_bench.py SHELL [--floor PROGRAM] [--chromium EXECUTABLE] [--runs N]
"""

import argparse
import ctypes
import functools
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from dataclasses import dataclass, field
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer
from typing import Callable, Optional

START_LINE = "Counselport desktop started"
HERE = os.path.dirname(os.path.abspath(__file__))
PAGE_DIR = os.path.join(HERE, "page")
BUNDLE_CONFIG = os.path.join(HERE, "..", "..", "config", "bundle.json")
PATIENCE_SECONDS = 120
# Memory is read this long after the first paint, once the page's first work has settled.
SETTLE_SECONDS = 3.0
CALL_PATIENCE_SECONDS = 30
# Names the shell looks for on the PATH when CPT_DESKTOP_CHROMIUM names none.
CHROMIUM_NAMES = ("chromium", "chromium-browser", "google-chrome-stable", "google-chrome")
PR_SET_CHILD_SUBREAPER = 36


class PageReports:
    """What the current run's page reported, and when its reports reached the server."""

    def __init__(self):
        self.lock = threading.Lock()
        self.painted = threading.Event()
        self.offered = threading.Event()
        self.call_allowed = threading.Event()
        self.reset()

    def reset(self):
        with self.lock:
            self.paint = None
            self.offer = None
            self.painted.clear()
            self.offered.clear()
            self.call_allowed.clear()

    def note(self, path, body):
        now = time.monotonic()
        with self.lock:
            if path == "/painted" and self.paint is None:
                self.paint = now
                self.painted.set()
            elif path == "/offer":
                self.offer = json.loads(body or b"{}")
                self.offered.set()


class Handler(SimpleHTTPRequestHandler):
    reports = None

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length") or 0))
        if self.path == "/call":
            # Held until the bench has read the memory; a run that ends first lets it go too.
            self.reports.call_allowed.wait(PATIENCE_SECONDS)
        else:
            self.reports.note(self.path, body)
        self.send_response(204)
        self.end_headers()

    def log_message(self, *args):
        pass


@dataclass
class Program:
    label: str
    # The command for a run's home and page URL.
    command: Callable[[str, str], list]
    environment: dict = field(default_factory=dict)
    writes_start_line: bool = False
    # Stopped by its process group, since nothing of its own stops its helpers.
    own_group: bool = False
    runs: list = field(default_factory=list)
    # Why the program has no figures: skipped, or failed (then the benchmark fails).
    note: Optional[str] = None
    failed: bool = False


def private_bus(environment, errors):
    bus = subprocess.Popen(
        ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
        stdout=subprocess.PIPE, stderr=errors, text=True, env=environment,
        # Its own session marks the services it starts, which leave it for this process.
        start_new_session=True)
    return bus, bus.stdout.readline().strip()


def run_environment(home, page):
    for folder in (".config", ".local/share", ".local/state", ".cache", "runtime"):
        os.makedirs(os.path.join(home, folder), exist_ok=True)
    os.chmod(os.path.join(home, "runtime"), 0o700)
    environment = {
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
        "CPT_DESKTOP_APP_URL": page,
    }
    if "PULSE_SERVER" in os.environ:
        environment["PULSE_SERVER"] = os.environ["PULSE_SERVER"]
    return environment


def find_chromium(named):
    if named:
        return shutil.which(named)
    return next(filter(None, map(shutil.which, CHROMIUM_NAMES)), None)


def bare_chromium_command(executable):
    """The browser as the shell starts it (src/platform/chromium/launch_flags.cpp, with the name
    and user agent of the main window), less the DevTools pipe, with its profile in the run's
    home."""
    with open(BUNDLE_CONFIG) as config:
        bundle = json.load(config)
    user_agent = f"CounselportDesktop/{bundle['version']} (compatible; Counselport Desktop)"

    def command(home, page):
        return [
            executable,
            "--user-data-dir=" + os.path.join(home, ".local/share/chromium"),
            "--disk-cache-dir=" + os.path.join(home, ".cache/chromium"),
            "--no-first-run",
            "--no-default-browser-check",
            "--disable-sync",
            "--disable-extensions",
            "--disable-component-update",
            "--disable-background-networking",
            "--disable-default-apps",
            "--hide-crash-restore-bubble",
            "--class=" + bundle["identifier"],
            "--user-agent=" + user_agent,
            "--window-size=1280,800",
            *(["--no-sandbox"] if os.geteuid() == 0 else []),
            # The shell grants its app the microphone over the pipe; without one, this is what
            # answers the prompt that would otherwise wait for a click.
            "--use-fake-ui-for-media-stream",
            "--app=" + page,
        ]

    return command


def process_table():
    """Parent, session and state of every process."""
    table = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                # The fields follow the command name, which is in parentheses and may hold blanks.
                state, parent, _, session = stat.read().rsplit(")", 1)[1].split()[:4]
            table[int(entry)] = (int(parent), int(session), state)
        except (FileNotFoundError, ProcessLookupError, IndexError, ValueError):
            continue
    return table


def descendants(pid, table):
    children = {}
    for child, (parent, _, _) in table.items():
        children.setdefault(parent, []).append(child)
    found, queue = [], [pid]
    while queue:
        for child in children.get(queue.pop(), []):
            found.append(child)
            queue.append(child)
    return found


def program_tree(program_pid, bus_pid, table):
    """The program and its descendants, with those that detached from it and so came to this
    process, the subreaper. What the bus started for the program stays the bus's: it has the
    bus's session."""
    tree = ([program_pid] if program_pid in table else []) + descendants(program_pid, table)
    for orphan, (parent, session, _) in table.items():
        if parent == os.getpid() and orphan not in (program_pid, bus_pid) and session != bus_pid:
            tree += [orphan] + descendants(orphan, table)
    return tree


def pss_kib(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as rollup:
            for line in rollup:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except (FileNotFoundError, ProcessLookupError, PermissionError):
        pass
    return 0


def stop(program, process):
    def signal_program(number):
        try:
            if program.own_group:
                os.killpg(process.pid, number)
            else:
                process.send_signal(number)
        except ProcessLookupError:
            pass

    signal_program(signal.SIGTERM)
    try:
        process.wait(15)
    except subprocess.TimeoutExpired:
        signal_program(signal.SIGKILL)
        process.wait()


def reap():
    """Collects what has ended among this process's children; False once it has none."""
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return False
        if pid == 0:
            return True


def survivors(program_pid, bus_pid):
    reap()
    table = process_table()
    return [pid for pid in program_tree(program_pid, bus_pid, table) if table[pid][2] != "Z"]


def end_everything_below(home):
    """Nothing of a run, the bus's services included, carries over to the next. They are asked
    first, since the document portal takes its file system in the home down only when asked."""
    for signal_number, patience in ((signal.SIGTERM, 2), (signal.SIGKILL, 10)):
        table = process_table()
        for pid in descendants(os.getpid(), table):
            if table[pid][2] != "Z":
                try:
                    os.kill(pid, signal_number)
                except ProcessLookupError:
                    pass
        deadline = time.monotonic() + patience
        while reap() and time.monotonic() < deadline:
            time.sleep(0.01)
        if not reap():
            break
    with open("/proc/mounts") as mounts:
        left = [fields[1] for fields in map(str.split, mounts) if fields[1].startswith(home + "/")]
    for mount_point in left:
        unmount = (["fusermount3", "-u", "-z"] if shutil.which("fusermount3") else ["umount", "-l"])
        subprocess.run(unmount + [mount_point], stderr=subprocess.DEVNULL)


def command_name(pid):
    try:
        with open(f"/proc/{pid}/comm") as comm:
            return comm.read().strip()
    except (FileNotFoundError, ProcessLookupError):
        return "?"


def log_has_start_line(path):
    try:
        with open(path, errors="replace") as log:
            return START_LINE in log.read()
    except FileNotFoundError:
        return False


def one_run(program, port, reports, work):
    home = tempfile.mkdtemp(prefix="home-", dir=work)
    page = f"http://127.0.0.1:{port}/index.html"
    environment = run_environment(home, page) | {
        name: value.replace("{home}", home) for name, value in program.environment.items()}
    log_path = os.path.join(home, ".local/state/com.counselport.desktop/counselport-desktop.log")
    output_path = os.path.join(work, program.label.replace(" ", "-") + ".out")
    reports.reset()
    with open(output_path, "ab") as output:
        bus, address = private_bus(environment, output)
        environment["DBUS_SESSION_BUS_ADDRESS"] = address
        started = time.monotonic()
        process = subprocess.Popen(program.command(home, page), env=environment, stdout=output,
                                   stderr=output, start_new_session=True)
        start_line = None

        def look_for_start_line():
            nonlocal start_line
            if program.writes_start_line and start_line is None and log_has_start_line(log_path):
                start_line = time.monotonic()

        try:
            deadline = started + PATIENCE_SECONDS
            while not reports.painted.wait(0.002):
                if time.monotonic() > deadline or process.poll() is not None:
                    raise RuntimeError(f"did not paint its page; see {output_path}")
                look_for_start_line()
            while time.monotonic() < reports.paint + SETTLE_SECONDS:
                look_for_start_line()
                time.sleep(0.002)
            memory_kib = sum(pss_kib(pid)
                             for pid in program_tree(process.pid, bus.pid, process_table()))
            reports.call_allowed.set()
            if not reports.offered.wait(CALL_PATIENCE_SECONDS):
                reports.offer = {"error": "no answer"}
        finally:
            reports.call_allowed.set()
            stop(program, process)
            # Helpers get a moment to follow the program out on their own.
            grace = time.monotonic() + 2
            while (left := survivors(process.pid, bus.pid)) and time.monotonic() < grace:
                time.sleep(0.02)
            if left:
                print(f"{program.label}: still running after it ended: "
                      + ", ".join(sorted(command_name(pid) for pid in left)), file=sys.stderr)
            bus.terminate()
            bus.wait()
            end_everything_below(home)
    milliseconds = lambda moment: None if moment is None else (moment - started) * 1000
    if program.writes_start_line and start_line is None:
        raise RuntimeError(f"never wrote its start line; see {log_path}")
    offer = reports.offer
    return {
        "start line": milliseconds(start_line),
        "first paint": milliseconds(reports.paint),
        "memory": memory_kib / 1024,
        "offer": offer["ms"] if "ms" in offer else
                 f"n/a ({offer['absent']})" if "absent" in offer else f"failed ({offer['error']})",
    }


def median(program, key):
    """The median of a figure, what kept a run from having it, or None where it does not apply."""
    if program.note or not program.runs:
        return None
    values = [run[key] for run in program.runs]
    if values[0] is None:
        return None
    failures = [value for value in values if isinstance(value, str)]
    return failures[0] if failures else statistics.median(values)


COLUMNS = [("start line", "exec -> start line", "{:.0f} ms"),
           ("first paint", "exec -> first paint", "{:.0f} ms"),
           ("memory", "PSS of the tree", "{:.1f} MiB"),
           ("offer", "microphone + offer", "{:.0f} ms")]
LABEL_WIDTH = 24


def print_row(label, cells):
    # The last column may hold a sentence (why there is no figure), so it is not padded.
    line = "".join(text.rjust(len(title) + 2) for text, (_, title, _) in zip(cells, COLUMNS[:-1]))
    print(f"{label:{LABEL_WIDTH}}{line}  {cells[-1]}".rstrip())


def print_table(engines, run_count):
    def shown(value, form):
        return "-" if value is None else value if isinstance(value, str) else form.format(value)

    print(f"start-up, median of {run_count} runs")
    print_row("", [title for _, title, _ in COLUMNS])
    for name, shell, bare in engines:
        for program in (shell, bare):
            if program.note:
                print(f"{program.label:{LABEL_WIDTH}}{program.note}")
            else:
                print_row(program.label, [shown(median(program, key), form)
                                          for key, _, form in COLUMNS])
        ratios = []
        for key, _, _ in COLUMNS:
            ours, floor = median(shell, key), median(bare, key)
            numbers = all(isinstance(value, (int, float)) for value in (ours, floor))
            ratios.append(f"{ours / floor:.2f}x" if numbers and floor else "")
        if any(ratios):
            print_row(f"  {name}: shell / bare", ratios)
    print("each run, in order: exec -> first paint ms / PSS MiB")
    for _, shell, bare in engines:
        for program in (shell, bare):
            if program.runs:
                print(f"{program.label:{LABEL_WIDTH}}" + "  ".join(
                    f"{run['first paint']:.0f}/{run['memory']:.0f}" for run in program.runs))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("shell")
    parser.add_argument("--floor", help="the bare WebKitGTK window (bridge_echo_floor)")
    parser.add_argument("--chromium", default=os.environ.get("CPT_DESKTOP_CHROMIUM"),
                        help="the browser of both Chromium rows; by default the one the shell "
                             "would find")
    parser.add_argument("--runs", type=int, default=6)
    options = parser.parse_args()

    # Helpers that detach from a program come to this process, to be weighed and ended with it.
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)

    bare_webkit = Program("bare WebKitGTK", lambda home, page: [options.floor, "page", page])
    if not options.floor:
        bare_webkit.note = "skipped: bridge_echo_floor is not built"
    chromium = find_chromium(options.chromium)
    shell_chromium = Program(
        "shell on Chromium", lambda home, page: [options.shell],
        {"CPT_DESKTOP_ENGINE": "chromium", "CPT_DESKTOP_CHROMIUM": chromium or ""},
        writes_start_line=True)
    bare_chromium = Program("bare Chromium --app", bare_chromium_command(chromium),
                            {"CHROME_CONFIG_HOME": "{home}/.local/share/chromium"}, own_group=True)
    if not chromium:
        looked_for = options.chromium or ", ".join(CHROMIUM_NAMES)
        shell_chromium.note = bare_chromium.note = f"skipped: no Chromium (looked for {looked_for})"
    engines = [("WebKitGTK",
                Program("shell on WebKitGTK", lambda home, page: [options.shell],
                        {"CPT_DESKTOP_ENGINE": "webkit"}, writes_start_line=True),
                bare_webkit),
               ("Chromium", shell_chromium, bare_chromium)]
    programs = [program for _, shell, bare in engines for program in (shell, bare)]

    reports = PageReports()
    Handler.reports = reports
    server = ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=PAGE_DIR))
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    work = tempfile.mkdtemp(prefix="cpt-startup-bench-")
    try:
        for _ in range(options.runs):
            for program in programs:
                if program.note:
                    continue
                try:
                    program.runs.append(one_run(program, server.server_address[1], reports, work))
                except RuntimeError as error:
                    program.note, program.failed = f"failed: {error}", True
    finally:
        server.shutdown()

    print_table(engines, options.runs)
    if any(program.failed for program in programs):
        return 1
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
