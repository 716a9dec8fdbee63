"""What the user changes in a session is written at Alt+F4 and comes back at the next start:
the window's place, the language, auto-repeat, auto-play and the info window."""

import harness

RING = (75, 8)
FACE = (75, 40)
OFFSET = (60, 40)
INFO_BELOW = 160
INFO_SIZE = (150, 80)

# Menu items reached from a menu that opens with nothing selected; separators are skipped.
ABOUT = ("Down",)
INFORMATION = ("Down",) * 3
SWITCH_LANGUAGE = ("Down",) * 6
AUTO_PLAY = ("Up",) * 3
AUTO_REPEAT = ("Up",) * 4


def info_window(session, app, main_window):
    """The one other visible window of Tunelet, checked to stand below the main window."""
    others = harness.wait_until(
        lambda: [w for w in app.visible_windows() if w != main_window], "the info window"
    )
    assert len(others) == 1, f"more windows than the info window: {others}"
    left, top = session.window_position(main_window)
    geometry = session.window_geometry(others[0])
    assert (geometry["X"], geometry["Y"]) == (left, top + INFO_BELOW), geometry
    assert (geometry["WIDTH"], geometry["HEIGHT"]) == INFO_SIZE, geometry
    return others[0]


def change_everything(session, app, window):
    session.drag(window, *RING, *OFFSET)
    session.wait_for_position(window, OFFSET)
    for keys in (SWITCH_LANGUAGE, AUTO_PLAY, AUTO_REPEAT, INFORMATION):
        app.choose_from_menu(window, *FACE, *keys)
    info_window(session, app, window)


def assert_stored(session):
    expected = {
        "Left": str(OFFSET[0]),
        "Top": str(OFFSET[1]),
        "LangNumber": "0",
        "AutoRepeat": "0",
        "AutoPlay": "1",
        "ShowInfo": "1",
    }
    main = session.read_settings()["MainWindow"]
    stored = {key: main.get(key) for key in expected}
    assert stored == expected, stored


def assert_about_box_in_english(session, app, window):
    app.choose_from_menu(window, *FACE, *ABOUT)
    box = app.wait_for_window("About Tunelet...")
    assert not app.windows_titled("О программе..."), "a Russian about box is open too"
    # Its OK button is the default one.
    session.key("Return", window=box)
    app.wait_for_window_gone(box)


def test_changes_made_in_a_session_come_back_at_the_next_start(binary):
    with harness.Session(binary) as session:
        app = session.start_tunelet()
        window = app.wait_for_window(harness.NAME_AND_VERSION)
        assert session.window_position(window) == (0, 0)
        change_everything(session, app, window)
        session.key("alt+F4", window=window)
        assert app.wait_exit() == 0
        assert_stored(session)

        again = session.start_tunelet()
        window = again.wait_for_window(harness.NAME_AND_VERSION)
        session.wait_for_position(window, OFFSET)
        info_window(session, again, window)
        assert_about_box_in_english(session, again, window)
        session.key("alt+F4", window=window)
        assert again.wait_exit() == 0
        assert_stored(session)


if __name__ == "__main__":
    harness.main([test_changes_made_in_a_session_come_back_at_the_next_start])
