"""Tunelet on a sound server of the session's own: the server is killed while the demo plays and
started again, and the music goes on at the null sink's monitor by itself, from where the track's
clock had got to (it runs on while no server answers), with one line on standard error about it.
A server that takes the connection and never answers holds neither the media controls nor the
start: Tunelet soon plays through another output or shows the fatal box."""

import os
import re
import socket
import threading
import time

import harness
from test_mpris import Bus

TITLE = "Tunelet ver.2.02 - tunelet-demo.mid [0]"
BACK_WITHIN_S = 5.0
AWAY_S = 1.5
FATAL_CAPTION = "Серьезная ошибка!"
ANSWER_WITHIN_S = 1.0
DECIDED_WITHIN_S = 5.0
# After the decision the media controls are asked this much longer, the fatal box up or not.
ASKED_AFTER_S = 1.0
ENDED_WITHIN_S = 1.0
ALSA_NULL = os.path.join(harness.REPO_ROOT, "tests", "fixtures", "engine", "asound-null.conf")


def position_s(bus):
    answer = bus.player_property("Position")
    return int(re.search(r"int64 (-?\d+)", answer).group(1)) / 1e6


def start_playing_on_a_sound_server(session):
    """A sound server and a bus of the session's own, and Tunelet on both with the demo; returns
    all three once the face shows the demo."""
    server = harness.SoundServer(session)
    server.start()
    bus = Bus(session)
    env = dict(server.environment(), DBUS_SESSION_BUS_ADDRESS=bus.address)
    app = session.start_tunelet(harness.DEMO_SONG, env=env)
    app.wait_for_window(TITLE)
    return server, bus, app


def test_the_music_goes_on_after_the_sound_server_restarts(binary):
    with harness.Session(binary) as session:
        server, bus, app = start_playing_on_a_sound_server(session)
        assert server.seconds_until_sound(BACK_WITHIN_S) is not None, "the demo is not heard"
        time.sleep(1.0)

        before = position_s(bus)
        killed = time.monotonic()
        server.kill()
        time.sleep(AWAY_S)
        away = harness.wait_until(
            lambda: (lambda position: position if position > before + AWAY_S / 2 else None)(
                position_s(bus)
            ),
            f"the track's time to run on without a server from {before:.2f} s",
        )

        server.start()
        restarted = time.monotonic()
        waited = server.seconds_until_sound(BACK_WITHIN_S)
        assert waited is not None, f"no sound {BACK_WITHIN_S} s after the server came back"
        print(f"sound again {time.monotonic() - restarted:.2f} s after the server's start")
        after = position_s(bus)
        elapsed = time.monotonic() - killed
        print(f"position {before:.2f} s, {away:.2f} s away, {after:.2f} s back after {elapsed:.2f} s")
        # The sound goes on from where the clock had got to when the server came back: nothing
        # is skipped and nothing starts over.
        assert away <= after <= before + elapsed + 0.25, (
            f"the position {after:.2f} s is not where the clock got to "
            f"({away:.2f} s while away, {before:.2f} s + {elapsed:.2f} s since)"
        )
        assert "<'Playing'>" in bus.player_property("PlaybackStatus")
        lost = app.stderr().count("the sound server went away")
        assert lost == 1, f"told of the lost server {lost} times:\n{app.stderr()}"


class SilentServer:
    """A socket at which every connection is taken and held, and nothing is ever said."""

    def __init__(self, session):
        self.path = os.path.join(session.root, "silent-pulse")
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(self.path)
        self.listener.listen(64)
        self.held = []
        threading.Thread(target=self._hold, daemon=True).start()

    def _hold(self):
        while True:
            try:
                self.held.append(self.listener.accept()[0])
            except OSError:
                return


def timed_status(bus):
    """PlaybackStatus, and how long the media controls took to answer it."""
    asked = time.monotonic()
    status = bus.player_property("PlaybackStatus")
    took = time.monotonic() - asked
    assert took < ANSWER_WITHIN_S, f"the media controls took {took:.2f} s to answer"
    return status, took


