"""Closing by Alt+F4 and by the menu's Exit both write the settings file; a file that can't be
written keeps Tunelet open once, and every close tries again."""

import os

import harness

FACE_POINT = (75, 40)
# Read-only, and unlike what the close would write (Left comes back as "32").
READ_ONLY_SETTINGS = "[MainWindow]\nLeft=0x20\n"
ERROR_CAPTION = "Tunelet"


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


def start_with_read_only_settings(session):
    session.write_settings(READ_ONLY_SETTINGS)
    os.chmod(session.settings_path, 0o444)
    app = session.start_tunelet()
    return app, app.wait_for_window(harness.NAME_AND_VERSION)


def assert_settings_untouched(session):
    with open(session.settings_path, encoding="utf-8") as file:
        assert file.read() == READ_ONLY_SETTINGS
    assert os.stat(session.settings_path).st_mode & 0o777 == 0o444
    assert os.listdir(session.config_dir) == ["tunelet.ini"], os.listdir(session.config_dir)


def close_and_dismiss_the_error(session, app, window):
    session.key("alt+F4", window=window)
    box = app.wait_for_window(ERROR_CAPTION)
    logged = f"{ERROR_CAPTION}: Не могу записать в {session.settings_path}: Permission denied"
    assert logged in app.stderr(), app.stderr()
    session.key("Return", window=box)
    app.wait_for_window_gone(box)
    harness.holds_for(app.running, "Tunelet runs on after the box", 1.0)
    assert_settings_untouched(session)


# The user reads the box, makes the file writable and closes again, minutes later or at once.
def test_a_close_after_a_failed_one_writes_the_settings(binary):
    with harness.Session(binary) as session:
        app, window = start_with_read_only_settings(session)
        close_and_dismiss_the_error(session, app, window)
        os.chmod(session.settings_path, 0o644)
        session.key("alt+F4", window=window)
        assert app.wait_exit() == 0
        assert_settings_written(session, 32, 0)


def test_a_second_failure_in_a_row_ends_without_the_settings(binary):
    with harness.Session(binary) as session:
        app, window = start_with_read_only_settings(session)
        close_and_dismiss_the_error(session, app, window)
        session.key("alt+F4", window=window)
        assert app.wait_exit() == 0
        assert app.stderr().count("Не могу записать в") == 1, app.stderr()
        assert_settings_untouched(session)


if __name__ == "__main__":
    harness.main(
        [
            test_alt_f4_writes_the_settings,
            test_menu_exit_writes_the_settings,
            test_a_close_after_a_failed_one_writes_the_settings,
            test_a_second_failure_in_a_row_ends_without_the_settings,
        ]
    )
