"""An engine that can't be made: one fatal box, then the program ends without its settings."""

import os

import harness

FATAL_CAPTION = "Серьезная ошибка!"
CASES = [
    ("a missing SoundFont", {"TUNELET_SOUNDFONT": "/nonexistent/missing.sf2"},
     "Не могу создать объект DirectMusicPerformance"),
    ("an unknown audio driver", {"TUNELET_AUDIO_DRIVER": "nosuchdriver"},
     "Не могу создать объект DirectMusicPort"),
]


def run_case(binary, what, environment, text):
    with harness.Session(binary) as session:
        app = session.start_tunelet(harness.DEMO_SONG, env=environment)
        box = app.wait_for_window(FATAL_CAPTION)
        assert len(app.windows_titled(FATAL_CAPTION)) == 1, f"{what}: more than one box"
        assert f"{FATAL_CAPTION}: {text}\n" in app.stderr(), f"{what}: {app.stderr()!r}"
        session.key("Return", window=box)
        status = app.wait_exit()
        assert status != 0, f"{what}: exit status {status}"
        assert app.stderr().count(FATAL_CAPTION) == 1, f"{what}: {app.stderr()!r}"
        assert not os.path.exists(session.settings_path), f"{what}: settings were written"
        written = os.listdir(session.config_dir)
        assert written == [], f"{what}: the configuration folder holds {written}"


def test_fatal_engine_failures_show_one_box_and_end(binary):
    for what, environment, text in CASES:
        run_case(binary, what, environment, text)


if __name__ == "__main__":
    harness.main([test_fatal_engine_failures_show_one_box_and_end])
