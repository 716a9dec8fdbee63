"""Floods the player's media controls on the session bus with random Pause, Play, PlayPause,
Seek and SetPosition calls, reading Position after each, and prints one line of JSON: the calls
made, the readings, every backward step of Position that no seek explains and every negative
reading. Seeks and positions stay in the first half of the track, so it never ends. Runs under
Debian's python3 with python3-dbus.
usage: mpris_flood.py CALLS SEED"""

import json
import random
import sys

import dbus

SERVICE = "org.mpris.MediaPlayer2.tunelet"
OBJECT = "/org/mpris/MediaPlayer2"
PLAYER = "org.mpris.MediaPlayer2.Player"
PROPERTIES = "org.freedesktop.DBus.Properties"


def main():
    calls, seed = int(sys.argv[1]), int(sys.argv[2])
    bus = dbus.SessionBus()
    remote = bus.get_object(SERVICE, OBJECT)
    player = dbus.Interface(remote, PLAYER)
    properties = dbus.Interface(remote, PROPERTIES)
    metadata = properties.Get(PLAYER, "Metadata")
    track = metadata["mpris:trackid"]
    furthest_us = int(metadata["mpris:length"]) // 2
    generator = random.Random(seed)

    def position():
        return int(properties.Get(PLAYER, "Position"))

    def seek():
        offset = generator.randint(-5_000_000, 5_000_000)
        player.Seek(dbus.Int64(min(offset, furthest_us - position())))

    def set_position():
        player.SetPosition(track, dbus.Int64(generator.randint(0, furthest_us)))

    actions = [("Pause", player.Pause), ("Play", player.Play), ("PlayPause", player.PlayPause),
               ("Seek", seek), ("SetPosition", set_position)]
    backward, negative, readings = [], [], 0
    last, since_seek = None, []
    for _ in range(calls):
        name, action = generator.choice(actions)
        action()
        if name in ("Seek", "SetPosition"):
            last, since_seek = None, []
        since_seek.append(name)
        now = position()
        readings += 1
        if now < 0:
            negative.append(now)
        if last is not None and now < last:
            backward.append({"from_us": last, "to_us": now, "after": since_seek[-6:]})
        last = now
    print(json.dumps({"calls": calls, "readings": readings, "backward": backward,
                      "negative": negative}))


if __name__ == "__main__":
    main()
