"""One Tunelet per user: a second start hands its file to the running one and ends with status
0, with no file it shows the running one, and a socket left by a killed Tunelet blocks nothing."""

import os
import shutil
import signal
import time

import harness

FIRST_TITLE = harness.NAME_AND_VERSION
HANDED_OVER_S = 5.0
SILENCE_FLOOR = 20


def sounding(app):
    wave = app.wave()
    return wave is not None and any(level > SILENCE_FLOOR for level in wave.rms_windows())


def faces(session):
    """The visible Tunelet main windows on the display, whoever started them."""
    found = session.xdotool("search", "--onlyvisible", "--name", "^Tunelet", check=False)
    titles = [session.window_name(int(window)) for window in found.split()]
    ours = (harness.NAME_AND_VERSION, harness.track_title(""))
    return [title for title in titles if title.startswith(ours)]


def second_start(session, *arguments):
    started = time.monotonic()
    app = session.start_tunelet(*arguments)
    status = app.wait_exit(timeout_s=HANDED_OVER_S)
    assert status == 0, f"the second start ended with {status}: {app.stderr()}"
    return time.monotonic() - started


def test_a_second_start_hands_its_file_over(binary):
    with harness.Session(binary) as session:
        song = os.path.join(session.home, "ode.mid")
        shutil.copyfile(harness.DEMO_SONG, song)
        first = session.start_tunelet()
        first.wait_for_window(FIRST_TITLE)

        second_start(session, "ode.mid")
        first.wait_for_window(harness.track_title("ode.mid [0]"))
        harness.wait_until(lambda: sounding(first), "the handed-over file to sound")
        assert len(faces(session)) == 1, faces(session)

        second_start(session)
        assert first.running() and len(faces(session)) == 1, faces(session)


def test_a_killed_tunelet_leaves_nothing_in_the_way(binary):
    with harness.Session(binary) as session:
        first = session.start_tunelet()
        first.wait_for_window(FIRST_TITLE)
        first.process.send_signal(signal.SIGKILL)
        first.process.wait()
        left = [name for name in os.listdir(session.runtime_dir) if name.endswith(".socket")]
        assert left, "the killed Tunelet left no socket: nothing is tried here"

        shutil.copyfile(harness.DEMO_SONG, os.path.join(session.home, "ode.mid"))
        next_one = session.start_tunelet("ode.mid")
        next_one.wait_for_window(harness.track_title("ode.mid [0]"))
        second_start(session)
        assert next_one.running()


if __name__ == "__main__":
    harness.main([
        test_a_second_start_hands_its_file_over,
        test_a_killed_tunelet_leaves_nothing_in_the_way,
    ])
