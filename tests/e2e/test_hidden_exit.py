"""Exit from the tray's menu while the main window is hidden to the tray: the settings keep the
window's last place and the program ends."""

import os

import harness
from test_tray import centre, docked_icon

FACE = (75, 40)
HIDE = ("Down",) * 5
EXIT = ("Up",)


def test_exit_while_hidden_keeps_the_place_and_ends(binary):
    with harness.Session(binary) as session:
        tray = session.start_tray_host()
        session.write_settings("[MainWindow]\nLeft=200\nTop=120\n")
        app = session.start_tunelet()
        window = app.wait_for_window(harness.NAME_AND_VERSION)
        icon = docked_icon(session, app, tray, window)
        app.choose_from_menu(window, *FACE, *HIDE)
        app.wait_for_window_gone(window)

        session.click(icon, *centre(session, icon), button=3)
        menu = app.wait_for_new_window({icon})
        session.key(*EXIT, "Return", window=menu)
        app.wait_for_window_gone(menu)
        harness.wait_until(
            lambda: os.path.exists(session.settings_path), "the settings file"
        )
        main = session.read_settings()["MainWindow"]
        assert (main.get("Left"), main.get("Top")) == ("200", "120"), dict(main)
        assert app.wait_exit() == 0


if __name__ == "__main__":
    harness.main([test_exit_while_hidden_keeps_the_place_and_ends])
