"""A load that takes a while: the face and the loading notice are on the screen meanwhile, on
the command-line path as soon as the window is up and on the dialog path right after the dialog
has closed."""

import os
import struct
import time

import harness

# Points of the face outside the buttons and the notice: the ring and the sectors' edges.
FACE_POINTS = [(75, 5), (22, 40), (128, 40), (22, 110), (128, 110), (75, 144), (14, 100), (136, 100)]
# Inside the notice, left, top, width, height: lime letters on black.
NOTICE_INSIDE = (14, 68, 123, 17)
BLACK = (0, 0, 0)
OPEN_BUTTON = (37, 72)
# Just under the reader's limit, so the load parses a long track of notes.
BIG_TRACK_BYTES = 15_500_000


def write_big_midi_file(path):
    """A valid type-0 file of millions of notes: slow to load, quick to write."""
    pair = bytes([0x01, 60, 0, 0x00, 61, 100])
    events = bytes([0x00, 0x90, 60, 100]) + pair * (BIG_TRACK_BYTES // len(pair))
    events += bytes([0x00, 0xFF, 0x2F, 0x00])
    with open(path, "wb") as file:
        file.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96))
        file.write(b"MTrk" + struct.pack(">I", len(events)) + events)


def notice_shown(shot, left, top):
    x, y, width, height = NOTICE_INSIDE
    colours = shot.colours(left + x, top + y, width, height)
    # The small letters are smoothed: bright greens rather than lime itself.
    letters = any(red == 0 and blue == 0 and green >= 200 for red, green, blue in colours)
    return letters and BLACK in colours


def faces_during_the_load(session, window, loading_title):
    """The window's place and its face's points in each screenshot that shows the notice, taken
    while the window still has its old title. The window system may get the picture in parts,
    so one shot can show the notice before all of the face."""
    faces = []
    deadline = time.monotonic() + harness.WINDOW_TIMEOUT_S
    while time.monotonic() < deadline:
        shot = session.screenshot()
        if session.window_name(window) != loading_title:
            break
        left, top = session.window_position(window)
        if notice_shown(shot, left, top):
            faces.append(((left, top), [shot.pixel(left + x, top + y) for x, y in FACE_POINTS]))
    assert faces, "the load ended before a screenshot showed its notice"
    return faces


def assert_face_around_the_notice(session, app, window, faces, loaded_title):
    (left, top), _ = faces[0]
    app.wait_for_window(loaded_title)

    # The title changes a moment before the notice is painted away.
    def face_without_the_notice():
        after = session.screenshot()
        return None if notice_shown(after, left, top) else after

    after = harness.wait_until(face_without_the_notice, "the notice gone after the load")
    expected = [after.pixel(left + x, top + y) for x, y in FACE_POINTS]
    assert any(colour != BLACK for colour in expected), "the face is black after the load"
    seen = [points for place, points in faces if place == (left, top)]
    assert expected in seen, f"during the load the face showed {seen[-1]}, after it {expected}"


def test_the_command_line_load_shows_the_face_and_the_notice(binary):
    with harness.Session(binary) as session:
        song = os.path.join(session.home, "big.mid")
        write_big_midi_file(song)
        app = session.start_tunelet(song)
        window = app.wait_for_window(harness.NAME_AND_VERSION)
        faces = faces_during_the_load(session, window, harness.NAME_AND_VERSION)
        assert_face_around_the_notice(
            session, app, window, faces, harness.track_title("big.mid [0]")
        )


def test_a_load_from_the_dialog_shows_the_face_and_the_notice(binary):
    with harness.Session(binary) as session:
        song = os.path.join(session.home, "big.mid")
        write_big_midi_file(song)
        app = session.start_tunelet()
        window = app.wait_for_window(harness.NAME_AND_VERSION)
        session.click(window, *OPEN_BUTTON)
        dialog = app.wait_for_window("Выбор файла")
        # Over the face, so that its closing leaves the face to be drawn again.
        session.xdotool("windowmove", str(dialog), "0", "0")
        harness.wait_until(lambda: session.window_position(dialog) == (0, 0), "the dialog moved")
        session.focus(dialog)
        session.xdotool("type", "--delay", "10", song)
        session.key("Escape")  # the completion list
        session.key("Return", window=dialog)
        faces = faces_during_the_load(session, window, harness.NAME_AND_VERSION)
        assert_face_around_the_notice(
            session, app, window, faces, harness.track_title("big.mid [0]")
        )


if __name__ == "__main__":
    harness.main(
        [
            test_the_command_line_load_shows_the_face_and_the_notice,
            test_a_load_from_the_dialog_shows_the_face_and_the_notice,
        ]
    )
