"""Tunelet on a sound server of the session's own: the server is killed while the demo plays and
started again, and the music goes on at the null sink's monitor by itself, from where the track's
clock had got to (it runs on while no server answers), with one line on standard error about it."""

import re
import time

import harness
from test_mpris import Bus

TITLE = "Tunelet ver.2.02 - tunelet-demo.mid [0]"
BACK_WITHIN_S = 5.0
AWAY_S = 1.5


def position_s(bus):
    answer = bus.player_property("Position")
    return int(re.search(r"int64 (-?\d+)", answer).group(1)) / 1e6


def test_the_music_goes_on_after_the_sound_server_restarts(binary):
    with harness.Session(binary) as session:
        server = harness.SoundServer(session)
        server.start()
        bus = Bus(session)
        env = dict(server.environment(), DBUS_SESSION_BUS_ADDRESS=bus.address)
        app = session.start_tunelet(harness.DEMO_SONG, env=env)
        app.wait_for_window(TITLE)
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


if __name__ == "__main__":
    harness.main([test_the_music_goes_on_after_the_sound_server_restarts])
