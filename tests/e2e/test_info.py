"""The info window: it follows the playback state and the elapsed time, drags on its own, and
shows itself below the main window wherever that has gone."""

import harness

PLAY, STOP, PAUSE = (75, 37), (113, 75), (75, 113)
RING = (75, 8)
FACE = (75, 40)
INFORMATION = ("Down",) * 3
INFO_BELOW = 160
# The status line and the elapsed time in the info window's own pixels: left, top, width, height.
STATUS_LINE = (11, 33, 128, 12)
ELAPSED_TIME = (11, 45, 128, 24)
PAUSED_WATCH_S = 1.5


class InfoDisplay:
    """Reads the info window's status line and elapsed time off the screen."""

    def __init__(self, session, window):
        self.session = session
        self.window = window

    def read(self, area):
        left, top = self.session.window_position(self.window)
        x, y, width, height = area
        return self.session.screenshot().area(left + x, top + y, width, height)

    def wait_for(self, area, test, what):
        """Waits for a reading of the area that passes test and returns it."""

        def probe():
            seen = self.read(area)
            return seen if test(seen) else None

        return harness.wait_until(probe, what)


def the_info_window(app, main_window):
    others = harness.wait_until(
        lambda: [w for w in app.visible_windows() if w != main_window], "the info window"
    )
    assert len(others) == 1, f"more windows than the info window: {others}"
    return others[0]


def assert_below(session, info, main_window):
    left, top = session.window_position(main_window)
    session.wait_for_position(info, (left, top + INFO_BELOW))


def time_reading_with_nothing_loaded(session):
    app = session.start_tunelet()
    window = app.wait_for_window(harness.NAME_AND_VERSION)
    info = the_info_window(app, window)
    assert_below(session, info, window)
    reading = InfoDisplay(session, info).read(ELAPSED_TIME)
    session.key("alt+F4", window=window)
    assert app.wait_exit() == 0
    return reading


def test_the_status_and_the_time_follow_play_pause_and_stop(binary):
    with harness.Session(binary) as session:
        session.write_settings("[MainWindow]\nShowInfo=1\n")
        zero_time = time_reading_with_nothing_loaded(session)
        app = session.start_tunelet(harness.DEMO_SONG)
        window = app.wait_for_window(harness.track_title("tunelet-demo.mid [0]"))
        display = InfoDisplay(session, the_info_window(app, window))

        display.wait_for(ELAPSED_TIME, lambda seen: seen != zero_time, "the time to count")
        playing = display.read(STATUS_LINE)

        session.click(window, *PAUSE)
        paused = display.wait_for(STATUS_LINE, lambda seen: seen != playing, "a paused status")
        held = display.read(ELAPSED_TIME)
        harness.holds_for(
            lambda: display.read(ELAPSED_TIME) == held, "the time standing still", PAUSED_WATCH_S
        )

        session.click(window, *PLAY)

        def counting_on(seen):
            assert seen != zero_time, "the time started over at Play after Pause"
            return seen != held

        display.wait_for(ELAPSED_TIME, counting_on, "the time to count on")
        assert display.read(STATUS_LINE) == playing, "the status after Play differs from before"

        session.click(window, *STOP)
        display.wait_for(ELAPSED_TIME, lambda seen: seen == zero_time, "the time to read zero")
        assert display.read(STATUS_LINE) == paused, "stopped and paused read differently"
        assert app.running()


def test_the_info_window_drags_alone_and_shows_below_the_main_window(binary):
    with harness.Session(binary) as session:
        app = session.start_tunelet()
        window = app.wait_for_window(harness.NAME_AND_VERSION)
        app.choose_from_menu(window, *FACE, *INFORMATION)
        info = the_info_window(app, window)
        assert_below(session, info, window)

        session.drag(info, 75, 50, 200, 30)
        session.wait_for_position(info, (200, INFO_BELOW + 30))
        assert session.window_position(window) == (0, 0), "the main window moved with it"
        session.drag(window, *RING, 300, 100)
        session.wait_for_position(window, (300, 100))
        assert session.window_position(info) == (200, INFO_BELOW + 30), "it followed the main one"

        app.choose_from_menu(window, *FACE, *INFORMATION)
        app.wait_for_window_gone(info)
        app.choose_from_menu(window, *FACE, *INFORMATION)
        assert_below(session, the_info_window(app, window), window)


def test_the_info_window_is_a_normal_window_out_of_the_task_bar_whole_above_a_low_face(binary):
    with harness.Session(binary) as session:
        # Near the screen's foot, 160 px below would leave the screen.
        session.write_settings("[MainWindow]\nShowInfo=1\nLeft=100\nTop=600\n")
        app = session.start_tunelet()
        window = app.wait_for_window(harness.NAME_AND_VERSION)
        info = the_info_window(app, window)
        # Pulled up to the foot it would cover the face's lower part: it shows above the face.
        session.wait_for_position(info, (100, 600 - 80))
        properties = session.run_x(
            ["xprop", "-id", str(info), "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE"]
        ).decode()
        # A utility window is hidden by some desktops while another program is active.
        assert "_NET_WM_WINDOW_TYPE_UTILITY" not in properties, properties
        assert "_NET_WM_WINDOW_TYPE_NORMAL" in properties, properties
        assert "_NET_WM_STATE_SKIP_TASKBAR" in properties, properties

        # Hidden and shown again, it asks once more: the window manager dropped its states.
        app.choose_from_menu(window, *FACE, *INFORMATION)
        app.wait_for_window_gone(info)
        app.choose_from_menu(window, *FACE, *INFORMATION)
        info = the_info_window(app, window)
        properties = session.run_x(["xprop", "-id", str(info), "_NET_WM_STATE"]).decode()
        assert "_NET_WM_STATE_SKIP_TASKBAR" in properties, properties


if __name__ == "__main__":
    harness.main(
        [
            test_the_status_and_the_time_follow_play_pause_and_stop,
            test_the_info_window_drags_alone_and_shows_below_the_main_window,
            test_the_info_window_is_a_normal_window_out_of_the_task_bar_whole_above_a_low_face,
        ]
    )
