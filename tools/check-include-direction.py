#!/usr/bin/env python3
"""Fails when a file under src/ includes a header from a room it may not import.

Each file belongs to a room (a folder, or a few named files at the top of src/). A room may
import itself and the rooms listed for it below; everything else runs against the layering and
is reported with the file, the line and the include. With --graph the script prints the edges
between rooms that the include lines make today, allowed or not.
"""

import argparse
import pathlib
import re
import sys

# Foundations: imported by everything, importing only what is below them. The URL library stands
# alone on results and text, so the configuration may hold parsed URLs; logging finds its folder
# from the configured environment.
BASE = "base"
FOUNDATIONS = [BASE, "text", "web", "config", "logging"]
# Features talk to the desktop through the platform interface.
FEATURE_FLOOR = FOUNDATIONS + ["platform"]
BACKENDS = ["platform/gtk", "platform/webkit", "platform/chromium"]

ALLOWED = {
    BASE: [],
    "text": [BASE],
    "web": [BASE, "text"],
    "config": [BASE, "text", "web"],
    "logging": [BASE, "text", "web", "config"],
    "platform": FOUNDATIONS,
    "downloads": FEATURE_FLOOR,
    "updates": FEATURE_FLOOR,
    "window": FEATURE_FLOOR,
    "links": FEATURE_FLOOR + ["window"],
    "bridge": FEATURE_FLOOR + ["window"],
    "tray": FEATURE_FLOOR + ["window", "bridge"],
    # The composition root wires the features together.
    "startup": FEATURE_FLOOR + ["downloads", "updates", "window", "links", "bridge", "tray"],
    # The backends adapt the platform interface and build on one another (the engines run inside
    # the GTK desktop, which starts the chosen engine).
    **{
        backend: FEATURE_FLOOR + ["downloads", "updates", "window", "links", "bridge", "tray"] + BACKENDS
        for backend in BACKENDS
    },
    "entry": FEATURE_FLOOR
    + ["downloads", "updates", "window", "links", "bridge", "tray", "startup"]
    + BACKENDS,
}

# Files directly in src/ are not one room: results and the guarded state are the floor, the
# entry point and run() the very top.
TOP_LEVEL_FILES = {"result.h": BASE, "guarded.h": BASE, "main.cpp": "entry", "lib.h": "entry",
                   "lib.cpp": "entry"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_SUFFIXES = {".h", ".cpp", ".in"}


def room_of(relative: pathlib.PurePosixPath) -> str | None:
    """The room of a path relative to src/, or None for a path the table does not know."""
    parts = relative.parts
    if len(parts) == 1:
        return TOP_LEVEL_FILES.get(parts[0])
    if len(parts) >= 3 and parts[0] == "platform" and parts[1] in ("gtk", "webkit", "chromium"):
        return f"platform/{parts[1]}"
    return parts[0] if parts[0] in ALLOWED else None


def include_edges(src: pathlib.Path):
    """Yields (file, line number, include text, from room, to room) for every quoted include."""
    for path in sorted(src.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        relative = pathlib.PurePosixPath(path.relative_to(src).as_posix())
        from_room = room_of(relative)
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), start=1):
            match = INCLUDE.match(line)
            if not match:
                continue
            included = pathlib.PurePosixPath(match.group(1))
            # Includes are spelled from src/; a bare name is a file of the same folder.
            if len(included.parts) == 1 and not (src / included).exists():
                included = relative.parent / included
            yield relative, number, match.group(1), from_room, room_of(included)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("src", type=pathlib.Path, help="the src/ folder")
    parser.add_argument("--graph", action="store_true", help="print the edges between rooms")
    arguments = parser.parse_args()

    problems = []
    edges = {}
    for relative, number, text, from_room, to_room in include_edges(arguments.src):
        if from_room is None or to_room is None:
            problems.append(f"src/{relative}:{number}: #include \"{text}\": "
                            f"{'file' if from_room is None else 'header'} in no known room")
            continue
        if from_room != to_room:
            edges.setdefault(from_room, set()).add(to_room)
            if to_room not in ALLOWED[from_room]:
                problems.append(f"src/{relative}:{number}: #include \"{text}\": "
                                f"{from_room} may not import {to_room}")

    if arguments.graph:
        for room in sorted(edges):
            print(f"{room} -> {', '.join(sorted(edges[room]))}")
        return 0
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print(f"{len(problems)} include(s) against the layering; the allowed imports are the "
              f"table in {pathlib.Path(__file__).name}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
