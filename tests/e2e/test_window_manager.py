"""Dragging under a window manager (openbox): pressing on the ring and moving moves the window
from the first pixel, and a quick click on the ring, press and release back to back as a touchpad tap sends them,
leaves it where it is instead of starting a move that follows the pointer."""

import harness

RING = (75, 8)
OFFSET = (60, 40)
# Where the pointer wanders after a quick click; a move left running would follow it.
WANDER = (200, 150)
WATCH_S = 1.5
PLAYLIST = ("Down",) * 2
FACE = (75, 40)
# The editor's frame beside its buttons, in its own pixels.
EDITOR_PANEL = (5, 300)


def quick_click(session, window, x, y):
    session.point_at(window, x, y)
    session.xdotool("mousedown", "1", "mouseup", "1")


def assert_stays_after_a_quick_click(session, window, x, y):
    start = session.window_position(window)
    quick_click(session, window, x, y)
    session.move_pointer_by(*WANDER)
    harness.holds_for(
        lambda: session.window_position(window) == start, f"window {window} at {start}", WATCH_S
    )


def assert_drags(session, window, x, y):
    start = session.window_position(window)
    session.drag(window, x, y, *OFFSET)
    session.wait_for_position(window, (start[0] + OFFSET[0], start[1] + OFFSET[1]))


def assert_follows_from_the_first_pixel(session, window, x, y):
    """Steps well inside the distance a click may wander: the window follows each of them."""
    left, top = session.window_position(window)
    session.press(window, x, y)
    for dx, dy in ((1, 0), (3, 2), (2, 5)):
        session.move_pointer_by(dx, dy, steps=1)
        left, top = left + dx, top + dy
        session.wait_for_position(window, (left, top))
    session.release()
    session.move_pointer_by(*WANDER)
    harness.holds_for(
        lambda: session.window_position(window) == (left, top), "the window stays", WATCH_S
    )


def test_the_ring_drags_and_a_quick_click_leaves_the_window_alone(binary):
    with harness.Session(binary, window_manager=True) as session:
        session.write_settings("[MainWindow]\nLeft=100\nTop=80\n")
        app = session.start_tunelet()
        window = app.wait_for_window(harness.NAME_AND_VERSION)
        session.wait_for_position(window, (100, 80))
        for _ in range(3):
            assert_stays_after_a_quick_click(session, window, *RING)
        assert_drags(session, window, *RING)
        assert_stays_after_a_quick_click(session, window, *RING)
        assert_follows_from_the_first_pixel(session, window, *RING)


def test_the_info_window_drags_and_a_quick_click_leaves_it_alone(binary):
    with harness.Session(binary, window_manager=True) as session:
        session.write_settings("[MainWindow]\nShowInfo=1\nLeft=100\nTop=80\n")
        app = session.start_tunelet()
        window = app.wait_for_window(harness.NAME_AND_VERSION)
        info = harness.wait_until(
            lambda: [w for w in app.visible_windows() if w != window], "the info window"
        )[0]
        session.wait_for_position(info, (100, 240))
        for _ in range(2):
            assert_stays_after_a_quick_click(session, info, 75, 50)
        assert_drags(session, info, 75, 50)
        assert_follows_from_the_first_pixel(session, info, 75, 50)


def test_the_playlist_editor_drags_and_a_quick_click_leaves_it_alone(binary):
    with harness.Session(binary, window_manager=True) as session:
        session.write_settings("[PLEditor]\nLeft=300\nTop=100\n")
        app = session.start_tunelet()
        window = app.wait_for_window(harness.NAME_AND_VERSION)
        editor = app.window_from_menu(window, *FACE, *PLAYLIST)
        session.wait_for_position(editor, (300, 100))
        for _ in range(2):
            assert_stays_after_a_quick_click(session, editor, *EDITOR_PANEL)
        assert_drags(session, editor, *EDITOR_PANEL)
        assert_follows_from_the_first_pixel(session, editor, *EDITOR_PANEL)


if __name__ == "__main__":
    harness.main(
        [
            test_the_ring_drags_and_a_quick_click_leaves_the_window_alone,
            test_the_info_window_drags_and_a_quick_click_leaves_it_alone,
            test_the_playlist_editor_drags_and_a_quick_click_leaves_it_alone,
        ]
    )
