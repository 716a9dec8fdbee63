#!/usr/bin/env python3
"""A seek while playing, on each of Tunelet's outputs: from the call to sound from the new place,
and how far the Position read right after the seek is past the place sought.

usage: bench/engine/output-seek-figures.py [--rounds N] [--outputs NAME,...] [--before OLD] TUNELET

Each round plays the seek song of pulse-figures.py and sets the Position to 13.0625 s, where a
note starts and none sounds before it. The Position figure is how far the Position read a second after the call
is ahead of the place heard then (0: exact; the read is dated halfway through its gdbus call).

The outputs (TUNELET_AUDIO_DRIVER, and SDL_AUDIODRIVER for sdl2), rounds interleaved:
  pulseaudio           Tunelet's own stream, on a private PulseAudio (the reference)
  alsa                 ALSA's default device, which Debian routes through its PulseAudio plugin
                       to the private server: a real ALSA client path
  alsa-pipewire        the same, to pipewire-pulse
  sdl2-pulseaudio      SDL's pulseaudio driver on the private PulseAudio
  sdl2-pipewire        SDL's pipewire driver on a private PipeWire
  file                 the WAV written in real time: the new place's sound is dated by its
                       sample index, frame 0 being when the file was created
  jack                 FluidSynth's JACK driver on a JACK server of the bench's own (jackd's
                       dummy backend), recorded by jack_rec and dated the same way (Debian's
                       jackd2)
A server output is heard at the null sink's monitor, as pulse-figures.py --instant hears it (its
machinery is used here). OSS is not measured: it needs /dev/dsp (or osspd's /dev/cuse).
"""

import argparse
import importlib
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
sys.path.insert(0, HERE)

import harness  # noqa: E402
from test_mpris import Bus  # noqa: E402

figures = importlib.import_module("pulse-figures")

# The bench's seek song is silent for 10 s, then strikes a short note every 14.6 ms: one of
# them at the place sought, none sounding there before it.
SEEK_TO_S = 13.0625
SETTLE_S = 2.0
HEARD_S = 3.0

# The output's variables, and the server it plays on (None: no server).
OUTPUTS = {
    "pulseaudio": ({"TUNELET_AUDIO_DRIVER": "pulseaudio"}, "pulseaudio"),
    "alsa": ({"TUNELET_AUDIO_DRIVER": "alsa"}, "pulseaudio"),
    "alsa-pipewire": ({"TUNELET_AUDIO_DRIVER": "alsa"}, "pipewire"),
    "sdl2-pulseaudio": ({"TUNELET_AUDIO_DRIVER": "sdl2", "SDL_AUDIODRIVER": "pulseaudio"},
                        "pulseaudio"),
    "sdl2-pipewire": ({"TUNELET_AUDIO_DRIVER": "sdl2", "SDL_AUDIODRIVER": "pipewire"},
                      "pipewire"),
    "file": ({"TUNELET_AUDIO_DRIVER": "file"}, None),
    "jack": ({"TUNELET_AUDIO_DRIVER": "jack"}, None),
}


class ServerOutputBench(figures.InstantBench):
    """The seek of pulse-figures.py --instant, with the output's variables over the server's."""

    def __init__(self, tunelet, before, output):
        self.variables, server = OUTPUTS[output]
        super().__init__(tunelet, before, server)

    def start_player(self, session, server, kind, song=None, bus=None):
        env = dict(server.environment(), TUNELET_SOUNDFONT=figures.SOUNDFONT,
                   DBUS_SESSION_BUS_ADDRESS=bus.address, PIPEWIRE_RUNTIME_DIR=server.root)
        env.update(self.variables)
        return session.start_tunelet(song, env=env).process

    def seek_figures(self, kind, song):
        """From the call to sound from the new place, and how far the Position read a second
        later is ahead of the place heard then, in ms."""
        with self.session(kind) as session:
            server, bus, monitor, _ = self.player_on_server(session, kind, song)
            time.sleep(SETTLE_S)
            called = seek(bus)
            position, read_at = position_later(bus, called)
            time.sleep(HEARD_S)
            monitor.stop()
            sound = monitor.first_sound_after(called)
            if sound is None:
                return None, None
            return (sound - called) * 1000, ahead_ms(position, read_at, sound)


