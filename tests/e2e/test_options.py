"""The command line's own options: answered without a display, and '--' before a file name."""

import os
import shutil
import subprocess
import tempfile

import harness

VERSION = harness.NAME_AND_VERSION + "\n"
SILENCE_FLOOR = 20


def run_without_display(binary, *arguments, extra=None):
    """Runs the binary to its end with no display, no platform chosen and a folder of its own."""
    with tempfile.TemporaryDirectory(prefix="tunelet-options-") as folder:
        env = {
            key: value
            for key, value in os.environ.items()
            if not key.startswith(("DISPLAY", "WAYLAND_", "QT_", "XDG_", "DBUS_", "TUNELET_"))
        }
        env.update(HOME=folder, XDG_CONFIG_HOME=folder, XDG_RUNTIME_DIR=folder, TMPDIR=folder)
        env.update(extra or {})
        result = subprocess.run(
            [os.path.abspath(binary), *arguments], env=env, cwd=folder, capture_output=True,
            stdin=subprocess.DEVNULL, timeout=harness.COMMAND_TIMEOUT_S,
        )
        assert not os.path.exists(os.path.join(folder, "tunelet.ini")), "settings were written"
        return result


def test_help_and_version_answer_without_a_display(binary):
    for arguments in (["--help"], ["-h"], ["song.mid", "--help"], ["--version", "--help"]):
        result = run_without_display(binary, *arguments)
        out = result.stdout.decode()
        assert result.returncode == 0, f"{arguments}: status {result.returncode}"
        assert out.startswith("Usage: tunelet [OPTION]... [--] [FILE]...\n"), f"{arguments}: {out!r}"
        assert "--version" in out and result.stderr == b"", f"{arguments}: {result.stderr!r}"
    for arguments in (["--version"], ["-platform", "xcb", "--version"]):
        result = run_without_display(binary, *arguments)
        assert result.returncode == 0, f"{arguments}: status {result.returncode}"
        assert result.stdout.decode() == VERSION, f"{arguments}: {result.stdout!r}"
        assert result.stderr == b"", f"{arguments}: {result.stderr!r}"


def test_an_unknown_option_is_named_and_ends_with_status_2(binary):
    for arguments in (["--loud", "song.mid"], ["--bogus"], ["-platform", "xcb", "--loud"]):
        result = run_without_display(binary, *arguments)
        err = result.stderr.decode()
        assert result.returncode == 2, f"{arguments}: status {result.returncode}: {err!r}"
        option = [word for word in arguments if word.startswith("--")][0]
        assert f"tunelet: unknown option '{option}'\n" in err, err
        assert f"tunelet -- {option}" in err, err
        assert result.stdout == b"", result.stdout


def test_without_any_display_it_says_so_and_ends_with_status_1(binary):
    for arguments, extra, reason in [
        ([], None, "no window platform can start: no X display is set (DISPLAY); no Wayland"),
        (["song.mid"], {"DISPLAY": ":64999"}, "the X display :64999 does not answer"),
        (["-platform", "xcb"], None, "the window platform 'xcb' can't start"),
    ]:
        result = run_without_display(binary, *arguments, extra=extra)
        err = result.stderr.decode()
        assert result.returncode == 1, f"{arguments}: status {result.returncode}: {err!r}"
        assert err.startswith("tunelet: ") and reason in err, f"{arguments}: {err!r}"


def test_a_file_named_like_an_option_plays_after_the_end_of_options(binary):
    with harness.Session(binary) as session:
        shutil.copyfile(harness.DEMO_SONG, os.path.join(session.home, "--help"))
        app = session.start_tunelet("--", "--help")
        app.wait_for_window(harness.track_title("--help [0]"))

        def sounding():
            wave = app.wave()
            return wave is not None and any(level > SILENCE_FLOOR for level in wave.rms_windows())

        harness.wait_until(sounding, "the file named --help to sound")
        assert "Файл не найден" not in app.stderr(), app.stderr()


if __name__ == "__main__":
    harness.main([
        test_help_and_version_answer_without_a_display,
        test_an_unknown_option_is_named_and_ends_with_status_2,
        test_without_any_display_it_says_so_and_ends_with_status_1,
        test_a_file_named_like_an_option_plays_after_the_end_of_options,
    ])
