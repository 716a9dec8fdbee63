"""Files that come from outside, on the real binary: a relative name on the command line is
known by its full path, the desktop entry opens several files at once in their order, and the
media controls' OpenUri answers at once and refuses what the track list can't keep."""

import os
import shutil
import subprocess
import time
import urllib.parse

import harness
from test_mpris import OBJECT, PLAYER, SERVICE, Bus

# The entry the build made from its template, as the package installs it; CTest names it.
DESKTOP_ENTRY = os.environ.get("TUNELET_DESKTOP_ENTRY", "")
ANSWER_LIMIT_S = 0.5


def songs(folder, *names):
    os.makedirs(folder, exist_ok=True)
    paths = []
    for name in names:
        path = os.path.join(folder, name)
        shutil.copy(harness.DEMO_SONG, path)
        paths.append(path)
    return paths


def url_of(path):
    return "file://" + urllib.parse.quote(path)


def open_uri(bus, uri):
    return bus.gdbus(
        "--dest", SERVICE, "--object-path", OBJECT, "--method", f"{PLAYER}.OpenUri", uri,
        check=False,
    )


def started_on_a_bus(session, *arguments):
    bus = Bus(session)
    app = session.start_tunelet(*arguments, env={"DBUS_SESSION_BUS_ADDRESS": bus.address})
    harness.wait_until(bus.tunelet_on_the_bus, f"{SERVICE} on the bus")
    return bus, app


def test_a_relative_name_is_known_by_its_full_path(binary):
    with harness.Session(binary) as session:
        (song,) = songs(os.path.join(session.home, "music"), "a.mid")
        # Tunelet starts in the home folder.
        bus, app = started_on_a_bus(session, "music/a.mid")
        app.wait_for_window(harness.track_title("a.mid [0]"))
        bus.wait_for_status("Playing")
        metadata = bus.player_property("Metadata")
        assert f"'xesam:url': <'{url_of(song)}'>" in metadata, metadata
        bus.call("org.mpris.MediaPlayer2.Quit")
        assert app.wait_exit() == 0


def test_open_uri_answers_at_once_and_refuses_a_nul(binary):
    with harness.Session(binary) as session:
        first, second = songs(os.path.join(session.home, "music"), "a.mid", "b.mid")
        bus, app = started_on_a_bus(session, first)
        app.wait_for_window(harness.track_title("a.mid [0]"))

        refused = subprocess.run(
            ["gdbus", "call", "--session", "--dest", SERVICE, "--object-path", OBJECT,
             "--method", f"{PLAYER}.OpenUri", url_of(first)[:-len("a.mid")] + "x%00.mid"],
            env=bus.env, capture_output=True, timeout=harness.COMMAND_TIMEOUT_S,
        )
        assert refused.returncode != 0, refused.stdout
        assert b"NUL" in refused.stderr, refused.stderr

        # The warning box of a missing file waits for the user; the caller does not.
        began = time.monotonic()
        open_uri(bus, url_of(os.path.join(session.home, "music", "gone.mid")))
        took = time.monotonic() - began
        assert took < ANSWER_LIMIT_S, f"OpenUri of a missing file took {took:.2f} s"
        box = app.wait_for_window("Внимание!")
        assert "gone.mid" in app.stderr()
        session.key("Return", window=box)
        app.wait_for_window_gone(box)

        # The refused URI added nothing: the next file goes in right after the first.
        open_uri(bus, url_of(second))
        app.wait_for_window(harness.track_title("b.mid [2]"))
        bus.call("org.mpris.MediaPlayer2.Quit")
        assert app.wait_exit() == 0


def midi_file(path, *metas):
    """A type 0 file of one note, its (type, bytes) meta events first."""
    track = b"".join(b"\x00\xff" + bytes([kind, len(text)]) + text for kind, text in metas)
    track += b"\x00\x90\x3c\x64\x83\x60\x80\x3c\x00\x00\xff\x2f\x00"
    with open(path, "wb") as out:
        out.write(b"MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0")
        out.write(b"MTrk" + len(track).to_bytes(4, "big") + track)
    return path


def test_the_title_and_comment_come_from_the_song(binary):
    with harness.Session(binary) as session:
        folder = os.path.join(session.home, "music")
        os.makedirs(folder)
        latin = midi_file(os.path.join(folder, "latin.mid"),
                          (0x03, "Café Song".encode("latin-1")),
                          (0x02, "© 2026 Ünï".encode("utf-8")))
        plain = midi_file(os.path.join(folder, "plain.mid"), (0x01, b"only a text"))
        bus, app = started_on_a_bus(session, latin)
        bus.wait_for_status("Playing")
        metadata = bus.player_property("Metadata")
        assert "'xesam:title': <'Café Song'>" in metadata, metadata
        assert "'xesam:comment': <['© 2026 Ünï']>" in metadata, metadata

        open_uri(bus, url_of(plain))
        harness.wait_until(lambda: url_of(plain) in bus.player_property("Metadata"), "plain.mid")
        metadata = bus.player_property("Metadata")
        assert "'xesam:title': <'plain.mid'>" in metadata, metadata
        assert "xesam:comment" not in metadata, metadata
        bus.call("org.mpris.MediaPlayer2.Quit")
        assert app.wait_exit() == 0