class FileOutputBench(figures.Bench):
    """The file output heard as a sound card would take it: frame i at i / rate after the file
    was created, which is when its writer starts its clock."""

    def __init__(self, tunelet, before):
        super().__init__(tunelet, 0, before)

    def seek_figures(self, kind, song):
        with self.session(kind) as session:
            wave = os.path.join(session.root, "seek.wav")
            created = []
            watcher = threading.Thread(target=watch_creation, args=(wave, created), daemon=True)
            watcher.start()
            bus = Bus(session)
            player = session.start_tunelet(song, env={
                "TUNELET_AUDIO_FILE": wave, "TUNELET_SOUNDFONT": figures.SOUNDFONT,
                "DBUS_SESSION_BUS_ADDRESS": bus.address})
            harness.wait_until(
                lambda: bus.tunelet_on_the_bus()
                and figures.position_s(bus, figures.MPRIS_TUNELET) > 0.5, "playing", 20)
            watcher.join(5)
            time.sleep(SETTLE_S)
            called = seek(bus)
            position, read_at = position_later(bus, called)
            time.sleep(HEARD_S)
            player.process.terminate()
            player.process.wait(timeout=harness.COMMAND_TIMEOUT_S)
            return dated_seek(harness.Wave.read(wave), created[0], called, position, read_at)


def seek(bus):
    """SetPosition to SEEK_TO_S; returns when the call has been answered."""
    metadata = bus.gdbus("--dest", figures.MPRIS_TUNELET, "--object-path",
                         "/org/mpris/MediaPlayer2", "--method",
                         "org.freedesktop.DBus.Properties.Get", "org.mpris.MediaPlayer2.Player",
                         "Metadata")
    track = metadata.split("'mpris:trackid': <objectpath '")[1].split("'")[0]
    called = time.monotonic()
    bus.gdbus("--dest", figures.MPRIS_TUNELET, "--object-path", "/org/mpris/MediaPlayer2",
              "--method", "org.mpris.MediaPlayer2.Player.SetPosition", track,
              str(int(SEEK_TO_S * 1e6)))
    return called


def position_later(bus, called, later_s=1.0):
    """The Position a while after the call, and when it was read: halfway through the gdbus
    call that read it."""
    time.sleep(max(0.0, called + later_s - time.monotonic()))
    asked = time.monotonic()
    position = figures.position_s(bus, figures.MPRIS_TUNELET)
    return position, (asked + time.monotonic()) / 2


def ahead_ms(position, read_at, sound):
    """How far the Position is ahead of the place heard when it was read: the place sought,
    heard from the new place's first sound on."""
    return (position - (SEEK_TO_S + (read_at - sound))) * 1000


