"""One Tunelet per user: a second start hands its file to the running one and ends with status
0, with no file it shows the running one, and a socket left by a killed Tunelet blocks nothing.
Peers that hold connections, or take every descriptor, neither pile up nor stop the socket."""

import os
import resource
import shutil
import signal
import socket
import time

import harness

FIRST_TITLE = harness.NAME_AND_VERSION
HANDED_OVER_S = 5.0
SILENCE_FLOOR = 20
# desktop/SingleInstance.h's kMaxInstancePeers, and what else may open meanwhile.
MAX_PEERS = 32
SLACK_FDS = 8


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


def start_first_with_a_song_at_home(session):
    """The first Tunelet, its face up, and ode.mid in the home folder for the starts after it."""
    shutil.copyfile(harness.DEMO_SONG, os.path.join(session.home, "ode.mid"))
    first = session.start_tunelet()
    first.wait_for_window(FIRST_TITLE)
    return first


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


CROWD = 300


def test_a_crowd_of_starts_at_once_all_hand_over_without_a_display(binary):
    # More starts than the display takes clients, all waiting at once while the running Tunelet
    # is held still for a moment: a start that opened the display before it handed over aborted.
    with harness.Session(binary) as session:
        first = start_first_with_a_song_at_home(session)
        first.process.send_signal(signal.SIGSTOP)
        crowd = [
            session.start_tunelet(*(["ode.mid"] if n % 100 == 0 else [])) for n in range(CROWD)
        ]
        time.sleep(0.5)
        first.process.send_signal(signal.SIGCONT)

        deadline = time.monotonic() + 60
        statuses = [app.wait_exit(max(1.0, deadline - time.monotonic())) for app in crowd]
        failed = [(n, status) for n, status in enumerate(statuses) if status != 0]
        assert not failed, f"{len(failed)} of {CROWD} failed, first {failed[0]}: " + crowd[
            failed[0][0]
        ].stderr()
        # Each of the three files went into the list: the last plays as its third entry.
        first.wait_for_window(harness.track_title("ode.mid [2]"))
        assert len(faces(session)) == 1, faces(session)


def test_a_start_waits_out_a_tunelet_that_does_not_answer(binary):
    with harness.Session(binary) as session:
        first = start_first_with_a_song_at_home(session)
        first.process.send_signal(signal.SIGSTOP)

        waiting = session.start_tunelet("ode.mid")
        harness.holds_for(
            lambda: waiting.running() and not waiting.visible_windows(),
            "the start waiting without a window",
            3.0,
            lambda: f"running {waiting.running()}, windows {waiting.visible_windows()}",
        )
        assert "waiting for it to answer or end" in waiting.stderr(), waiting.stderr()

        first.process.send_signal(signal.SIGKILL)
        first.process.wait()
        waiting.wait_for_window(harness.track_title("ode.mid [0]"))
        second_start(session)
        assert waiting.running() and len(faces(session)) == 1, faces(session)


def connect_peers(path, count, duration_s=1.0):
    """Connections to the socket that send nothing, made for duration_s as fast as its queue
    and Tunelet take them, up to count."""
    held = []
    deadline = time.monotonic() + duration_s
    while len(held) < count and time.monotonic() < deadline:
        peer = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        peer.setblocking(False)
        try:
            peer.connect(path)
        except OSError:
            peer.close()
            time.sleep(0.005)
            continue
        held.append(peer)
    return held


def open_descriptors(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def instance_socket(session):
    names = [name for name in os.listdir(session.runtime_dir) if name.endswith(".socket")]
    assert len(names) == 1, names
    return os.path.join(session.runtime_dir, names[0])


def test_held_connections_neither_pile_up_nor_stop_the_socket(binary):
    with harness.Session(binary) as session:
        first = start_first_with_a_song_at_home(session)
        pid = first.process.pid
        path = instance_socket(session)

        before = open_descriptors(pid)
        held = connect_peers(path, 200)
        harness.wait_until(
            lambda: open_descriptors(pid) - before >= MAX_PEERS, "the peers to be taken"
        )
        time.sleep(0.3)
        grown = open_descriptors(pid) - before
        assert grown <= MAX_PEERS + SLACK_FDS, f"{grown} descriptors more for {len(held)} peers"
        for peer in held:
            peer.close()

        # Out of descriptors for a moment: the waiting peers can't be taken, the socket stays.
        limits = resource.prlimit(pid, resource.RLIMIT_NOFILE)
        resource.prlimit(pid, resource.RLIMIT_NOFILE, (open_descriptors(pid) + 4, limits[1]))
        held = connect_peers(path, 40, duration_s=0.5)
        for peer in held:
            peer.close()
        time.sleep(0.3)
        resource.prlimit(pid, resource.RLIMIT_NOFILE, limits)

        second_start(session, "ode.mid")
        first.wait_for_window(harness.track_title("ode.mid [0]"))
        assert len(faces(session)) == 1, faces(session)


def test_a_list_too_large_to_hand_over_is_refused_with_its_reason(binary):
    with harness.Session(binary) as session:
        first = start_first_with_a_song_at_home(session)
        # About 1.2 MB of names: more than one message to the running Tunelet holds.
        names = [f"/music/a folder of songs/song number {i}.mid" for i in range(30_000)]
        second = session.start_tunelet(*names)
        status = second.wait_exit(timeout_s=HANDED_OVER_S)
        assert status == 1, f"ended with {status}: {second.stderr()[:500]}"
        assert "more than the running Tunelet takes at once" in second.stderr(), second.stderr()
        assert first.running()
        assert len(faces(session)) == 1, faces(session)


if __name__ == "__main__":
    harness.main([
        test_a_second_start_hands_its_file_over,
        test_a_killed_tunelet_leaves_nothing_in_the_way,
        test_a_start_waits_out_a_tunelet_that_does_not_answer,
        test_held_connections_neither_pile_up_nor_stop_the_socket,
        test_a_crowd_of_starts_at_once_all_hand_over_without_a_display,
        test_a_list_too_large_to_hand_over_is_refused_with_its_reason,
    ])