def installed_entry(session):
    """The desktop entry as the package installs it, its Exec naming the built binary."""
    applications = os.path.join(session.root, "data", "applications")
    os.makedirs(applications)
    with open(DESKTOP_ENTRY, encoding="utf-8") as entry:
        text = entry.read()
    assert "\nExec=tunelet %F\n" in text, "the entry takes several files"
    path = os.path.join(applications, "example.tunelet.Tunelet.desktop")
    with open(path, "w", encoding="utf-8") as entry:
        entry.write(text.replace("Exec=tunelet ", f"Exec={session.binary} "))
    return path


def test_the_desktop_entry_opens_several_files_in_their_order(binary):
    with harness.Session(binary) as session:
        files = songs(os.path.join(session.home, "music"), "02.mid", "01.mid", "03.mid")
        entry = installed_entry(session)
        bus = Bus(session)
        env = dict(
            session.app_environment({"DBUS_SESSION_BUS_ADDRESS": bus.address}),
            XDG_DATA_HOME=os.path.dirname(os.path.dirname(entry)),
        )
        subprocess.run(["gio", "launch", entry, *files], env=env, check=True,
                       timeout=harness.COMMAND_TIMEOUT_S)
        harness.wait_until(bus.tunelet_on_the_bus, f"{SERVICE} on the bus")
        bus.wait_for_status("Playing")
        def playing():
            metadata = bus.player_property("Metadata")
            return next((path for path in files if f"'{url_of(path)}'" in metadata), None)

        order = [harness.wait_until(playing, "a file to play")]
        for _ in files[1:]:
            bus.call(f"{PLAYER}.Next")
            order.append(harness.wait_until(
                lambda: (lambda now: now if now != order[-1] else None)(playing()),
                "the next file to play",
            ))
        assert order == files, order
        bus.call("org.mpris.MediaPlayer2.Quit")
        harness.wait_until(lambda: not bus.tunelet_on_the_bus(), "Tunelet to end")


HUGE_NAME_BYTES = 60 * 1024 * 1024
HUGE_BOX_LIMIT_S = 10.0
# Far under the minutes a box that lays out the whole name takes, with room for a loaded machine.
MPRIS_ANSWER_LIMIT_S = 3.0


def test_a_huge_name_in_a_playlist_makes_a_cheap_box(binary):
    with harness.Session(binary) as session:
        (song,) = songs(os.path.join(session.home, "music"), "a.mid")
        playlist = os.path.join(session.home, "music", "huge.m3u8")
        with open(playlist, "wb") as out:
            out.write(b"/" + b"n" * HUGE_NAME_BYTES + b".mid\r\n" + song.encode() + b"\r\n")
        began = time.monotonic()
        bus, app = started_on_a_bus(session, playlist)

        # The media controls answer while the box comes, and it comes soon, naming the file cut.
        def box_or_answer():
            asked = time.monotonic()
            bus.player_property("PlaybackStatus")
            took = time.monotonic() - asked
            assert took < MPRIS_ANSWER_LIMIT_S, f"the media controls took {took:.1f} s to answer"
            return app.windows_titled("Внимание!")

        box = harness.wait_until(box_or_answer, "the warning of the missing file")[0]
        took = time.monotonic() - began
        assert took < HUGE_BOX_LIMIT_S, f"the box took {took:.1f} s"
        said = app.stderr()
        assert f"…[длина {HUGE_NAME_BYTES + 5}]…" in said, said[:2000]
        assert len(said) < 100_000, "the whole name went into the box"

        session.key("Return", window=box)
        app.wait_for_window_gone(box)
        bus.call(f"{PLAYER}.Next")
        harness.wait_until(lambda: url_of(song) in bus.player_property("Metadata"),
                           "the playlist's other entry")
        bus.call("org.mpris.MediaPlayer2.Quit")
        assert app.wait_exit() == 0


if __name__ == "__main__":
    harness.main([
        test_a_relative_name_is_known_by_its_full_path,
        test_open_uri_answers_at_once_and_refuses_a_nul,
        test_the_title_and_comment_come_from_the_song,
        test_the_desktop_entry_opens_several_files_in_their_order,
        test_a_huge_name_in_a_playlist_makes_a_cheap_box,
    ])
