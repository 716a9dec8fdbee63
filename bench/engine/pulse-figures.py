#!/usr/bin/env python3
"""Tunelet's sound through a private PulseAudio server with a null sink, beside Audacious and the
fluidsynth program on the same files and SoundFont, in one run: processor time playing and idle
(process and server, from /proc), pause to silence and resume at the monitor, the gap between two
tracks of a list, start to first sound, and the silence a server restart leaves.

usage: bench/engine/pulse-figures.py [--seconds N] [--rounds N] [--before OLD] [--first-sound]
                                     TUNELET [DENSE.mid]
       bench/engine/pulse-figures.py --instant [--server pulseaudio|pipewire|both] [--rounds N]
                                     [--before OLD] [--restart] TUNELET
  TUNELET is the built binary (build/app/tunelet); without DENSE.mid the bench writes its own
  dense file (16 channels of chords) into build/. --instant measures only what a listener waits
  for, Tunelet (and OLD) alone, rounds interleaved, on PulseAudio, on PipeWire (pipewire,
  pipewire-pulse and wireplumber of the bench's own, with a bus of its own) or both: a seek to
  sound from the new place and the Position read at once, a seek into a held chord, the quiet
  windows at the join of two plays of a list, the sound after a server restart, and the rest
  after a Stop (until the stream leaves the server, "never" past 40 s; then the wake-ups).
  --restart measures only the sound after a server restart: from the server's answer to
  Tunelet's stream running and to its sound at the monitor, each round back at another point of
  Tunelet's 0.2 s retry, beside a plain pacat started as the server answers (the floor the server
  sets; on PipeWire also one that connected before the null sink was there, as Tunelet's retry
  often does); on PulseAudio also with a FIFO sink in the null sink's place (see FIFO_SINK).

Every figure comes from a fresh server of the bench's own (its own runtime and home folders, so
the desktop's server is never touched) and a private X display. Needs Debian's pulseaudio,
pulseaudio-utils, xvfb, dbus-daemon, libglib2.0-bin, fluidsynth and fluid-soundfont-gm; Audacious
(Debian packages audacious, audacious-plugins) is installed for the comparison when it is missing.
"""

import argparse
import array
import collections
import math
import os
import shutil
import statistics
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))

import harness  # noqa: E402
from test_mpris import Bus  # noqa: E402

SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
RATE = 44100
WINDOW_MS = 10
SILENT = 20  # of 32768, in a 10 ms window's peak
MPRIS_TUNELET = "org.mpris.MediaPlayer2.tunelet"
MPRIS_AUDACIOUS = "org.mpris.MediaPlayer2.audacious"


def cpu_ns(pid):
    """Nanoseconds on a processor, summed over the process's threads."""
    total = 0
    task = f"/proc/{pid}/task"
    for thread in os.listdir(task):
        try:
            with open(f"{task}/{thread}/schedstat") as file:
                total += int(file.read().split()[0])
        except OSError:
            pass
    return total


def wakeups(pid):
    """Context switches of all the process's threads: each one a wake-up or a preemption."""
    total = 0
    task = f"/proc/{pid}/task"
    for thread in os.listdir(task):
        try:
            with open(f"{task}/{thread}/status") as file:
                for line in file:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