def decision(session, app, status):
    shown = [session.window_name(window) for window in app.visible_windows()]
    if FATAL_CAPTION in shown:
        return "the fatal box"
    if TITLE in shown and "<'Playing'>" in status:
        return "another output plays"
    return None


def test_a_server_that_never_answers_holds_neither_the_controls_nor_the_start(binary):
    # Our own stream; the usual outputs in turn, ALSA's and SDL's reaching the same server; and
    # the usual outputs where ALSA's default is a device of its own.
    for driver, alsa in (("pulseaudio", None), (None, None), (None, ALSA_NULL)):
        with harness.Session(binary) as session:
            what = f"driver {driver or 'unset'}" + (", ALSA to a null device" if alsa else "")
            silent = SilentServer(session)
            bus = Bus(session)
            env = {"PULSE_SERVER": "unix:" + silent.path, "TUNELET_AUDIO_DRIVER": driver,
                   "ALSA_CONFIG_PATH": alsa, "DBUS_SESSION_BUS_ADDRESS": bus.address}
            started = time.monotonic()
            app = session.start_tunelet(harness.DEMO_SONG, env=env)
            harness.wait_until(bus.tunelet_on_the_bus, "Tunelet on the bus")
            decided = None
            slowest = 0.0
            while time.monotonic() - started < DECIDED_WITHIN_S + ASKED_AFTER_S:
                status, took = timed_status(bus)
                slowest = max(slowest, took)
                outcome = decision(session, app, status)
                if outcome and decided is None:
                    decided = (outcome, time.monotonic() - started)
            assert decided is not None, (
                f"{what}: undecided after {DECIDED_WITHIN_S} s:\n{app.stderr()}"
            )
            outcome, seconds = decided
            print(f"{what}: {outcome} after {seconds:.2f} s, "
                  f"the media controls answering within {slowest:.3f} s")
            assert seconds <= DECIDED_WITHIN_S, f"{what}: {outcome} after {seconds:.2f} s"
            if outcome == "the fatal box":
                # The box's detail tells each driver tried, the one that hangs too.
                tried = "Звуковой драйвер pulseaudio: звуковой сервер не отвечает: Timeout"
                assert tried in app.stderr(), f"{what}:\n{app.stderr()}"
                session.key("Return", window=app.windows_titled(FATAL_CAPTION)[0])
                status = app.wait_exit()
                assert status == 1, f"{what}: exit status {status}"


def test_quit_while_the_output_opens_ends_at_once(binary):
    with harness.Session(binary) as session:
        silent = SilentServer(session)
        bus = Bus(session)
        env = {"PULSE_SERVER": "unix:" + silent.path, "TUNELET_AUDIO_DRIVER": None,
               "DBUS_SESSION_BUS_ADDRESS": bus.address}
        app = session.start_tunelet(harness.DEMO_SONG, env=env)
        harness.wait_until(bus.tunelet_on_the_bus, "Tunelet on the bus")
        harness.wait_until(lambda: silent.held, "the output's connection to the silent server")
        asked = time.monotonic()
        bus.call("org.mpris.MediaPlayer2.Quit")
        status = app.wait_exit()
        took = time.monotonic() - asked
        print(f"ended {took:.3f} s after Quit")
        assert status == 0, f"exit status {status}:\n{app.stderr()}"
        assert took < ENDED_WITHIN_S, f"ended {took:.2f} s after Quit"
        assert "No audio output started" not in app.stderr(), app.stderr()


if __name__ == "__main__":
    harness.main([
        test_the_music_goes_on_after_the_sound_server_restarts,
        test_a_server_that_never_answers_holds_neither_the_controls_nor_the_start,
        test_quit_while_the_output_opens_ends_at_once,
    ])
