"""Closing by Alt+F4 and by the menu's Exit both write the settings file."""

import harness

FACE_POINT = (75, 40)


def assert_settings_written(session, left, top):
    settings = session.read_settings()
    assert settings.has_section("MainWindow") and settings.has_section("PLEditor"), (
        settings.sections()
    )
    main = settings["MainWindow"]
    assert (main.get("Left"), main.get("Top")) == (str(left), str(top)), dict(main)
    assert (main.get("AutoRepeat"), main.get("AutoPlay")) == ("1", "0"), dict(main)
    editor = settings["PLEditor"]
    assert (editor.get("Left"), editor.get("Top")) == ("150", "0"), dict(editor)


def test_alt_f4_writes_the_settings(binary):
    with harness.Session(binary) as session:
        app = session.start_tunelet()
        window = app.wait_for_window(harness.NAME_AND_VERSION)
        session.key("alt+F4", window=window)
        assert app.wait_exit() == 0
        assert_settings_written(session, 0, 0)


# The stored Left is hexadecimal; reading it back as "32" shows it was written from the window.
def test_menu_exit_writes_the_settings(binary):
    with harness.Session(binary) as session:
        session.write_settings("[MainWindow]\nLeft=0x20\nTop=120\n")
        app = session.start_tunelet()
        window = app.wait_for_window(harness.NAME_AND_VERSION)
        session.click(window, *FACE_POINT, button=3)
        menu = app.wait_for_new_window({window})
        # The menu opens with nothing selected; Up selects its last item, Exit.
        session.key("Up", window=menu)
        session.key("Return")
        assert app.wait_exit() == 0
        assert_settings_written(session, 32, 120)


if __name__ == "__main__":
    harness.main([test_alt_f4_writes_the_settings, test_menu_exit_writes_the_settings])
