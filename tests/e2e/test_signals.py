"""SIGTERM and SIGINT end Tunelet as the menu's Exit does, settings written, with every audio
driver; SDL's own handlers would swallow them."""

import signal

import harness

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


if __name__ == "__main__":
    harness.main([test_sigterm_with_sdl2, test_sigint_with_sdl2, test_sigterm_with_the_file_driver])
