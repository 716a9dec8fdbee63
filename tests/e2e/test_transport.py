"""Pause, Play and Stop on the face while a track plays: the sound stops and comes back, and the
gauges rise with the track and go dark at Stop."""

import harness

PLAY, STOP, PAUSE = (75, 37), (113, 75), (75, 113)
TITLE = harness.track_title("tunelet-demo.mid [0]")

# The lit LED segments, less the two button rectangles that lie over the gauge columns (Open and
# Stop change their looks with the transport, the gauges don't).
BUTTONS_OVER_GAUGES = [(25, 60, 50, 85), (100, 60, 128, 88)]


def under_a_button(x, y):
    return any(
        left <= x < right and top <= y < bottom
        for left, top, right, bottom in BUTTONS_OVER_GAUGES
    )


GAUGE_POINTS = [
    (x, y)
    for columns in (range(12, 31), range(120, 139))
    for x in columns
    for y in range(33, 117)
    if not under_a_button(x, y)
]

SILENCE_LIMIT_S = 0.3
OBSERVED_S = 1.0


def gauge_points_on_screen(window_position):
    left, top = window_position
    return [(left + x, top + y) for x, y in GAUGE_POINTS]


def dark_face_reference(session):
    """A screenshot of the face with nothing loaded, so with both gauges dark, at (0, 0)."""
    app = session.start_tunelet()
    window = app.wait_for_window(harness.NAME_AND_VERSION)
    shot = session.screenshot()
    session.key("alt+F4", window=window)
    assert app.wait_exit() == 0
    return shot


def click_marking_the_wave(session, app, window, point):
    """Clicks a face point and answers how far the WAV had run when the button went down."""
    session.point_at(window, *point)
    mark = app.wave().seconds
    session.xdotool("click", "1")
    return mark


def wave_after(app, mark, seconds):
    def probe():
        wave = app.wave()
        return wave if wave.seconds >= mark + seconds else None

    return harness.wait_until(probe, f"the WAV file to run {seconds} s past {mark:.2f} s")


def silence_onset(wave, mark):
    """Seconds from mark to the start of the digital silence that lasts to the end of the wave."""
    window_ms = 10
    peaks = wave.peak_windows(window_ms, from_s=mark)
    sounding = [i for i, peak in enumerate(peaks) if peak > 0]
    return (sounding[-1] + 1 if sounding else 0) * window_ms / 1000


def longest_silence(wave, mark):
    """Seconds of the longest digital silence from mark to the end of the wave."""
    window_ms = 10
    longest = run = 0
    for peak in wave.peak_windows(window_ms, from_s=mark):
        run = run + 1 if peak == 0 else 0
        longest = max(longest, run)
    return longest * window_ms / 1000


def sound_onset(wave, mark):
    """Seconds from mark to the first sample that is not silent, or None."""
    window_ms = 10
    peaks = wave.peak_windows(window_ms, from_s=mark)
    return next((i * window_ms / 1000 for i, peak in enumerate(peaks) if peak > 0), None)


def lit_gauge_pixels(session, dark, points):
    return len(session.screenshot().differing(dark, points))


def test_pause_play_and_stop_on_the_face(binary):
    with harness.Session(binary) as session:
        dark = dark_face_reference(session)
        app = session.start_tunelet(harness.DEMO_SONG)
        window = app.wait_for_window(TITLE)
        points = gauge_points_on_screen(session.window_position(window))
        harness.wait_until(
            lambda: (wave := app.wave()) and sound_onset(wave, 0) is not None,
            "sound in the WAV file",
        )

        lit_playing = harness.wait_until(
            lambda: lit_gauge_pixels(session, dark, points), "the gauges to light up"
        )

        # Pressed on Pause and released over Stop: neither runs.
        session.press(window, *PAUSE)
        session.move_pointer_by(STOP[0] - PAUSE[0], STOP[1] - PAUSE[1])
        mark = app.wave().seconds
        session.release()
        wave = wave_after(app, mark, OBSERVED_S)
        assert longest_silence(wave, mark) < 0.1, (
            "the music stopped after a press on Pause and a release over Stop"
        )

        mark = click_marking_the_wave(session, app, window, PAUSE)
        wave = wave_after(app, mark, OBSERVED_S)
        assert sound_onset(wave, mark - 0.2) == 0, "no sound right before Pause"
        to_silence = silence_onset(wave, mark)
        print(f"Pause to digital silence: {to_silence * 1000:.0f} ms of the WAV", flush=True)
        assert to_silence <= SILENCE_LIMIT_S, f"still sounding {to_silence:.2f} s after Pause"
        lit_paused = lit_gauge_pixels(session, dark, points)
        assert lit_paused >= lit_playing, "the gauges fell at Pause"

        mark = click_marking_the_wave(session, app, window, PLAY)
        wave = wave_after(app, mark, OBSERVED_S)
        back = sound_onset(wave, mark)
        assert back is not None, "no sound within a second after Play"
        print(f"Play to sound: {back * 1000:.0f} ms of the WAV", flush=True)

        def risen():
            lit = lit_gauge_pixels(session, dark, points)
            assert lit >= lit_paused, "the gauges fell after Play: it did not resume"
            return lit > lit_paused

        harness.wait_until(risen, "the gauges to rise further")

        mark = click_marking_the_wave(session, app, window, STOP)
        harness.wait_until(
            lambda: lit_gauge_pixels(session, dark, points) == 0, "the gauges to go dark"
        )
        wave = wave_after(app, mark, OBSERVED_S)
        assert silence_onset(wave, mark) <= SILENCE_LIMIT_S, "sounding after Stop"
        assert app.running()


if __name__ == "__main__":
    harness.main([test_pause_play_and_stop_on_the_face])
