"""The face under the mouse: the ring drags the window, the rest of the face does not; the right
button opens the popup menu on the face but not on the ring, and the Menu button opens it once."""

import harness

RING = (75, 8)
MENU_DISC = (75, 75)
PLAY_SECTOR = (75, 40)
OFFSET = (60, 40)
# A menu that a click were to open shows well within this time on any machine.
NO_MENU_WATCH_S = 1.5


def shifted(position, offset):
    return position[0] + offset[0], position[1] + offset[1]


def assert_no_new_window(app, known, watch_s):
    harness.holds_for(
        lambda: set(app.visible_windows()) <= known, "no new window of Tunelet", watch_s
    )


def test_the_ring_drags_the_window_and_the_face_does_not(binary):
    with harness.Session(binary) as session:
        session.write_settings("[MainWindow]\nLeft=100\nTop=80\n")
        app = session.start_tunelet()
        window = app.wait_for_window(harness.NAME_AND_VERSION)
        start = session.window_position(window)
        assert start == (100, 80), start

        session.drag(window, *RING, *OFFSET)
        moved = shifted(start, OFFSET)
        session.wait_for_position(window, moved)

        # Pressed on the Menu disc and released over the ring: no move and no command.
        known = set(app.visible_windows())
        session.drag(window, *MENU_DISC, *OFFSET)
        assert_no_new_window(app, known, NO_MENU_WATCH_S)
        assert session.window_position(window) == moved, "a drag on the face moved the window"
        assert app.running()


def test_right_click_opens_the_menu_on_the_face_not_on_the_ring(binary):
    with harness.Session(binary) as session:
        app = session.start_tunelet()
        window = app.wait_for_window(harness.NAME_AND_VERSION)
        known = set(app.visible_windows())

        session.click(window, *RING, button=3)
        assert_no_new_window(app, known, NO_MENU_WATCH_S)

        menu = app.open_menu(window, *PLAY_SECTOR)
        left, top = session.window_position(window)
        assert session.window_position(menu) == shifted((left, top), PLAY_SECTOR), (
            "the menu does not open at the pointer"
        )
        session.key("Escape", window=menu)
        app.wait_for_window_gone(menu)
        assert app.visible_windows() == [window]
        assert app.running()


def test_a_right_press_on_the_face_released_elsewhere_opens_no_menu(binary):
    with harness.Session(binary) as session:
        app = session.start_tunelet()
        window = app.wait_for_window(harness.NAME_AND_VERSION)
        known = set(app.visible_windows())
        session.press(window, *PLAY_SECTOR, button=3)
        session.move_pointer_to(400, 400)
        session.release(button=3)
        assert_no_new_window(app, known, NO_MENU_WATCH_S)

        # A right click on the face still opens it.
        menu = app.open_menu(window, *PLAY_SECTOR)
        session.key("Escape", window=menu)
        app.wait_for_window_gone(menu)
        assert app.running()


def test_the_menu_button_opens_the_menu_once(binary):
    with harness.Session(binary) as session:
        app = session.start_tunelet()
        window = app.wait_for_window(harness.NAME_AND_VERSION)
        known = set(app.visible_windows())
        session.click(window, *MENU_DISC)
        menu = app.wait_for_new_window(known)
        session.key("Escape", window=menu)
        app.wait_for_window_gone(menu)
        assert_no_new_window(app, known, NO_MENU_WATCH_S)
        assert app.running()


if __name__ == "__main__":
    harness.main(
        [
            test_the_ring_drags_the_window_and_the_face_does_not,
            test_right_click_opens_the_menu_on_the_face_not_on_the_ring,
            test_a_right_press_on_the_face_released_elsewhere_opens_no_menu,
            test_the_menu_button_opens_the_menu_once,
        ]
    )
