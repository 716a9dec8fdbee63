"""What may play while something else runs: a track that ends under the playlist editor plays
the next one, but a file a later start hands over waits for the editor to close; and under the
warning of a refused song nothing plays, and the warning says why it was refused."""

import os

import harness
import test_advance

TITLE = harness.track_title("")
SILENCE_FLOOR = 20
# The editor's Cancel button, in its own coordinates.
CANCEL = (175, 299)


def sounds_after(app, seconds):
    """Whether the WAV file holds sound in the last `seconds` it was written."""
    wave = app.wave()
    if wave is None:
        return False
    levels = wave.rms_windows(from_s=max(wave.seconds - seconds, 0.0))
    return any(level > SILENCE_FLOOR for level in levels)


def test_a_file_handed_over_under_the_editor_waits_for_it(binary):
    with harness.Session(binary) as session:
        short = os.path.join(session.home, "short.mid")
        test_advance.write_piano_notes(short)
        app = session.start_tunelet(short)
        face = app.wait_for_window(TITLE + "short.mid [0]")
        editor = app.window_from_menu(face, 75, 75, "Down", "Down")
        # The one-entry list repeats: its end, under the editor, loads and plays it again.
        first_wave = harness.wait_until(app.wave, "the WAV file").seconds
        harness.wait_until(
            lambda: app.wave().seconds > first_wave + test_advance.TRACK_S + 2.0,
            "the track to end and start again under the editor",
        )

        later = session.start_tunelet("short.mid")
        assert later.wait_exit() == 0, later.stderr()
        harness.holds_for(
            lambda: app.windows_titled(TITLE + "short.mid [0]"),
            "the handed-over file to wait for the editor",
            1.5,
        )

        session.click(editor, *CANCEL)
        app.wait_for_window(TITLE + "short.mid [1]")


def test_nothing_plays_under_the_warning_of_a_refused_song(binary):
    with harness.Session(binary) as session:
        fifo = os.path.join(session.home, "fifo.mid")
        os.mkfifo(fifo)
        app = session.start_tunelet(harness.DEMO_SONG)
        app.wait_for_window(TITLE + "tunelet-demo.mid [0]")
        harness.wait_until(lambda: sounds_after(app, 0.5), "the demo to sound")

        later = session.start_tunelet("fifo.mid")
        assert later.wait_exit() == 0, later.stderr()
        warning = app.wait_for_window("Внимание!")
        assert f"Файл не был загружен: {fifo}" in app.stderr(), app.stderr()
        assert "(не обычный файл)" in app.stderr(), "the warning says why, in its language"
        # The load stopped the demo; the end-of-track step, every second, finds nothing playing
        # under the box and plays nothing.
        harness.wait_until(lambda: not sounds_after(app, 0.5), "the demo to stop", 3.0)
        harness.holds_for(
            lambda: not sounds_after(app, 0.5),
            "silence under the warning",
            3.0,
        )

        session.key("Return", window=warning)
        app.wait_for_window(TITLE + "fifo.mid [1]")
        harness.holds_for(lambda: not sounds_after(app, 0.5), "silence with the refused song", 1.5)
        assert app.stderr().count("Внимание!") == 1, f"a second warning: {app.stderr()!r}"


if __name__ == "__main__":
    harness.main(
        [
            test_a_file_handed_over_under_the_editor_waits_for_it,
            test_nothing_plays_under_the_warning_of_a_refused_song,
        ]
    )
