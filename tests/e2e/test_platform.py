"""The window platform: XWayland's display first, the native Wayland platform where there is
none, an empty QT_QPA_PLATFORM the same as none; Qt never aborts the start."""

import signal

import harness

FIRST_TITLE = harness.NAME_AND_VERSION
SILENCE_FLOOR = 20
WAYLAND_SESSION = {"XDG_SESSION_TYPE": "wayland", "QT_QPA_PLATFORM": ""}


def sounding(app):
    wave = app.wave()
    return wave is not None and any(level > SILENCE_FLOOR for level in wave.rms_windows())


def test_an_empty_platform_variable_in_a_wayland_session_starts_on_xwayland(binary):
    with harness.Session(binary) as session:
        socket_name = session.start_wayland_compositor()
        app = session.start_tunelet(env=dict(WAYLAND_SESSION, WAYLAND_DISPLAY=socket_name))
        app.wait_for_window(FIRST_TITLE)


def test_a_wayland_session_without_an_x_display_starts_on_wayland(binary):
    with harness.Session(binary) as session:
        socket_name = session.start_wayland_compositor()
        env = dict(WAYLAND_DISPLAY=socket_name, XDG_SESSION_TYPE="wayland", QT_QPA_PLATFORM=None)
        env.update(DISPLAY=None, XAUTHORITY=None)
        app = session.start_tunelet(harness.DEMO_SONG, env=env)
        harness.wait_until(lambda: not app.running() or sounding(app), "the demo to sound")
        assert app.running(), f"ended with {app.process.returncode}: {app.stderr()}"
        app.process.send_signal(signal.SIGTERM)
        assert app.wait_exit() == 0, app.stderr()


if __name__ == "__main__":
    harness.main([
        test_an_empty_platform_variable_in_a_wayland_session_starts_on_xwayland,
        test_a_wayland_session_without_an_x_display_starts_on_wayland,
    ])