class Monitor:
    """parec on the null sink's monitor in 10 ms pieces, each with the time it arrived."""

    def __init__(self, server):
        self.process = server.record()
        self.windows = []  # (arrival time, peak)
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        size = RATE * 4 * WINDOW_MS // 1000
        while True:
            data = self.process.stdout.read(size)
            if not data:
                return
            samples = array.array("h")
            samples.frombytes(data[: len(data) - len(data) % 2])
            peak = max(max(samples), -min(samples)) if samples else 0
            self.windows.append((time.monotonic(), peak))

    def wait_flowing(self):
        """Waits for the first piece: the null sink renders its first block of up to 2 s before
        the monitor delivers anything, and whatever sounded meanwhile arrives stamped late."""
        harness.wait_until(lambda: self.windows, "the monitor's first piece", 20)

    def stop(self):
        self.process.terminate()
        self.process.wait()

    def first_sound_after(self, moment):
        return next((t for t, peak in self.windows if t >= moment and peak > SILENT), None)

    def first_sound_dated(self):
        """When the first sound the monitor read was played: the first piece's arrival plus the
        sound's place in what was read since, so a read that comes late does not move it."""
        loud = next((i for i, (_, peak) in enumerate(self.windows) if peak > SILENT), None)
        return None if loud is None else self.windows[0][0] + loud * WINDOW_MS / 1000

    def wait_sound_dated(self, timeout_s):
        deadline = time.monotonic() + timeout_s
        while time.monotonic() < deadline:
            dated = self.first_sound_dated()
            if dated is not None:
                return dated
            time.sleep(0.01)
        return None

    def silent_from(self, moment, hold_s=0.3):
        """The arrival of the first window after `moment` from which the monitor stays silent for
        hold_s."""
        windows = [(t, p) for t, p in self.windows if t >= moment]
        for i, (t, _) in enumerate(windows):
            ahead = [p for u, p in windows[i:] if u < t + hold_s]
            if ahead and max(ahead) <= SILENT and windows[-1][0] >= t + hold_s:
                return t
        return None

    def envelope(self, start, end):
        return [p for t, p in self.windows if start <= t < end]

    def gaps(self, start, loud=1000):
        """Lengths in seconds of each stretch between two sounds after `start` where the sound
        is under `loud` (about -30 dBFS): a release or reverb tail counts as silence, as the ear
        hears it between two tracks."""
        windows = [(t, p) for t, p in self.windows if t >= start]
        found, quiet_since, sounded = [], None, False
        for t, peak in windows:
            if peak > loud:
                if sounded and quiet_since is not None:
                    found.append(t - quiet_since)
                quiet_since, sounded = None, True
            elif sounded and quiet_since is None:
                quiet_since = t
        return found


