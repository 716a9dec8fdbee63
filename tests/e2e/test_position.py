"""The media controls' Position through a private PulseAudio server, under a flood of random
Pause, Play, PlayPause, Seek and SetPosition calls from a client of its own: it never steps back
except by a seek, and never reads below zero."""

import json
import os
import subprocess

import harness
from test_sound_server import start_playing_on_a_sound_server

FLOOD = os.path.join(os.path.dirname(os.path.abspath(__file__)), "mpris_flood.py")
CALLS = 5000
FLOOD_TIMEOUT_S = 90


def test_position_never_steps_back_without_a_seek_under_a_flood(binary):
    with harness.Session(binary) as session:
        _, bus, app = start_playing_on_a_sound_server(session)
        harness.wait_until(bus.tunelet_on_the_bus, "Tunelet on the bus")
        bus.wait_for_status("Playing")
        flood = subprocess.run(
            ["/usr/bin/python3", "-B", FLOOD, str(CALLS), "27"], env=bus.env,
            capture_output=True, timeout=FLOOD_TIMEOUT_S,
        )
        assert flood.returncode == 0, flood.stderr.decode()
        result = json.loads(flood.stdout)
        print(f"{result['calls']} calls, {result['readings']} readings of Position")
        assert not result["negative"], f"negative readings: {result['negative'][:5]}"
        steps = result["backward"]
        assert not steps, f"{len(steps)} backward steps without a seek, e.g. {steps[:3]}"
        assert app.running()


if __name__ == "__main__":
    harness.main([test_position_never_steps_back_without_a_seek_under_a_flood])
