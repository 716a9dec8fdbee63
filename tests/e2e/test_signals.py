"""SIGTERM, SIGINT and SIGHUP end Tunelet as the menu's Exit does, settings written, with every
audio driver; SDL's own handlers would swallow them. Under the box of a failed save, a signal or
the media controls' Quit ends it without writing."""

import os
import signal

import harness
import test_mpris

SDL_DUMMY = {"TUNELET_AUDIO_DRIVER": "sdl2", "SDL_AUDIODRIVER": "dummy"}


def ends_cleanly_on(binary, signum, env):
    with harness.Session(binary) as session:
        session.write_settings("[MainWindow]\nLeft=0x20\nTop=120\n")
        app = session.start_tunelet(harness.DEMO_SONG, env=env)
        app.wait_for_window(harness.track_title("tunelet-demo.mid [0]"))
        app.process.send_signal(signum)
        assert app.wait_exit() == 0, app.stderr()
        settings = session.read_settings()
        assert settings.has_section("PLEditor"), settings.sections()
        main = settings["MainWindow"]
        # Written from the window: the hexadecimal Left comes back in decimal.
        assert (main.get("Left"), main.get("Top")) == ("32", "120"), dict(main)


def test_sigterm_with_sdl2(binary):
    ends_cleanly_on(binary, signal.SIGTERM, SDL_DUMMY)


def test_sigint_with_sdl2(binary):
    ends_cleanly_on(binary, signal.SIGINT, SDL_DUMMY)


def test_sigterm_with_the_file_driver(binary):
    ends_cleanly_on(binary, signal.SIGTERM, None)


def test_sighup_with_the_file_driver(binary):
    ends_cleanly_on(binary, signal.SIGHUP, None)


def test_a_signal_or_quit_under_the_failed_save_box_ends_without_writing(binary):
    def by_signal(signum):
        return lambda app, bus: app.process.send_signal(signum)

    def by_quit(app, bus):
        bus.call("org.mpris.MediaPlayer2.Quit")

    for name, second_request in [
        ("SIGTERM", by_signal(signal.SIGTERM)),
        ("SIGINT", by_signal(signal.SIGINT)),
        ("SIGHUP", by_signal(signal.SIGHUP)),
        ("Quit", by_quit),
    ]:
        with harness.Session(binary) as session:
            # A folder where the file should be: no write can succeed, not even as root.
            os.mkdir(session.settings_path)
            bus = test_mpris.Bus(session)
            app = session.start_tunelet(env={"DBUS_SESSION_BUS_ADDRESS": bus.address})
            app.wait_for_window(harness.NAME_AND_VERSION)
            harness.wait_until(bus.tunelet_on_the_bus, "Tunelet on the bus")
            app.process.send_signal(signal.SIGTERM)
            harness.wait_until(lambda: "tunelet.ini" in app.stderr(), "the failed save's box")
            assert app.running(), f"{name}: the first close ended Tunelet: {app.stderr()}"

            second_request(app, bus)
            assert app.wait_exit() == 0, f"{name}: {app.stderr()}"
            assert os.listdir(session.settings_path) == [], f"{name}: something was written"


if __name__ == "__main__":
    harness.main([
        test_sigterm_with_sdl2,
        test_sigint_with_sdl2,
        test_sigterm_with_the_file_driver,
        test_sighup_with_the_file_driver,
        test_a_signal_or_quit_under_the_failed_save_box_ends_without_writing,
    ])