class Bench:
    def __init__(self, tunelet, seconds, before=None):
        self.tunelet = tunelet
        self.seconds = seconds
        self.before = before

    def session(self, kind="tunelet"):
        return harness.Session(self.before if kind == "before" else self.tunelet)

    def start_player(self, session, server, kind, song=None, bus=None):
        """Starts one of the players on the server; returns its process."""
        env_extra = dict(server.environment())
        if bus:
            env_extra["DBUS_SESSION_BUS_ADDRESS"] = bus.address
        if kind in ("tunelet", "before"):
            args = [song] if song else []
            return session.start_tunelet(
                *args, env=dict(env_extra, TUNELET_SOUNDFONT=SOUNDFONT)).process
        env = session.x_environment()
        env.update(env_extra, HOME=os.path.join(server.root, "home"),
                   XDG_CONFIG_HOME=os.path.join(server.root, "home", ".config"),
                   XDG_RUNTIME_DIR=server.root)
        if kind == "audacious":
            write_audacious_config(env["XDG_CONFIG_HOME"])
            command = ["audacious"] + ([song] if song else [])
        else:
            # The periods Tunelet gave FluidSynth's pulseaudio driver before it had its own
            # output; FluidSynth's default of 64 frames costs many times more.
            command = ["fluidsynth", "-a", "pulseaudio", "-i", "-q", "-r", str(RATE), "-R", "1",
                       "-C", "1", "-z", "1024", "-c", "2", "-o", "synth.polyphony=256",
                       SOUNDFONT, song]
        return session._spawn(command, env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def cost(self, kind, song):
        """Share of a core of the player and of the server, and their wake-ups a second."""
        with self.session(kind) as session:
            server = harness.SoundServer(session)
            server.start()
            player = self.start_player(session, server, kind, song)
            time.sleep(2.5)  # start-up is not the steady cost
            before = (cpu_ns(player.pid), cpu_ns(server.process.pid),
                      wakeups(player.pid), wakeups(server.process.pid))
            time.sleep(self.seconds)
            after = (cpu_ns(player.pid), cpu_ns(server.process.pid),
                     wakeups(player.pid), wakeups(server.process.pid))
            used = [(a - b) for a, b in zip(after, before)]
            return (100 * used[0] / 1e9 / self.seconds, 100 * used[1] / 1e9 / self.seconds,
                    used[2] / self.seconds, used[3] / self.seconds)

    def pause_and_resume(self, kind, song, service):
        """Pause to silence at the monitor, in ms, and how far from the paused place the
        resumed sound goes on (ms; 0 is the same place)."""
        with self.session() as session:
            server = harness.SoundServer(session)
            server.start()
            bus = Bus(session)
            monitor = Monitor(server)
            self.start_player(session, server, kind, song, bus)
            harness.wait_until(lambda: monitor.first_sound_after(0), "the first sound", 20)
            time.sleep(3.0)
            paused = time.monotonic()
            mpris(bus, service, "Pause")
            answered = time.monotonic()
            time.sleep(0.3)
            position = position_s(bus, service)
            time.sleep(0.7)
            silent = monitor.silent_from(paused - 0.05)
            resumed = time.monotonic()
            mpris(bus, service, "Play")
            time.sleep(2.0)
            monitor.stop()
            again = monitor.first_sound_after(resumed)
            before = monitor.envelope(silent - 1.0, silent) if silent else []
            after = monitor.envelope(again, again + 1.5) if again else []
            return ((silent - paused) * 1000 if silent else None,
                    (silent - answered) * 1000 if silent else None,
                    (again - resumed) * 1000 if again else None, position, before, after)

    def gap_between_tracks(self, kind, song, server_class=harness.SoundServer):
        """The silences between plays of a one-entry list (Autorepeat), in ms."""
        with self.session(kind) as session:
            server = server_class(session)
            server.start()
            monitor = Monitor(server)
            started = time.monotonic()
            self.start_player(session, server, kind, song)
            time.sleep(12)
            monitor.stop()
            return [g * 1000 for g in monitor.gaps(started)]

    def first_sound(self, kind, song):
        with self.session(kind) as session:
            server = harness.SoundServer(session)
            server.start()
            monitor = Monitor(server)
            monitor.wait_flowing()
            started = time.monotonic()
            self.start_player(session, server, kind, song)
            sound = harness.wait_until(lambda: monitor.first_sound_after(started), "sound", 20)
            monitor.stop()
            return (sound - started) * 1000

    def restart(self, kind, song):
        """Kills the server during playback and starts it again 1.1 s later (half a retry past a
        second, so neither Tunelet's best nor its worst phase): the time from its start to sound
        again, and the whole silence, in s."""
        with self.session(kind) as session:
            server = harness.SoundServer(session)
            server.start()
            self.start_player(session, server, kind, song)
            time.sleep(3)
            killed = time.monotonic()
            server.kill()
            time.sleep(1.0 + RETRY_S / 2)
            server.start()
            restarted = time.monotonic()
            waited = server.seconds_until_sound(10)
            back = time.monotonic()
            return (back - restarted if waited is not None else None, back - killed)


class PipeWireServer(harness.SoundServer):
    """PipeWire with its PulseAudio service and session manager, of the session's own (runtime
    folder, home and session bus), with a null sink as the default device."""

    def __init__(self, session):
        super().__init__(session)
        self.socket = os.path.join(self.root, "pulse", "native")
        self.bus = Bus(session)
        self.processes = []

    def start(self, before_sink=lambda: None):
        """Answers once its null sink is the default; before_sink runs as soon as the PulseAudio
        service answers, before the sink is there."""
        self.starts += 1
        for program in ("pipewire", "wireplumber", "pipewire-pulse"):
            if shutil.which(program) is None:
                raise harness.Skipped(f"{program} is not installed")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "XDG_RUNTIME_DIR": self.root,
               "HOME": os.path.join(self.root, "home"),
               "DBUS_SESSION_BUS_ADDRESS": self.bus.address}
        self.processes = []
        for program in ("pipewire", "wireplumber", "pipewire-pulse"):
            self.processes.append(self.session._spawn(
                [program], env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            if program == "pipewire":
                harness.wait_until(lambda: os.path.exists(os.path.join(self.root, "pipewire-0")),
                                   "pipewire's socket", 10)
        self.process = self.processes[0]
        harness.wait_until(self._answers, "pipewire-pulse", 10)
        before_sink()
        subprocess.run(["pactl", "load-module", "module-null-sink", "sink_name=null"],
                       env=self.client_environment(), check=True, stdout=subprocess.DEVNULL)
        harness.wait_until(lambda: "Default Sink: null" in self.pactl("info"), "the null sink", 10)

    def pactl(self, *arguments):
        return subprocess.run(["pactl", *arguments], env=self.client_environment(),
                              capture_output=True, text=True).stdout

    def kill(self):
        for process in reversed(self.processes):
            process.kill()
            process.wait(timeout=harness.COMMAND_TIMEOUT_S)


SERVERS = {"pulseaudio": harness.SoundServer, "pipewire": PipeWireServer}
# A fresh PulseAudio's null sink renders its first 2 s of silence before any client can reach it
# and rewinds no further than the shortest latency its streams ask, so every sound waits for that
# block to end. A FIFO sink on the system clock renders one pipe's atom (4 KiB, 23 ms) ahead at
# most, so it shows the client's own time, as a device's sink would, which plays a new stream
# within its latency.
FIFO_SINK = "module-pipe-sink use_system_clock_for_timing=yes file=bench-fifo"
# Tunelet tries a server that went away again every 0.2 s: each round comes back at another point
# of that period, so the figures are not those of one phase.
RETRY_S = 0.2


def streams(server):
    """The server's playback streams, as pactl lists them."""
    return subprocess.run(["pactl", "list", "short", "sink-inputs"],
                          env=server.client_environment(), capture_output=True,
                          text=True).stdout.strip()


def stream_playing(server):
    """Whether a playback stream of the server runs (not corked)."""
    listing = subprocess.run(["pactl", "list", "sink-inputs"], env=server.client_environment(),
                             capture_output=True, text=True).stdout
    return "Corked: no" in listing


def seek_song(path):
    """Silence for 10 s, then a short note every 10 ms up to 40 s: a seek past 10 s is heard as
    soon as the player plays from the new place."""
    events = bytes([0, 0xC0, 0]) + variable_length(480 * 2 * 10)
    for step in range(3000):
        key = 48 + step % 24
        events += bytes([0x90, key, 100]) + variable_length(10) + bytes([0x80, key, 0])
        events += variable_length(4)
    write_song(path, events)


def held_chord_song(path):
    """Silence for 5 s, then an organ chord held to 40 s: after a seek to 12 s only a chord
    struck again at the seek sounds."""
    events = bytes([0, 0xC0, 19]) + variable_length(480 * 2 * 5)
    events += bytes([0x90, 60, 100, 0, 0x90, 64, 100, 0, 0x90, 67, 100])
    events += variable_length(480 * 2 * 35) + bytes([0x80, 60, 0, 0, 0x80, 64, 0, 0, 0x80, 67, 0])
    write_song(path, events)


class InstantBench(Bench):
    """Each figure from a fresh server of the kind named."""

    def __init__(self, tunelet, before, server_kind):
        super().__init__(tunelet, 0, before)
        self.server_kind = server_kind

    def player_on_server(self, session, kind, song):
        server = SERVERS[self.server_kind](session)
        server.start()
        bus = Bus(session)
        monitor = Monitor(server)
        player = self.start_player(session, server, kind, song, bus)
        harness.wait_until(
            lambda: bus.tunelet_on_the_bus() and position_s(bus, MPRIS_TUNELET) > 0.5,
            "playing", 20)
        return server, bus, monitor, player

    def seek(self, kind, song, by_s=10.0, settle_s=2.0):
        """From a seek's call (and its answer) to the first sound at the monitor, in ms; the
        Position read right after the answer, and the one read before the call moved on by the
        seek, in s (the two reads are some 20 ms of gdbus apart)."""
        with self.session(kind) as session:
            server, bus, monitor, _ = self.player_on_server(session, kind, song)
            time.sleep(settle_s)
            before = position_s(bus, MPRIS_TUNELET)
            called = time.monotonic()
            bus.gdbus("--dest", MPRIS_TUNELET, "--object-path", "/org/mpris/MediaPlayer2",
                      "--method", "org.mpris.MediaPlayer2.Player.Seek", str(int(by_s * 1e6)))
            answered = time.monotonic()
            position = position_s(bus, MPRIS_TUNELET)
            time.sleep(3.0)
            monitor.stop()
            sound = monitor.first_sound_after(called)
            peaks = monitor.envelope(called, called + 3.0)
            return ((sound - called) * 1000 if sound else None,
                    (sound - answered) * 1000 if sound else None,
                    position, before + by_s, max(peaks, default=0))

    def join(self, kind, song):
        """The 10 ms windows under -30 dBFS between two plays of a one-entry list."""
        gaps = self.gap_between_tracks(kind, song, SERVERS[self.server_kind])
        return [round(gap / WINDOW_MS) for gap in gaps]

    def rest_after_stop(self, kind, song, seconds=5.0):
        """Stop during playback: the seconds until the stream has left the server, then the
        server's and the player's wake-ups a second while both rest."""
        with self.session(kind) as session:
            server, bus, monitor, player = self.player_on_server(session, kind, song)
            monitor.stop()
            stopped = time.monotonic()
            mpris(bus, MPRIS_TUNELET, "Stop")
            gone = None
            while gone is None and time.monotonic() < stopped + 40:
                gone = None if streams(server) else time.monotonic()
                time.sleep(0.05)
            before = wakeups(server.process.pid), wakeups(player.pid)
            time.sleep(seconds)
            after = wakeups(server.process.pid), wakeups(player.pid)
            return (gone - stopped if gone else None, (after[0] - before[0]) / seconds,
                    (after[1] - before[1]) / seconds)

    def fresh_server(self, session, fifo):
        if self.server_kind == "pulseaudio" and fifo:
            return harness.SoundServer(session, FIFO_SINK)
        return SERVERS[self.server_kind](session)

    def restart(self, kind, song, away_s, fifo=False):
        """Kills the server during playback and starts it again away_s later: from its answer
        (with its null sink) to Tunelet's stream running on it, and to sound at the monitor, in s.
        The monitor reads from the answer on, so nothing the sink plays before the stream is
        seen running is missed."""
        with self.session(kind) as session:
            server = self.fresh_server(session, fifo)
            server.start()
            self.start_player(session, server, kind, song)
            time.sleep(3)
            server.kill()
            time.sleep(away_s)
            server.start()
            restarted = time.monotonic()
            monitor = Monitor(server)
            harness.wait_until(lambda: stream_playing(server), "the stream again", 10, 0.01)
            streaming = time.monotonic()
            sound = monitor.wait_sound_dated(10)
            monitor.stop()
            return streaming - restarted, sound - restarted if sound is not None else None

    def plain_client(self, tone, fifo=False, waiting=False):
        """A pacat of a loud tone, with its own defaults, started as the server answers (or, on
        PipeWire and waiting, as its PulseAudio service answers, before the null sink is there,
        as Tunelet's retry often comes): the time from the answer to its sound at the monitor, in
        s, the floor the server sets for any client."""
        with self.session() as session:
            server = self.fresh_server(session, fifo)

            def play():
                session._spawn(["pacat", "--raw", "--format=s16le", f"--rate={RATE}",
                                "--channels=2", tone], server.client_environment(),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

            if waiting:
                server.start(before_sink=play)
            else:
                server.start()
            answered = time.monotonic()
            monitor = Monitor(server)
            if not waiting:
                play()
            sound = monitor.wait_sound_dated(10)
            monitor.stop()
            return sound - answered if sound is not None else None


def median_text(values, unit, digits=0):
    values = [v for v in values if v is not None]
    if not values:
        return "never"
    each = ", ".join(f"{v:.{digits}f}" for v in values)
    return f"median {statistics.median(values):.{digits}f} {unit} ({each})"


def instant_figures(options):
    before = os.path.abspath(options.before) if options.before else None
    kinds = ["tunelet"] + (["before"] if before else [])
    servers = ["pulseaudio", "pipewire"] if options.server == "both" else [options.server]
    songs = {}
    for name, file, write in (("seek", "bench-seek.mid", seek_song),
                              ("chord", "bench-held-chord.mid", held_chord_song),
                              ("join", "bench-continuous.mid", continuous_song),
                              ("tone", "bench-tone.raw", loud_tone)):
        songs[name] = os.path.join(REPO, "build", file)
        write(songs[name])
    for server in servers:
        bench = InstantBench(os.path.abspath(options.tunelet), before, server)
        sinks = [False, True] if server == "pulseaudio" else [False]
        figures = {kind: collections.defaultdict(list) for kind in kinds}
        plains = ([(False, False), (True, False)] if server == "pulseaudio"
                  else [(False, False), (False, True)])
        plain = collections.defaultdict(list)
        load = []
        for round_ in range(options.rounds):
            away_s = 1.0 + RETRY_S * (round_ + 0.5) / options.rounds
            for fifo, waiting in plains:
                plain[fifo, waiting].append(bench.plain_client(songs["tone"], fifo, waiting))
            for kind in kinds:
                f = figures[kind]
                if not options.restart:
                    measure_waits(bench, kind, songs, f)
                for fifo in sinks:
                    stream, sound = bench.restart(kind, harness.DEMO_SONG, away_s, fifo)
                    f["stream back", fifo].append(stream)
                    f["sound back", fifo].append(sound)
            load.append(os.getloadavg()[0])
        print(f"{server}: load average (1 min) at the end of each round: "
              + ", ".join(f"{value:.1f}" for value in load))
        for kind, f in figures.items():
            print(f"{server}, {kind}:")
            if not options.restart:
                print_waits(f)
            for fifo in sinks:
                print(f"  server back{SINK_TEXT[fifo]} -> Tunelet's stream running: "
                      f"{median_text(f['stream back', fifo], 's', 2)}; -> sound at the "
                      f"monitor: {median_text(f['sound back', fifo], 's', 2)}", flush=True)
        for fifo, waiting in plains:
            started = ("connected before the null sink was there" if waiting
                       else "started as the server answers")
            print(f"{server}{SINK_TEXT[fifo]}, a plain pacat {started} -> sound at the monitor: "
                  f"{median_text(plain[fifo, waiting], 's', 2)}", flush=True)


SINK_TEXT = {False: "", True: " (a FIFO sink)"}


def measure_waits(bench, kind, songs, f):
    """One round of the waits other than the restart's, into the figures f."""
    from_call, from_answer, position, expected, _ = bench.seek(kind, songs["seek"])
    f["seek"].append(from_call)
    f["seek answered"].append(from_answer)
    f["position error"].append((position - expected) * 1000)
    from_call, _, _, _, peak = bench.seek(kind, songs["chord"])
    f["chord"].append(from_call)
    f["chord level"].append(20 * math.log10(peak / 32768) if peak else None)
    f["join"].append(sum(bench.join(kind, songs["join"])))
    gone, server_rest, player_rest = bench.rest_after_stop(kind, harness.DEMO_SONG)
    f["stream gone"].append(gone)
    f["server rest"].append(server_rest)
    f["player rest"].append(player_rest)


def print_waits(f):
    print(f"  Seek -> sound from the new place: {median_text(f['seek'], 'ms')} from the "
          f"call; {median_text(f['seek answered'], 'ms')} from its answer")
    print(f"  Position right after the seek, past the place sought by: "
          f"{median_text(f['position error'], 'ms')}")
    print(f"  seek into a held chord -> sound: {median_text(f['chord'], 'ms')}; its peak "
          f"in the 3 s after: {median_text(f['chord level'], 'dBFS', 1)}")
    print(f"  quiet 10 ms windows (< -30 dBFS) at the join of two plays: "
          f"{median_text(f['join'], 'windows')}")
    print(f"  Stop -> the stream gone from the server: "
          f"{median_text(f['stream gone'], 's', 1)}; then wake-ups a second, the server: "
          f"{median_text(f['server rest'], '/s', 1)}, Tunelet: "
          f"{median_text(f['player rest'], '/s', 1)}")


def write_audacious_config(config_home):
    folder = os.path.join(config_home, "audacious")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "config"), "w") as file:
        file.write(f"[amidiplug]\nfsyn_soundfont_file={SOUNDFONT}\nfsyn_synth_samplerate={RATE}\n"
                   "fsyn_synth_polyphony=256\nfsyn_synth_reverb=1\nfsyn_synth_chorus=1\n\n"
                   "[audacious]\noutput_plugin=pulse_audio\n")


def mpris(bus, service, method):
    bus.gdbus("--dest", service, "--object-path", "/org/mpris/MediaPlayer2",
              "--method", "org.mpris.MediaPlayer2.Player." + method)


def position_s(bus, service):
    answer = bus.gdbus("--dest", service, "--object-path", "/org/mpris/MediaPlayer2", "--method",
                       "org.freedesktop.DBus.Properties.Get", "org.mpris.MediaPlayer2.Player",
                       "Position")
    return int(answer.split("int64")[1].strip(" <>,)\n")) / 1e6 if "int64" in answer else 0.0


def variable_length(value):
    groups = [value & 0x7F]
    value >>= 7
    while value:
        groups.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(groups))


