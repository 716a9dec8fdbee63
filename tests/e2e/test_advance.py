"""The end-of-track advance: a one-entry list with auto-repeat on plays its track again from the
frame it ends, nothing quiet between, measured in the WAV file and printed; with auto-repeat off
it plays once."""

import os
import struct

import harness

TICKS_PER_QUARTER = 480
QUARTER_S = 0.5  # the default tempo, 120 quarters a minute
NOTES = (60, 64, 67, 72, 76)
# The track ends with its last note; 2.5 s keeps the end away from the 1 s poll's own beat.
TRACK_S = QUARTER_S * len(NOTES)
WINDOW_MS = 10
SILENCE_FLOOR = 20
RETURN_LIMIT_S = 3.0


def variable_length(number):
    groups = [number & 0x7F]
    number >>= 7
    while number:
        groups.append(0x80 | (number & 0x7F))
        number >>= 7
    return bytes(reversed(groups))


def write_piano_notes(path):
    """A type-0 MIDI file of one piano note per quarter, the end of track on the last note-off."""
    events = variable_length(0) + bytes([0xC0, 0])
    for note in NOTES:
        events += variable_length(0) + bytes([0x90, note, 100])
        events += variable_length(TICKS_PER_QUARTER) + bytes([0x80, note, 64])
    events += variable_length(0) + b"\xff\x2f\x00"
    header = b"MThd" + struct.pack(">IHHH", 6, 0, 1, TICKS_PER_QUARTER)
    with open(path, "wb") as file:
        file.write(header + b"MTrk" + struct.pack(">I", len(events)) + events)


def window_start(index):
    return index * WINDOW_MS / 1000


def first(levels, start, test):
    return next((i for i in range(start, len(levels)) if test(levels[i])), None)


def second_play(levels):
    """Window indices of the first sound and of the second play's first note (the first window
    near the track's end at least twice as loud as the one before); None for what the WAV does
    not hold yet."""
    onset = first(levels, 0, lambda level: level > SILENCE_FLOOR)
    if onset is None:
        return None
    track_end = onset + round(TRACK_S * 1000 / WINDOW_MS)
    again = next((i for i in range(max(track_end - 3, 1), len(levels))
                  if levels[i] > SILENCE_FLOOR and levels[i] > 2 * levels[i - 1]), None)
    if again is None:
        return None
    return onset, track_end, again


def test_a_one_entry_list_plays_again_from_where_it_ends(binary):
    with harness.Session(binary) as session:
        song = os.path.join(session.temp_dir, "notes.mid")
        write_piano_notes(song)
        app = session.start_tunelet(song)
        title = harness.track_title("notes.mid [0]")
        app.wait_for_window(title)

        def probe():
            wave = app.wave()
            if wave is None:
                return None
            levels = wave.rms_windows(WINDOW_MS)
            found = second_play(levels)
            if found is None and wave.seconds > TRACK_S + RETURN_LIMIT_S + 1:
                raise AssertionError(
                    f"no second play within {RETURN_LIMIT_S} s after the track's end"
                )
            return found and (found, levels)

        (onset, track_end, again), levels = harness.wait_until(probe, "the track to play again")
        quiet = sum(1 for level in levels[onset:again] if level <= SILENCE_FLOOR)
        after_end_s = window_start(again) - window_start(onset) - TRACK_S
        print(
            f"Between two plays: {quiet * WINDOW_MS} ms below the silence floor; "
            f"the second play starts {after_end_s * 1000:.0f} ms after the first one's end",
            flush=True,
        )
        assert quiet == 0, f"{quiet} windows below the silence floor at the join"
        assert -0.03 <= after_end_s <= 0.03, after_end_s
        assert app.windows_titled(title), "the title changed at the advance"
        assert app.running()


def test_the_next_entry_follows_from_where_the_track_ends(binary):
    with harness.Session(binary) as session:
        first_song = os.path.join(session.temp_dir, "first.mid")
        second_song = os.path.join(session.temp_dir, "second.mid")
        write_piano_notes(first_song)
        write_piano_notes(second_song)
        app = session.start_tunelet(first_song, second_song)
        app.wait_for_window(harness.track_title("first.mid [0]"))
        app.wait_for_window(harness.track_title("second.mid [1]"), TRACK_S + RETURN_LIMIT_S)

        def levels_past_the_join():
            wave = app.wave()
            found = second_play(wave.rms_windows(WINDOW_MS)) if wave else None
            return found and (found, wave.rms_windows(WINDOW_MS))

        (onset, _, again), levels = harness.wait_until(levels_past_the_join, "the second entry")
        quiet = sum(1 for level in levels[onset:again] if level <= SILENCE_FLOOR)
        assert quiet == 0, f"{quiet} windows below the silence floor at the join"
        assert app.running()


def test_without_auto_repeat_the_track_plays_once(binary):
    with harness.Session(binary) as session:
        session.write_settings("[MainWindow]\nAutoRepeat=0\n")
        song = os.path.join(session.temp_dir, "notes.mid")
        write_piano_notes(song)
        app = session.start_tunelet(song)
        app.wait_for_window(harness.track_title("notes.mid [0]"))

        def levels_past_the_limit():
            wave = app.wave()
            if wave is None or wave.seconds < TRACK_S + RETURN_LIMIT_S + 1:
                return None
            return wave.rms_windows(WINDOW_MS)

        levels = harness.wait_until(levels_past_the_limit, "the time a second play would take")
        assert first(levels, 0, lambda level: level > SILENCE_FLOOR) is not None, "no sound"
        assert second_play(levels) is None, "the track played again with auto-repeat off"
        assert app.running()


if __name__ == "__main__":
    harness.main(
        [
            test_a_one_entry_list_plays_again_from_where_it_ends,
            test_the_next_entry_follows_from_where_the_track_ends,
            test_without_auto_repeat_the_track_plays_once,
        ]
    )
