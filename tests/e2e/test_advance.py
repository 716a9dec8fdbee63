"""The end-of-track advance: a one-entry list with auto-repeat on plays its track again, its
first note's onset soon after the track's end (the list follows on seamlessly, so the last
note's release may still sound under it), measured in the WAV file and printed; with auto-repeat
off it plays once."""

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
# A note's onset: a window this many times louder than the quietest of the few before it (an
# attack may rise over more than one window), which the decay of a released note never is.
ATTACK_RATIO = 4
ATTACK_LOOKBACK = 3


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


def is_attack(levels, index):
    before = levels[max(0, index - ATTACK_LOOKBACK) : index]
    return levels[index] > SILENCE_FLOOR and levels[index] > ATTACK_RATIO * max(min(before), 1.0)


def second_play(levels):
    """Window indices of the first sound and of the second play's first onset; None for what
    the WAV does not hold yet."""
    onset = first(levels, 0, lambda level: level > SILENCE_FLOOR)
    if onset is None:
        return None
    track_end = onset + round(TRACK_S * 1000 / WINDOW_MS)
    again = next((i for i in range(track_end, len(levels)) if is_attack(levels, i)), None)
    if again is None:
        return None
    return onset, again


def test_a_one_entry_list_plays_again_soon_after_its_end(binary):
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
            found = second_play(wave.rms_windows(WINDOW_MS))
            if found is None and wave.seconds > TRACK_S + RETURN_LIMIT_S + 1:
                raise AssertionError(
                    f"no second play within {RETURN_LIMIT_S} s after the track's end"
                )
            return found

        onset, again = harness.wait_until(probe, "the track to play again")
        after_end_s = window_start(again) - window_start(onset) - TRACK_S
        print(
            f"The second play starts {after_end_s * 1000:.0f} ms after the first one's end",
            flush=True,
        )
        assert 0 <= after_end_s <= RETURN_LIMIT_S, after_end_s
        assert app.windows_titled(title), "the title changed at the advance"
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
            test_a_one_entry_list_plays_again_soon_after_its_end,
            test_without_auto_repeat_the_track_plays_once,
        ]
    )