def write_song(path, events):
    header = b"MThd" + (6).to_bytes(4, "big") + (0).to_bytes(2, "big") + (1).to_bytes(2, "big")
    header += (480).to_bytes(2, "big")
    events += b"\x00\xff\x2f\x00"
    with open(path, "wb") as file:
        file.write(header + b"MTrk" + len(events).to_bytes(4, "big") + events)


def dense_song(path, seconds=60):
    """All 16 channels at once, each its own instrument, a three-note chord on every eighth:
    some 150 voices sounding, with release and reverb tails."""
    events = b""
    for channel in range(16):
        if channel != 9:
            events += b"\x00" + bytes([0xC0 | channel, (channel * 8 + 1) % 128])
        events += b"\x00" + bytes([0xB0 | channel, 91, 80])
    for step in range(seconds * 4):
        chords = [(channel, 36 + (channel * 5 + step * 7) % 36 if channel != 9 else 35 + step % 12)
                  for channel in range(16)]
        for channel, root in chords:
            for i, key in enumerate((root, root + 4, root + 7)):
                events += b"\x00" + bytes([0x90 | channel, key, 70 + i * 10])
        delta = variable_length(240)
        for channel, root in chords:
            for key in (root, root + 4, root + 7):
                events += delta + bytes([0x80 | channel, key, 0])
                delta = b"\x00"
    write_song(path, events)


