"""The media controls: gdbus, as the desktop's media keys do, drives the real binary on a bus of
the session's own, reads what plays, and the sound follows."""

import math
import os
import shutil
import subprocess
import tempfile
import time
import urllib.parse

import harness

SERVICE = "org.mpris.MediaPlayer2.tunelet"
OBJECT = "/org/mpris/MediaPlayer2"
PLAYER = "org.mpris.MediaPlayer2.Player"
TITLE = harness.track_title("tunelet-demo.mid [0]")
SILENCE_LIMIT_S = 0.3
OBSERVED_S = 1.0


class Bus:
    """A session bus of the test session's own, and gdbus --session calls on it."""

    def __init__(self, session):
        process = session._spawn(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
            session.x_environment(),
            stdout=subprocess.PIPE,
        )
        self.address = process.stdout.readline().decode().strip()
        assert self.address, "dbus-daemon gave no address"
        self.env = dict(session.x_environment(), DBUS_SESSION_BUS_ADDRESS=self.address)

    def gdbus(self, *arguments, check=True):
        result = subprocess.run(
            ["gdbus", "call", "--session", *arguments], env=self.env, capture_output=True,
            timeout=harness.COMMAND_TIMEOUT_S,
        )
        if check:
            assert result.returncode == 0, f"gdbus {arguments}: {result.stderr.decode()}"
        return result.stdout.decode()

    def call(self, method):
        return self.gdbus("--dest", SERVICE, "--object-path", OBJECT, "--method", method)

    def player_property(self, name):
        return self.gdbus(
            "--dest", SERVICE, "--object-path", OBJECT,
            "--method", "org.freedesktop.DBus.Properties.Get", PLAYER, name,
        )

    def tunelet_on_the_bus(self):
        answer = self.gdbus(
            "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
            "--method", "org.freedesktop.DBus.NameHasOwner", SERVICE,
        )
        return answer.strip() == "(true,)"

    def wait_for_status(self, status):
        harness.wait_until(
            lambda: f"<'{status}'>" in self.player_property("PlaybackStatus"),
            f"PlaybackStatus {status}",
        )

    def start_playing(self, session):
        """Starts Tunelet on this bus with the demo song; returns it and its face once the
        song plays and the bus says so."""
        app = session.start_tunelet(
            harness.DEMO_SONG, env={"DBUS_SESSION_BUS_ADDRESS": self.address}
        )
        window = app.wait_for_window(TITLE)
        harness.wait_until(self.tunelet_on_the_bus, f"{SERVICE} on the bus")
        self.wait_for_status("Playing")
        return app, window


def playerctl(bus, *arguments):
    result = subprocess.run(
        ["playerctl", "-p", "tunelet", *arguments], env=bus.env, capture_output=True,
        timeout=harness.COMMAND_TIMEOUT_S,
    )
    assert result.returncode == 0, f"playerctl {arguments}: {result.stderr.decode()}"
    return result.stdout.decode().strip()


def sounds_after(app, mark):
    """Whether the WAV has sound past mark (seconds) once it has run OBSERVED_S further."""
    wave = harness.wait_until(
        lambda: (lambda w: w if w.seconds >= mark + OBSERVED_S else None)(app.wave()),
        f"the WAV file to run past {mark + OBSERVED_S:.1f} s",
    )
    peaks = wave.peak_windows(10, from_s=mark + SILENCE_LIMIT_S)
    return any(peak > 0 for peak in peaks)


def test_gdbus_pauses_plays_and_reads_what_plays(binary):
    with harness.Session(binary) as session:
        bus = Bus(session)
        app, _ = bus.start_playing(session)

        metadata = bus.player_property("Metadata")
        url = "file://" + urllib.parse.quote(os.path.abspath(harness.DEMO_SONG))
        assert f"'xesam:url': <'{url}'>" in metadata, metadata
        assert "'xesam:title': <'Ode to Joy'>" in metadata, metadata
        assert "'mpris:length': <int64 " in metadata, metadata
        assert "'mpris:trackid': <objectpath '" in metadata, metadata

        bus.call(f"{PLAYER}.Pause")
        mark = app.wave().seconds
        bus.wait_for_status("Paused")
        assert not sounds_after(app, mark), "the sound went on after Pause"

        bus.call(f"{PLAYER}.Play")
        mark = app.wave().seconds
        bus.wait_for_status("Playing")
        assert sounds_after(app, mark), "no sound after Play"

        bus.call(f"{PLAYER}.PlayPause")
        bus.wait_for_status("Paused")
        bus.call(f"{PLAYER}.PlayPause")
        bus.wait_for_status("Playing")

        bus.call("org.mpris.MediaPlayer2.Quit")
        assert app.wait_exit() == 0


