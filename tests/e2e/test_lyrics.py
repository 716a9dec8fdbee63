"""A song's words on the desktop: the media controls read a Russian soft-karaoke file's title and
words from the real binary, decoded from Windows-1251, without the file's @ headers."""

import os

import harness
from test_mpris import Bus, playerctl

RUSSIAN_KARAOKE = os.path.join(harness.REPO_ROOT, "tests", "fixtures", "lyrics", "russian-1251.kar")
WORDS = "\n".join([
    "В лесу родилась ёлочка,",
    "В лесу она росла.",
    "",
    "Зимой и летом стройная,",
    "Зелёная была.",
])


def test_the_media_controls_read_the_karaoke_title_performer_and_words(binary):
    with harness.Session(binary) as session:
        bus = Bus(session)
        app = session.start_tunelet(
            RUSSIAN_KARAOKE, env={"DBUS_SESSION_BUS_ADDRESS": bus.address}
        )
        app.wait_for_window(harness.track_title("russian-1251.kar [0]"))
        harness.wait_until(bus.tunelet_on_the_bus, "Tunelet on the bus")
        bus.wait_for_status("Playing")

        assert playerctl(bus, "metadata", "xesam:title") == "В лесу родилась ёлочка"
        assert playerctl(bus, "metadata", "xesam:artist") == "Раиса Кудашева"
        words = playerctl(bus, "metadata", "xesam:asText")
        assert words == WORDS, repr(words)
        assert "@" not in words

        bus.call("org.mpris.MediaPlayer2.Quit")
        assert app.wait_exit() == 0


if __name__ == "__main__":
    harness.main([
        test_the_media_controls_read_the_karaoke_title_performer_and_words,
    ])