def loud_tone(path, seconds=5):
    """A 440 Hz tone at half of full scale, 16-bit stereo at RATE, raw."""
    samples = array.array("h")
    for i in range(RATE * seconds):
        value = int(16384 * math.sin(2 * math.pi * 440 * i / RATE))
        samples.extend((value, value))
    with open(path, "wb") as file:
        file.write(samples.tobytes())


def continuous_song(path, seconds=3):
    """An organ chord held to the very end of the file, so any silence between two plays of it
    is the player's."""
    events = bytes([0, 0xC0, 19, 0, 0x90, 60, 100, 0, 0x90, 67, 100])
    events += variable_length(480 * 2 * seconds) + bytes([0x80, 60, 0, 0, 0x80, 67, 0])
    write_song(path, events)


def reference_envelope(tunelet, song):
    """10 ms peaks of the song rendered offline by the engine, from its first frame."""
    render = os.path.join(os.path.dirname(tunelet), "..", "tools", "render", "tunelet-render")
    out = os.path.join(REPO, "build", "bench-reference.wav")
    subprocess.run([render, song, out], check=True, stdout=subprocess.DEVNULL,
                   env=dict(os.environ, TUNELET_SOUNDFONT=SOUNDFONT))
    return harness.Wave.read(out).peak_windows(WINDOW_MS)