SEEK_TARGET_S = 30.0
SEEK_TAKEN_WITHIN_S = 0.05  # after the answer
COMPARED_S = 4.0


def render_from(binary, seconds, out):
    """tunelet-render's WAV of the demo from that place on, as a seek there plays it."""
    build = os.path.dirname(os.path.dirname(os.path.abspath(binary)))
    tool = os.path.join(build, "tools", "render", "tunelet-render")
    subprocess.run(
        [tool, harness.DEMO_SONG, out, "--start", str(seconds)], check=True, capture_output=True,
        timeout=harness.COMMAND_TIMEOUT_S,
    )
    return harness.Wave.read(out)


def levels_db(wave, from_s):
    return [
        20 * math.log10(max(rms, 1.0) / 32768)
        for rms in wave.rms_windows(50, from_s=from_s, to_s=from_s + COMPARED_S)
    ]


def test_playerctl_position_moves_the_song_there(binary):
    with harness.Session(binary) as session, tempfile.TemporaryDirectory() as folder:
        reference = render_from(binary, SEEK_TARGET_S, os.path.join(folder, "from.wav"))
        bus = Bus(session)
        app, _ = bus.start_playing(session)
        harness.wait_until(lambda: app.wave().seconds > 3.0, "three seconds of the song")
        assert "<true>" in bus.player_property("CanSeek")

        before = app.wave().seconds
        asked = time.monotonic()
        playerctl(bus, "position", str(SEEK_TARGET_S))
        answered = time.monotonic()

        def at_the_target():
            position = float(playerctl(bus, "position"))
            played = time.monotonic() - asked
            return SEEK_TARGET_S - 0.1 <= position <= SEEK_TARGET_S + 0.1 + played

        harness.wait_until(at_the_target, f"the position {SEEK_TARGET_S} s")

        wave = harness.wait_until(
            lambda: (lambda w: w if w.seconds > before + COMPARED_S + 1.0 else None)(app.wave()),
            "the WAV file to run on past the seek",
        )
        # From the moment the seek is taken the WAV holds the song from there on, as the offline
        # render plays it: the notes sounding there struck again, nothing of the old place
        # hanging over.
        rendered = levels_db(reference, 0)

        def spread(at_s):
            played = levels_db(wave, at_s)
            differences = sorted(abs(a - b) for a, b in zip(played, rendered) if b > -50)
            if len(differences) <= 0.8 * len(rendered):
                return None
            return differences[len(differences) // 2], differences[int(0.95 * len(differences))]

        latest = before + (answered - asked) + SEEK_TAKEN_WITHIN_S
        steps = round((latest - before) / 0.005) + 11
        candidates = [before - 0.05 + 0.005 * i for i in range(steps)]
        fits = [(fit, at) for at in candidates if (fit := spread(at)) is not None]
        assert fits, "the render from there is mostly silent"
        (median, worst), taken = min(fits)
        assert median < 1.0 and worst < 3.0, (median, worst, taken, before)

        bus.call("org.mpris.MediaPlayer2.Quit")
        assert app.wait_exit() == 0


def position_s(bus):
    answer = bus.player_property("Position")  # "(<int64 12345>,)"
    return int(answer.split("int64")[1].split(">")[0]) / 1e6


def settled_position_s(bus):
    """The position once two reads in a row agree, as they do while paused."""

    def twice_the_same():
        first = position_s(bus)
        return (first,) if position_s(bus) == first else None

    return harness.wait_until(twice_the_same, "the position to stand still")[0]


def test_the_faces_keys_seek_and_pause(binary):
    with harness.Session(binary) as session:
        bus = Bus(session)
        app, window = bus.start_playing(session)
        session.key("space", window=window)
        bus.wait_for_status("Paused")
        paused_at = settled_position_s(bus)
        session.key("Right", "Right", window=window)
        harness.wait_until(lambda: position_s(bus) >= paused_at + 9.99, "two seeks of 5 s")
        session.key("Left", window=window)
        harness.wait_until(
            lambda: abs(position_s(bus) - (paused_at + 5)) < 0.01,
            f"the position {paused_at + 5:.2f} s after a seek back",
        )
        session.key("space", window=window)
        bus.wait_for_status("Playing")
        harness.wait_until(
            lambda: position_s(bus) > paused_at + 5, "the position to move on from there"
        )
        bus.call("org.mpris.MediaPlayer2.Quit")
        assert app.wait_exit() == 0


def test_the_desktops_volume_slider_moves_the_wheels_volume(binary):
    """playerctl sets the volume as a desktop's slider does; the wheel moves the same one, and
    the close keeps it in dB."""
    with harness.Session(binary) as session:
        bus = Bus(session)
        app, window = bus.start_playing(session)
        assert float(playerctl(bus, "volume")) == 1.0
        playerctl(bus, "volume", "0.5")
        harness.wait_until(lambda: float(playerctl(bus, "volume")) == 0.5, "the volume at 0.5")
        session.point_at(window, 75, 75)
        session.xdotool("click", "5")  # the wheel turned down a notch
        harness.wait_until(
            lambda: float(playerctl(bus, "volume")) == 17 / 40, "a notch down, 3 dB less"
        )
        bus.call("org.mpris.MediaPlayer2.Quit")
        assert app.wait_exit() == 0
        assert session.read_settings()["Sound"]["Volume"] == "-23"


def test_without_a_session_bus_tunelet_plays_as_before(binary):
    with harness.Session(binary) as session:
        app = session.start_tunelet(
            harness.DEMO_SONG, env={"DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/bus"}
        )
        window = app.wait_for_window(TITLE)
        assert sounds_after(app, 0.0), "no sound without a session bus"
        session.key("alt+F4", window=window)
        assert app.wait_exit() == 0


INT64_MAX = 2**63 - 1
INT64_MIN = -(2**63)


def test_a_far_seek_goes_on_to_the_next_track_and_back_to_the_start(binary):
    with harness.Session(binary) as session, tempfile.TemporaryDirectory() as folder:
        second = os.path.join(folder, "second.mid")
        shutil.copyfile(harness.DEMO_SONG, second)
        bus = Bus(session)
        app = session.start_tunelet(
            harness.DEMO_SONG, second, env={"DBUS_SESSION_BUS_ADDRESS": bus.address}
        )
        harness.wait_until(bus.tunelet_on_the_bus, f"{SERVICE} on the bus")
        bus.wait_for_status("Playing")
        # From a place past the start, where the sum would overflow.
        harness.wait_until(lambda: position_s(bus) > 1.0, "a second of the first track")
        bus.gdbus("--dest", SERVICE, "--object-path", OBJECT,
                  "--method", f"{PLAYER}.Seek", "--", str(INT64_MAX))
        harness.wait_until(lambda: "second.mid" in bus.player_property("Metadata"),
                           "the next track after a seek past the end")

        harness.wait_until(lambda: position_s(bus) > 1.0, "a second of the next track")
        bus.gdbus("--dest", SERVICE, "--object-path", OBJECT,
                  "--method", f"{PLAYER}.Seek", "--", str(INT64_MIN))
        assert position_s(bus) < 1.0, position_s(bus)
        assert app.running(), "the far seek ended Tunelet"
        bus.call("org.mpris.MediaPlayer2.Quit")
        assert app.wait_exit() == 0


if __name__ == "__main__":
    harness.main([
        test_gdbus_pauses_plays_and_reads_what_plays,
        test_playerctl_position_moves_the_song_there,
        test_the_faces_keys_seek_and_pause,
        test_the_desktops_volume_slider_moves_the_wheels_volume,
        test_without_a_session_bus_tunelet_plays_as_before,
        test_a_far_seek_goes_on_to_the_next_track_and_back_to_the_start,
    ])
