"""The media controls: gdbus, as the desktop's media keys do, drives the real binary on a bus of
the session's own, reads what plays, and the sound follows."""

import os
import subprocess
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
        app = session.start_tunelet(
            harness.DEMO_SONG, env={"DBUS_SESSION_BUS_ADDRESS": bus.address}
        )
        app.wait_for_window(TITLE)
        harness.wait_until(bus.tunelet_on_the_bus, f"{SERVICE} on the bus")
        bus.wait_for_status("Playing")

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


def test_without_a_session_bus_tunelet_plays_as_before(binary):
    with harness.Session(binary) as session:
        app = session.start_tunelet(
            harness.DEMO_SONG, env={"DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/bus"}
        )
        window = app.wait_for_window(TITLE)
        assert sounds_after(app, 0.0), "no sound without a session bus"
        session.key("alt+F4", window=window)
        assert app.wait_exit() == 0


if __name__ == "__main__":
    harness.main([
        test_gdbus_pauses_plays_and_reads_what_plays,
        test_without_a_session_bus_tunelet_plays_as_before,
    ])