def correlation(a, b):
    mean_a, mean_b = statistics.mean(a), statistics.mean(b)
    top = sum((x - mean_a) * (y - mean_b) for x, y in zip(a, b))
    bottom = (sum((x - mean_a) ** 2 for x in a) * sum((y - mean_b) ** 2 for y in b)) ** 0.5
    return top / bottom if bottom else 0


def place_in(reference, piece, near_s, span_s=1.5):
    """The song time (s) at which `piece` of 10 ms peaks begins in the reference, searched
    within span_s of near_s."""
    centre = int(near_s * 1000 / WINDOW_MS)
    span = int(span_s * 1000 / WINDOW_MS)
    best, best_at = None, None
    for at in range(max(0, centre - span), min(len(reference) - len(piece), centre + span)):
        score = correlation(piece, reference[at: at + len(piece)])
        if best is None or score > best:
            best, best_at = score, at
    return best_at * WINDOW_MS / 1000 if best_at is not None else None


def resume_offset_ms(reference, position_s, before, after):
    """How far the resumed sound is from where the paused one stopped, in the song: 0 is the
    same place, negative a part played again, positive a part skipped."""
    if len(before) < 100 or len(after) < 100:
        return None
    stopped = place_in(reference, before[-100:], position_s - 1.0)
    goes_on = place_in(reference, after[:100], position_s)
    if stopped is None or goes_on is None:
        return None
    return (goes_on - (stopped + 1.0)) * 1000


