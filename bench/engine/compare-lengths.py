#!/usr/bin/python3
"""Compares the duration tunelet-render --info reports with an independent reader's (mido).

usage: compare-lengths.py TUNELET-RENDER FILE.mid...
Prints one line per file and the largest difference; exits 1 when a file is off by 2 ms or more.
"""
import json
import subprocess
import sys

import mido


def engine_duration(tool, path):
    out = subprocess.run([tool, "--info", path], capture_output=True, text=True, timeout=30)
    return json.loads(out.stdout)["duration_s"]


def main():
    tool, files = sys.argv[1], sys.argv[2:]
    worst = 0.0
    for path in files:
        ours = engine_duration(tool, path)
        theirs = mido.MidiFile(path).length
        diff = abs(ours - theirs)
        worst = max(worst, diff)
        print(f"{diff * 1000:9.4f} ms  engine {ours:10.4f} s  mido {theirs:10.4f} s  {path}")
    print(f"files: {len(files)}  largest difference: {worst * 1000:.4f} ms")
    return 0 if worst < 0.002 else 1


if __name__ == "__main__":
    sys.exit(main())
