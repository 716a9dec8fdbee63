#!/usr/bin/env python3
"""Checks every #include between the source tree's top folders against the layers.

usage: check_layers.py SOURCE_DIR

A folder includes folders of its own layer or lower ones, never a higher one; a folder named
in ONLY_FROM is included only by the folders listed there, and only those folders name the types
of its interface; and the includes between folders make no cycle. Includes in quotes and in
angle brackets both count, and one without a folder names a file beside the file that includes
it. The exit status is 1, with a line for each fault, when an include breaks a rule.
"""

import re
import sys
from pathlib import Path

# The layers, lowest first; the README's layout section draws the same table.
LAYERS = {
    "files": 0, "program": 0,
    "texts": 1, "engine": 1, "skin": 1,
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

# The header through which the engine's types would reach whoever includes it; its types and
# constants, and the engine's namespace, are named only where the engine may be included.
ENGINE_INTERFACE = Path("engine/EngineApi.h")

SOURCE_SUFFIXES = {".h", ".cpp", ".in"}
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
# Comments, string and character literals, where a name is no use of it. A quote after a digit
# is a digit separator (10'000), not a character literal.
NOT_CODE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|(?<!\w)\'(?:\\.|[^\'\\\n])*\'', re.S)
DECLARED = re.compile(r"\b(?:class|struct|enum(?:\s+class)?)\s+([A-Za-z_]\w*)"
                      r"|\busing\s+([A-Za-z_]\w*)\s*="
                      r"|\bconstexpr\s+[\w:<>]+\s+([A-Za-z_]\w*)\s*[=(]")


def source_files(top):
    for path in sorted(top.rglob("*")):
        relative = path.relative_to(top)
        if relative.parts[0].startswith((".", "build")) or path.suffix not in SOURCE_SUFFIXES:
            continue
        if path.is_file():
            yield relative


def read(top, relative):
    return (top / relative).read_text(encoding="utf-8", errors="replace")


def includes(top, files):
    """(file, line number, include as written, path, fault) for each include of the tree's files.

    An include in angle brackets is the tree's when its first folder is a top folder of the
    tree; one without a folder when no file of that name is beside it but one is elsewhere in
    the tree (its fault says so, and it counts as an include of that file's folder).
    """
    by_name = {}
    for relative in files:
        by_name.setdefault(relative.name, []).append(relative)
    for relative in files:
        for number, line in enumerate(read(top, relative).splitlines(), start=1):
            match = INCLUDE.match(line)
            if not match:
                continue
            quoted, angled = match.groups()
            included = quoted or angled
            if "/" in included:
                if quoted or (top / included.split("/")[0]).is_dir():
                    yield relative, number, included, included, None
                continue
            if angled or (relative.parent / included) in by_name.get(included, ()):
                continue
            elsewhere = [str(path) for path in by_name.get(included, ()) if len(path.parts) > 1]
            if elsewhere:
                fault = f"names no folder, and the file is not beside it but {', '.join(elsewhere)}"
                yield relative, number, included, elsewhere[0], fault


def code_lines(text):
    """The text's lines with comments and literals blanked, so the numbers stay."""
    return NOT_CODE.sub(lambda match: "\n" * match.group().count("\n"), text).splitlines()


def interface_names(top):
    """The types and constants the engine's interface declares, with its namespace."""
    header = top / ENGINE_INTERFACE
    if not header.is_file():
        return set()
    code = "\n".join(code_lines(read(top, ENGINE_INTERFACE)))
    names = {name for match in DECLARED.finditer(code) for name in match.groups() if name}
    return names - {"tunelet"}


def engine_names_outside(top, files):
    """A fault for each engine name used in a folder that may not include the engine."""
    allowed = ONLY_FROM["engine"]
    pattern = r"\bengine::\w+"
    names = interface_names(top)
    if names:
        pattern += r"|\b(?:" + "|".join(sorted(names)) + r")\b"
    used = re.compile(pattern)
    found = []
    for relative in files:
        folder = relative.parts[0]
        if folder in allowed or folder == "engine" or len(relative.parts) == 1:
            continue
        for number, line in enumerate(code_lines(read(top, relative)), start=1):
            found += [f"{relative}:{number}: {folder} names the engine's {match.group()}: only "
                      f"{', '.join(sorted(allowed))} see the engine's types"
                      for match in used.finditer(line)]
    return found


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
    files = list(source_files(top))
    for relative in files:
        if relative.parts[0] not in LAYERS and len(relative.parts) > 1:
            found.append(f"{relative}: the folder {relative.parts[0]}/ is not in the layer table")
    for relative, number, written, included, fault in includes(top, files):
        source, target = relative.parts[0], included.split("/")[0]
        where = f"{relative}:{number}: {source} includes {written}"
        if fault:
            found.append(f"{where}: {fault}")
            continue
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
    found += engine_names_outside(top, files)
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
