"""Start-up of the real binary: the window's place, size, shape and title, and the sound."""

import os

import harness

WHITE_ROOT = (255, 255, 255)
FACE_SIZE = 150
CLIENT_SIZE = (150, 151)
# RMS in 16-bit units: digital silence is 0; the demo's quietest 50 ms stays far above this.
SILENCE_FLOOR = 20
MEAN_LEVEL_FLOOR = 150
HEARD_SECONDS = 2.0


def sound_onset(levels):
    return next((i for i, level in enumerate(levels) if level > SILENCE_FLOOR), None)


def assert_sound_throughout(app):
    """Waits for HEARD_SECONDS of sound after the music starts; no window of it is silent."""
    window_s = 0.05
    needed = int(HEARD_SECONDS / window_s)

    def heard():
        wave = app.wave()
        if wave is None:
            return None
        levels = wave.rms_windows()
        onset = sound_onset(levels)
        if onset is None or len(levels) < onset + needed:
            return None
        return levels[onset : onset + needed]

    levels = harness.wait_until(heard, f"{HEARD_SECONDS} s of sound in the WAV file")
    quiet = [i for i, level in enumerate(levels) if level <= SILENCE_FLOOR]
    assert not quiet, f"silent 50 ms windows after the music began: {quiet}"
    mean = sum(levels) / len(levels)
    assert mean > MEAN_LEVEL_FLOOR, f"mean RMS {mean:.0f} is too low"


def assert_wave_grows(app):
    first = harness.wait_until(app.wave, "the WAV file").seconds
    harness.wait_until(
        lambda: app.wave().seconds >= first + 0.5, "the WAV file to grow by half a second"
    )


def assert_face_shape(session, geometry):
    """The elliptic region: the corners show the root through, the middle shows the face."""
    shot = session.screenshot()
    left, top = geometry["X"], geometry["Y"]
    outside = [(0, 0), (FACE_SIZE - 1, 0), (0, FACE_SIZE - 1), (FACE_SIZE - 1, FACE_SIZE - 1)]
    outside += [(FACE_SIZE // 2, CLIENT_SIZE[1] - 1)]
    for x, y in outside:
        assert shot.pixel(left + x, top + y) == WHITE_ROOT, f"({x}, {y}) is not masked out"
    centre = shot.colours(left + 45, top + 45, 60, 60)
    assert WHITE_ROOT not in centre and len(centre) > 16, "the face is not drawn"


def test_first_start_with_a_file_plays_it_in_the_top_left_corner(binary):
    with harness.Session(binary) as session:
        app = session.start_tunelet(harness.DEMO_SONG)
        window = app.wait_for_window(harness.track_title("tunelet-demo.mid [0]"))
        geometry = session.window_geometry(window)
        assert (geometry["X"], geometry["Y"]) == (0, 0), geometry
        assert (geometry["WIDTH"], geometry["HEIGHT"]) == CLIENT_SIZE, geometry
        assert session.motif_decorations(window) == 0, "the window asks for a frame"
        assert_face_shape(session, geometry)
        assert_wave_grows(app)
        assert_sound_throughout(app)
        assert app.running()
        assert not os.path.exists(session.settings_path), "settings written before closing"


def test_stored_position_places_the_window(binary):
    with harness.Session(binary) as session:
        session.write_settings("[MainWindow]\nLeft=200\nTop=120\n")
        app = session.start_tunelet()
        window = app.wait_for_window(harness.NAME_AND_VERSION)
        geometry = session.window_geometry(window)
        assert (geometry["X"], geometry["Y"]) == (200, 120), geometry
        assert (geometry["WIDTH"], geometry["HEIGHT"]) == CLIENT_SIZE, geometry


if __name__ == "__main__":
    harness.main(
        [
            test_first_start_with_a_file_plays_it_in_the_top_left_corner,
            test_stored_position_places_the_window,
        ]
    )