class JackOutputBench(FileOutputBench):
    """FluidSynth's JACK driver on a JACK server of the bench's own with the dummy backend
    (512-frame periods, in real time), recorded by jack_rec from the driver's left port: frame i
    at i / rate after jack_rec created its file."""

    def seek_figures(self, kind, song):
        with self.session(kind) as session:
            if shutil.which("jackd") is None or shutil.which("jack_rec") is None:
                raise harness.Skipped("jackd or jack_rec is not installed (Debian package jackd2)")
            name = f"tunelet-bench-{os.getpid()}-{len(session._apps)}-{time.monotonic_ns()}"
            env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": session.home,
                   "JACK_DEFAULT_SERVER": name, "JACK_NO_START_SERVER": "1"}
            session._spawn(["jackd", "-n", name, "-d", "dummy", "-r", str(figures.RATE),
                            "-p", "512"], env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            harness.wait_until(lambda: subprocess.run(
                ["jack_lsp"], env=env, capture_output=True).returncode == 0, "jackd", 10)
            bus = Bus(session)
            player = session.start_tunelet(song, env=dict(
                env, TUNELET_AUDIO_DRIVER="jack", TUNELET_SOUNDFONT=figures.SOUNDFONT,
                DBUS_SESSION_BUS_ADDRESS=bus.address))
            harness.wait_until(
                lambda: bus.tunelet_on_the_bus()
                and figures.position_s(bus, figures.MPRIS_TUNELET) > 0.5, "playing", 20)
            wave = os.path.join(session.root, "jack.wav")
            created = []
            watcher = threading.Thread(target=watch_creation, args=(wave, created), daemon=True)
            watcher.start()
            session._spawn(["jack_rec", "-f", wave, "-d", str(SETTLE_S + HEARD_S + 1.5),
                            "-b", "16", "fluidsynth:left"], env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            watcher.join(5)
            time.sleep(SETTLE_S)
            called = seek(bus)
            position, read_at = position_later(bus, called)
            time.sleep(HEARD_S + 1.0)
            player.process.terminate()
            player.process.wait(timeout=harness.COMMAND_TIMEOUT_S)
            return dated_seek(harness.Wave.read(wave), created[0], called, position, read_at)


def dated_seek(wave, created, called, position, read_at):
    """From the call to the first sound after it in the wave, whose frame 0 was at `created`,
    and how far the Position was ahead of what was heard."""
    call_frame = int((called - created) * wave.rate)
    channels = wave.channels
    index = next((i // channels for i in range(channels * call_frame, len(wave.samples))
                  if abs(wave.samples[i]) > figures.SILENT), None)
    if index is None:
        return None, None
    sound = created + index / wave.rate
    return (sound - called) * 1000, ahead_ms(position, read_at, sound)


def watch_creation(path, created, limit_s=20):
    """Appends the moment the file first exists, polled every half millisecond."""
    deadline = time.monotonic() + limit_s
    while time.monotonic() < deadline:
        if os.path.exists(path):
            created.append(time.monotonic())
            return
        time.sleep(0.0005)


def bench_for(output, tunelet, before):
    if output == "file":
        return FileOutputBench(tunelet, before)
    if output == "jack":
        return JackOutputBench(tunelet, before)
    return ServerOutputBench(tunelet, before, output)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--outputs", default=",".join(OUTPUTS))
    parser.add_argument("--before", help="another Tunelet binary to measure beside")
    parser.add_argument("tunelet")
    options = parser.parse_args()
    outputs = options.outputs.split(",")
    before = os.path.abspath(options.before) if options.before else None
    kinds = ["tunelet"] + (["before"] if before else [])
    song = os.path.join(REPO, "build", "bench-seek.mid")
    figures.seek_song(song)
    results = {(output, kind): ([], []) for output in outputs for kind in kinds}
    loads = []
    for _ in range(options.rounds):
        for output in outputs:
            bench = bench_for(output, os.path.abspath(options.tunelet), before)
            for kind in kinds:
                loads.append(os.getloadavg()[0])
                try:
                    sound, position = bench.seek_figures(kind, song)
                except harness.Skipped as skipped:
                    print(f"{output}: skipped, {skipped}", flush=True)
                    continue
                results[(output, kind)][0].append(sound)
                results[(output, kind)][1].append(position)
    print(f"seek while playing, {options.rounds} rounds interleaved; load average "
          f"{min(loads):.1f}-{max(loads):.1f}")
    for (output, kind), (sounds, positions) in results.items():
        print(f"  {output:16} {kind:8} seek -> sound: {figures.median_text(sounds, 'ms')}; "
              f"Position ahead of the sound: {figures.median_text(positions, 'ms')}", flush=True)


if __name__ == "__main__":
    main()
