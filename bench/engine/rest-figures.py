#!/usr/bin/env python3
"""Wake-ups a second of Tunelet at rest, thread by thread, and of the sound server it plays on,
through a private PulseAudio server with a null sink and a private X display and bus.

usage: bench/engine/rest-figures.py [--seconds N] [--rounds N] TUNELET [OTHER_TUNELET]

Each round starts one Tunelet and measures it in turn: nothing loaded, paused, stopped while
playing, ended (a two-second song played out) and hidden (its windows unmapped once ended). A wake-up is a
voluntary context switch of one of the process's threads (/proc/PID/task/*/status); the server's
are counted the same way over the same span, beside a server with no client at all.
"""

import argparse
import importlib
import collections
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))

import harness  # noqa: E402
from test_mpris import Bus  # noqa: E402

figures = importlib.import_module("pulse-figures")

SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
# The stream goes after five seconds of rest: measure once it has gone.
SETTLE_S = 6.5
SHORT_SONG = os.path.join(REPO, "build", "bench-continuous.mid")


def thread_switches(pid):
    """Voluntary context switches of each thread, by thread name (names repeat: summed)."""
    counts = collections.Counter()
    task = f"/proc/{pid}/task"
    for thread in os.listdir(task):
        try:
            with open(f"{task}/{thread}/comm") as file:
                name = file.read().strip()
            with open(f"{task}/{thread}/status") as file:
                for line in file:
                    if line.startswith("voluntary_ctxt_switches"):
                        counts[name] += int(line.split()[1])
        except OSError:
            pass
    return counts


def rates(player, server, seconds):
    """Wake-ups a second over `seconds`: the player's by thread and the server's in all."""
    before = thread_switches(player), sum(thread_switches(server).values())
    time.sleep(seconds)
    after = thread_switches(player), sum(thread_switches(server).values())
    threads = {name: (after[0][name] - before[0].get(name, 0)) / seconds for name in after[0]}
    return threads, (after[1] - before[1]) / seconds


def mpris(bus, method):
    bus.gdbus("--dest", "org.mpris.MediaPlayer2.tunelet", "--object-path",
              "/org/mpris/MediaPlayer2", "--method", "org.mpris.MediaPlayer2.Player." + method)


def open_uri(bus, path):
    bus.gdbus("--dest", "org.mpris.MediaPlayer2.tunelet", "--object-path",
              "/org/mpris/MediaPlayer2", "--method", "org.mpris.MediaPlayer2.Player.OpenUri",
              "file://" + path)


def one_round(binary, seconds):
    """{state: (threads, server)} for one Tunelet through every state."""
    found = {}
    with harness.Session(binary) as session:
        server = harness.SoundServer(session)
        server.start()
        time.sleep(1.0)
        found["no client"] = ({}, rates(server.process.pid, server.process.pid, seconds)[1])
        bus = Bus(session)
        # Without repeat the list ends.
        session.write_settings("[MainWindow]\nAutoRepeat=0\n")
        env = dict(server.environment(), DBUS_SESSION_BUS_ADDRESS=bus.address,
                   TUNELET_SOUNDFONT=SOUNDFONT)
        tunelet = session.start_tunelet(env=env)
        harness.wait_until(tunelet.visible_windows, "the first window")
        time.sleep(SETTLE_S)
        pid, server_pid = tunelet.process.pid, server.process.pid
        found["nothing loaded"] = rates(pid, server_pid, seconds)

        open_uri(bus, harness.DEMO_SONG)
        bus.wait_for_status("Playing")
        time.sleep(1.0)
        mpris(bus, "Pause")
        bus.wait_for_status("Paused")
        time.sleep(SETTLE_S)
        found["paused"] = rates(pid, server_pid, seconds)

        # Stopped while playing, as a user stops: a stop after the pause differs.
        mpris(bus, "Play")
        bus.wait_for_status("Playing")
        time.sleep(1.0)
        mpris(bus, "Stop")
        bus.wait_for_status("Stopped")
        time.sleep(SETTLE_S)
        found["stopped"] = rates(pid, server_pid, seconds)

        open_uri(bus, SHORT_SONG)
        bus.wait_for_status("Playing")
        bus.wait_for_status("Stopped")
        time.sleep(SETTLE_S)
        found["ended"] = rates(pid, server_pid, seconds)

        for window in tunelet.visible_windows():
            session.xdotool("windowunmap", str(window))
        harness.wait_until(lambda: not tunelet.visible_windows(), "the windows to go")
        time.sleep(1.0)
        found["hidden"] = rates(pid, server_pid, seconds)
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("tunelets", nargs="+")
    options = parser.parse_args()
    print(f"wake-ups a second at rest over {options.seconds:g} s, medians of "
          f"{options.rounds} interleaved rounds; load {os.getloadavg()[0]:.1f}")
    figures.continuous_song(SHORT_SONG, seconds=2)
    runs = {binary: [] for binary in options.tunelets}
    for _ in range(options.rounds):
        for binary in options.tunelets:
            runs[binary].append(one_round(os.path.abspath(binary), options.seconds))
    for binary, rounds in runs.items():
        print(binary)
        for state in rounds[0]:
            total = statistics.median(sum(r[state][0].values()) for r in rounds)
            served = statistics.median(r[state][1] for r in rounds)
            names = sorted({n for r in rounds for n in r[state][0]})
            busiest = sorted(((statistics.median(r[state][0].get(n, 0) for r in rounds), n)
                              for n in names), reverse=True)
            detail = ", ".join(f"{n} {v:.1f}" for v, n in busiest if v >= 0.05)
            print(f"  {state:14} Tunelet {total:5.1f}  server {served:5.1f}"
                  + (f"  ({detail})" if detail else ""), flush=True)
    print(f"load at the end {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