def ensure_audacious():
    if shutil.which("audacious"):
        return
    sudo = [] if os.getuid() == 0 else ["sudo"]
    subprocess.run(sudo + ["apt-get", "-o", "DPkg::Lock::Timeout=600", "update", "-qq"], check=True)
    subprocess.run(sudo + ["apt-get", "-o", "DPkg::Lock::Timeout=600", "install", "-y", "-qq",
                           "--no-install-recommends", "audacious", "audacious-plugins"],
                   check=True, env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))


def first_sound_figures(bench, tunelets, song, rounds):
    kinds = tunelets + ["audacious", "fluidsynth"]
    times = {kind: [] for kind in kinds}
    for _ in range(rounds):
        for kind in kinds:
            times[kind].append(bench.first_sound(kind, song))
    for kind in kinds:
        print(f"start to first sound, {kind}: {statistics.median(times[kind]):.0f} ms (median of "
              + ", ".join(f"{t:.0f}" for t in times[kind]) + f"; load {os.getloadavg()[0]:.1f})",
              flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=int, default=20)
    parser.add_argument("--rounds", type=int, default=2)
    parser.add_argument("--before", help="another Tunelet binary to measure beside, e.g. an "
                        "older build")
    parser.add_argument("--instant", action="store_true")
    parser.add_argument("--server", choices=["pulseaudio", "pipewire", "both"], default="both")
    parser.add_argument("--first-sound", action="store_true",
                        help="only start to first sound, over the rounds")
    parser.add_argument("--restart", action="store_true",
                        help="with --instant, only the sound after a server restart")
    parser.add_argument("tunelet")
    parser.add_argument("dense", nargs="?")
    options = parser.parse_args()
    if options.instant:
        instant_figures(options)
        return
    ensure_audacious()
    before = os.path.abspath(options.before) if options.before else None
    bench = Bench(os.path.abspath(options.tunelet), options.seconds, before)
    tunelets = ["tunelet"] + (["before"] if before else [])
    demo = harness.DEMO_SONG
    dense = os.path.abspath(options.dense) if options.dense else os.path.join(
        REPO, "build", "bench-dense.mid")
    if not options.dense:
        dense_song(dense)
    songs = [("demo", demo), ("dense", dense)]

    if options.first_sound:
        first_sound_figures(bench, tunelets, demo, options.rounds)
        return
    print(f"processor time over {options.seconds} s, % of a core (process + server); "
          "wake-ups a second (process / server); rounds interleaved")
    for label, song in songs:
        figures = {kind: [] for kind in tunelets + ["audacious", "fluidsynth"]}
        for _ in range(options.rounds):
            for kind in figures:
                figures[kind].append(bench.cost(kind, song))
        means = {kind: [statistics.mean(f[i] for f in runs) for i in range(4)]
                 for kind, runs in figures.items()}
        for kind, (process, server, wake, server_wake) in means.items():
            ratio = (process + server) / sum(means["audacious"][:2])
            print(f"  {label:6} {kind:10} {process:6.2f} + {server:5.2f}  ({ratio:4.2f}x Audacious)"
                  f"  wake-ups {wake:6.0f} / {server_wake:5.0f}", flush=True)

    for kind in tunelets + ["audacious"]:
        process, server, wake, server_wake = bench.cost(kind, None)
        print(f"  idle   {kind:10} {process:6.2f} + {server:5.2f}  wake-ups {wake:6.0f} / "
              f"{server_wake:5.0f}", flush=True)

    reference = reference_envelope(bench.tunelet, demo)
    services = {"tunelet": MPRIS_TUNELET, "before": MPRIS_TUNELET, "audacious": MPRIS_AUDACIOUS}
    for kind in tunelets + ["audacious"]:
        silence, after_reply, start_again, position, before_pause, after = (
            bench.pause_and_resume(kind, demo, services[kind]))
        offset = resume_offset_ms(reference, position, before_pause, after)
        offset = "?" if offset is None else f"{offset:.0f}"
        print(f"pause -> silence at the monitor, {kind}: "
              f"{'%.0f ms' % silence if silence is not None else 'never'} from the call, "
              f"{'%.0f ms' % after_reply if after_reply is not None else '-'} from its answer; "
              f"resume -> sound {'%.0f ms' % start_again if start_again is not None else 'never'}; "
              f"resumed {offset} ms from the paused place (at {position:.2f} s)", flush=True)

    song = os.path.join(REPO, "build", "bench-continuous.mid")
    continuous_song(song)
    for kind in tunelets:
        gaps = bench.gap_between_tracks(kind, song)
        print(f"silence between two plays of a one-entry list, {kind}: "
              + (", ".join(f"{g:.0f}" for g in gaps) + " ms" if gaps else "none found"),
              flush=True)


    first_sound_figures(bench, tunelets, demo, options.rounds)

    for kind in tunelets:
        back, silence = bench.restart(kind, demo)
        print(f"server killed during playback, started again 1.1 s later, {kind}: sound "
              f"{'%.2f s' % back if back is not None else 'never'} after its start, "
              f"{silence:.2f} s of silence in all", flush=True)


if __name__ == "__main__":
    main()
