#!/usr/bin/env python3
"""Checks every #include between the source tree's top folders against the layers.

usage: check_layers.py SOURCE_DIR

A folder includes folders of its own layer or lower ones, never a higher one; a folder named
in ONLY_FROM is included only by the folders listed there; and the includes between folders
make no cycle. The exit status is 1, with a line for each fault, when an include breaks a rule.
"""

import re
import sys
from pathlib import Path

# The layers, lowest first; the README's layout section draws the same table.
LAYERS = {
    "files": 0, "sound": 0,
    "core": 1, "engine": 1, "skin": 1,
    "settings": 2, "playback": 2, "playlist": 2, "widgets": 2, "desktop": 2,
    "windows": 3,
    "player": 4,
    "app": 5, "tools": 5,
    "tests": 6,
    "bench": 7,
}

# The playback module is the program's only contact with the engine; the entry creates the
# engine, and the tools, tests and benchmarks use it directly.
ONLY_FROM = {
    "engine": {"playback", "app", "tools", "tests", "bench"},
}

SOURCE_SUFFIXES = {".h", ".cpp", ".in"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def source_files(top):
    for path in sorted(top.rglob("*")):
        relative = path.relative_to(top)
        if relative.parts[0].startswith((".", "build")) or path.suffix not in SOURCE_SUFFIXES:
            continue
        if path.is_file():
            yield relative


def includes(top):
    """(file, line number, included path) for each quoted include naming a folder."""
    for relative in source_files(top):
        text = (top / relative).read_text(encoding="utf-8", errors="replace")
        for number, line in enumerate(text.splitlines(), start=1):
            match = INCLUDE.match(line)
            # Without a folder the include is the file's neighbour, in its own folder.
            if match and "/" in match.group(1):
                yield relative, number, match.group(1)


def find_cycle(edges):
    """A list of folders that ends where it starts, or None."""
    state = {}

    def visit(folder, path):
        state[folder] = "open"
        for target in sorted(edges.get(folder, ())):
            if state.get(target) == "open":
                return path[path.index(target):] + [target]
            if target not in state:
                found = visit(target, path + [target])
                if found:
                    return found
        state[folder] = "done"
        return None

    for folder in sorted(edges):
        if folder not in state:
            found = visit(folder, [folder])
            if found:
                return found
    return None


def faults(top):
    found = []
    edges = {}
    sites = {}
    for relative in source_files(top):
        if relative.parts[0] not in LAYERS and len(relative.parts) > 1:
            found.append(f"{relative}: the folder {relative.parts[0]}/ is not in the layer table")
    for relative, number, included in includes(top):
        source, target = relative.parts[0], included.split("/")[0]
        where = f"{relative}:{number}: {source} includes {included}"
        if target not in LAYERS:
            found.append(f"{where}: the folder {target}/ is not in the layer table")
            continue
        if source == target or source not in LAYERS:
            continue
        if LAYERS[target] > LAYERS[source]:
            found.append(f"{where}: layer {LAYERS[source]} includes layer {LAYERS[target]}")
        allowed = ONLY_FROM.get(target)
        if allowed is not None and source not in allowed:
            found.append(f"{where}: only {', '.join(sorted(allowed))} include {target}/")
        edges.setdefault(source, set()).add(target)
        sites.setdefault((source, target), where)
    cycle = find_cycle(edges)
    if cycle:
        steps = [sites[(a, b)] for a, b in zip(cycle, cycle[1:])]
        found.append("a cycle: " + " -> ".join(cycle) + "\n    " + "\n    ".join(steps))
    return found


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    found = faults(Path(argv[1]))
    for fault in found:
        print(fault)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
