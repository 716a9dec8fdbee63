"""What desktops need of the windows: Hide keeps the face within reach where there is no tray
and a second start brings it back with its launcher's token,
the windows name the desktop entry they belong to, a saved place off every screen is brought
back onto one, and the playlist editor is attached to no window."""

import configparser
import os
import re

import harness

FACE = (75, 40)
HIDE = ("Down",) * 5
PLAYLIST = ("Down",) * 2
SCREEN = (1280, 800)
# The entry the build made from its template, as the package installs it; CTest names it.
DESKTOP_ENTRY = os.environ.get("TUNELET_DESKTOP_ENTRY", "")


def wm_state(session, window):
    text = session.run_x(["xprop", "-id", str(window), "WM_STATE"]).decode()
    found = re.search(r"window state: (\w+)", text)
    return found.group(1) if found else None


def test_without_a_tray_hide_minimises_and_the_desktop_brings_the_face_back(binary):
    with harness.Session(binary, window_manager=True) as session:
        session.write_settings("[MainWindow]\nLeft=100\nTop=80\n")
        app = session.start_tunelet()
        window = app.wait_for_window("Tunelet 2.02")
        app.choose_from_menu(window, *FACE, *HIDE)
        harness.wait_until(lambda: wm_state(session, window) == "Iconic", "the face minimised")
        session.xdotool("windowactivate", str(window))
        harness.wait_until(lambda: wm_state(session, window) == "Normal", "the face restored")
        session.wait_for_position(window, (100, 80))
        assert app.running()


def test_a_second_start_brings_the_minimised_face_back_with_its_launchers_token(binary):
    with harness.Session(binary, window_manager=True) as session:
        app = session.start_tunelet()
        window = app.wait_for_window("Tunelet 2.02")
        # A start from a script has no token; one from a launcher has the startup id it gave.
        for token in (None, "e2e-launcher/tunelet/1-host"):
            app.choose_from_menu(window, *FACE, *HIDE)
            harness.wait_until(lambda: wm_state(session, window) == "Iconic", "the face minimised")
            second = session.start_tunelet(env={"DESKTOP_STARTUP_ID": token})
            assert second.wait_exit() == 0, second.stderr()
            harness.wait_until(lambda: wm_state(session, window) == "Normal", "the face restored")
        shown = session.run_x(["xprop", "-id", str(window), "_NET_STARTUP_ID"]).decode()
        assert f'"{token}"' in shown, shown


def test_with_a_tray_hide_withdraws_the_face(binary):
    with harness.Session(binary) as session:
        session.start_tray_host()
        app = session.start_tunelet()
        window = app.wait_for_window("Tunelet 2.02")
        # The icon docks before the tray counts as there.
        harness.wait_until(lambda: len(app.visible_windows()) >= 2, "the icon in the tray")
        app.choose_from_menu(window, *FACE, *HIDE)
        app.wait_for_window_gone(window)
        assert wm_state(session, window) in (None, "Withdrawn"), wm_state(session, window)


def test_a_tray_that_goes_away_leaves_the_hidden_face_minimised(binary):
    with harness.Session(binary, window_manager=True) as session:
        tray = session.start_tray_host()
        app = session.start_tunelet()
        window = app.wait_for_window("Tunelet 2.02")
        harness.wait_until(lambda: len(app.visible_windows()) >= 2, "the icon in the tray")
        app.choose_from_menu(window, *FACE, *HIDE)
        app.wait_for_window_gone(window)
        # A panel that restarts: the tray's client is gone.
        session.xdotool("windowkill", str(tray))
        harness.wait_until(lambda: wm_state(session, window) == "Iconic", "the face minimised")
        assert app.running()


def test_the_windows_name_the_desktop_entry_they_belong_to(binary):
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(DESKTOP_ENTRY, encoding="utf-8")
    wm_class = entry["Desktop Entry"]["StartupWMClass"]
    with harness.Session(binary) as session:
        session.write_settings("[MainWindow]\nShowInfo=1\n")
        app = session.start_tunelet()
        window = app.wait_for_window("Tunelet 2.02")
        harness.wait_until(lambda: len(app.visible_windows()) == 2, "the info window")
        for shown in app.visible_windows():
            text = session.run_x(["xprop", "-id", str(shown), "WM_CLASS"]).decode()
            assert re.findall(r'"([^"]*)"', text) == ["tunelet", wm_class], text


def test_a_place_off_every_screen_is_brought_wholly_onto_the_screen(binary):
    with harness.Session(binary, screen=SCREEN) as session:
        session.write_settings(
            "[MainWindow]\nLeft=5000\nTop=3000\nShowInfo=1\n[PLEditor]\nLeft=-4000\nTop=200\n"
        )
        app = session.start_tunelet()
        window = app.wait_for_window("Tunelet 2.02")
        session.wait_for_position(window, (SCREEN[0] - 150, SCREEN[1] - 151))
        face = session.window_geometry(window)
        picture = session.screenshot()
        white = (255, 255, 255)
        centre = picture.pixel(face["X"] + 75, face["Y"] + 75)
        assert centre != white, "the face is drawn"
        # The info window does not fit below it, so it stands above, whole.
        info = [w for w in app.visible_windows() if w != window][0]
        session.wait_for_position(info, (SCREEN[0] - 150, SCREEN[1] - 151 - 80))

        editor = app.window_from_menu(window, *FACE, *PLAYLIST)
        session.wait_for_position(editor, (0, 200))
        # Attached to the face, a desktop would centre it there and keep it from its drag.
        properties = session.run_x(["xprop", "-id", str(editor), "WM_TRANSIENT_FOR"]).decode()
        assert "window id" not in properties, properties


if __name__ == "__main__":
    harness.main(
        [
            test_without_a_tray_hide_minimises_and_the_desktop_brings_the_face_back,
            test_a_second_start_brings_the_minimised_face_back_with_its_launchers_token,
            test_a_tray_that_goes_away_leaves_the_hidden_face_minimised,
            test_with_a_tray_hide_withdraws_the_face,
            test_the_windows_name_the_desktop_entry_they_belong_to,
            test_a_place_off_every_screen_is_brought_wholly_onto_the_screen,
        ]
    )
