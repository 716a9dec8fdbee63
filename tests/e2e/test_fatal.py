"""An engine that can't be made: one fatal box, then the program ends without its settings."""

import os

import harness

FATAL_CAPTION = "Серьезная ошибка!"
# Each case: the box's text, and what its detail (logged in brackets after it) must name.
CASES = [
    ("a missing SoundFont", {"TUNELET_SOUNDFONT": "/nonexistent/missing.sf2"},
     "Не могу создать объект DirectMusicPerformance", "/nonexistent/missing.sf2"),
    ("an unknown audio driver", {"TUNELET_AUDIO_DRIVER": "nosuchdriver"},
     "Не могу создать объект DirectMusicPort", "nosuchdriver"),
]


SETTINGS = "[MainWindow]\nShowInfo=1\n"


def run_case(binary, what, environment, text, cause):
    with harness.Session(binary) as session:
        # The info window would be shown too: neither it nor the face is seen behind the box.
        session.write_settings(SETTINGS)
        app = session.start_tunelet(harness.DEMO_SONG, env=environment)
        box = app.wait_for_window(FATAL_CAPTION)
        shown = [session.window_name(window) for window in app.visible_windows()]
        assert shown == [FATAL_CAPTION], f"{what}: the box comes over {shown}"
        logged = f"{FATAL_CAPTION}: {text} ("
        assert logged in app.stderr(), f"{what}: {app.stderr()!r}"
        detail = app.stderr().split(logged, 1)[1].split(")\n", 1)[0]
        assert cause in detail, f"{what}: the detail {detail!r} does not name {cause}"
        session.key("Return", window=box)
        status = app.wait_exit()
        assert status == 1, f"{what}: exit status {status}"
        assert app.stderr().count(FATAL_CAPTION) == 1, f"{what}: {app.stderr()!r}"
        with open(session.settings_path, encoding="utf-8") as file:
            assert file.read() == SETTINGS, f"{what}: settings were written"
        written = os.listdir(session.config_dir)
        assert written == ["tunelet.ini"], f"{what}: the configuration folder holds {written}"


def test_fatal_engine_failures_show_one_box_and_end(binary):
    for what, environment, text, cause in CASES:
        run_case(binary, what, environment, text, cause)


if __name__ == "__main__":
    harness.main([test_fatal_engine_failures_show_one_box_and_end])
