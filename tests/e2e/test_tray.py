"""The tray icon in a real tray host: it docks, a single click does nothing, a double click hides
and shows the main window, and a right click opens the menu."""

import harness


def inside(inner, outer):
    return (
        outer["X"] <= inner["X"]
        and outer["Y"] <= inner["Y"]
        and inner["X"] + inner["WIDTH"] <= outer["X"] + outer["WIDTH"]
        and inner["Y"] + inner["HEIGHT"] <= outer["Y"] + outer["HEIGHT"]
    )


def docked_icon(session, app, tray, main_window):
    def probe():
        host = session.window_geometry(tray)
        icons = [
            w
            for w in app.visible_windows()
            if w != main_window and inside(session.window_geometry(w), host)
        ]
        return icons[0] if icons else None

    return harness.wait_until(probe, "Tunelet's icon in the tray host")


def centre(session, window):
    geometry = session.window_geometry(window)
    return geometry["WIDTH"] // 2, geometry["HEIGHT"] // 2


def double_click(session, window):
    x, y = centre(session, window)
    session.xdotool("mousemove", "--window", str(window), str(x), str(y))
    session.xdotool("click", "--repeat", "2", "--delay", "100", "1")


def test_tray_icon_hides_and_shows_the_window_and_opens_the_menu(binary):
    with harness.Session(binary) as session:
        tray = session.start_tray_host()
        app = session.start_tunelet()
        window = app.wait_for_window(harness.NAME_AND_VERSION)
        icon = docked_icon(session, app, tray, window)

        # On the embedded tray a single click does nothing.
        session.click(icon, *centre(session, icon))
        harness.holds_for(lambda: window in app.visible_windows(), "the face shown", 1.0)
        # Far enough apart not to make a double click with the next ones.
        harness.time.sleep(1.0)
        double_click(session, icon)
        harness.wait_until(lambda: window not in app.visible_windows(), "the window to hide")
        double_click(session, icon)
        shown = app.wait_for_window(harness.NAME_AND_VERSION)
        geometry = session.window_geometry(shown)
        assert (geometry["X"], geometry["Y"]) == (0, 0), geometry

        session.click(icon, *centre(session, icon), button=3)
        menu = app.wait_for_new_window({shown, icon})
        session.key("Escape")
        harness.wait_until(lambda: menu not in app.visible_windows(), "the menu to close")
        assert app.running()


if __name__ == "__main__":
    harness.main([test_tray_icon_hides_and_shows_the_window_and_opens_the_menu])
