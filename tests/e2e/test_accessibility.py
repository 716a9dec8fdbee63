"""Tunelet as a screen reader finds it: the at-spi2 registry on a private session bus, the
real binary, and a client of the at-spi2 library (accessibility_client.py) that finds the
face's buttons by role and name, presses them and reads what they did; and a session driven
from the keyboard alone, with real key events."""

import json
import os
import re
import shutil
import subprocess

import harness
from test_mpris import SERVICE, Bus

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
CLIENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "accessibility_client.py")
SYSTEM_PYTHON = "/usr/bin/python3"
RUSSIAN = ["Воспроизвести", "Остановить", "Пауза", "Открыть файл...", "Меню"]
ENGLISH = ["Play", "Stop", "Pause", "Open file...", "Menu"]
BUTTON = "push button"


class ScreenReader:
    """The accessibility bus of a session bus of its own, told that a screen reader runs (as
    Orca tells it), and a client on it."""

    def __init__(self, session):
        self.session = session
        self.bus = Bus(session)
        # Its socket in the session's runtime folder, and no settings of the machine's read.
        env = dict(self.bus.env, XDG_RUNTIME_DIR=session.runtime_dir, GSETTINGS_BACKEND="memory")
        session._spawn([LAUNCHER, "--launch-immediately"], env, stderr=subprocess.DEVNULL)
        # Asked only once it holds its name, so the bus does not start the machine's own.
        harness.wait_until(self._launcher_answers, "the accessibility bus")
        self.bus.gdbus(
            "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
            "--method", "org.freedesktop.DBus.Properties.Set",
            "org.a11y.Status", "ScreenReaderEnabled", "<true>",
        )
        self.client = subprocess.Popen(
            [SYSTEM_PYTHON, "-B", CLIENT], env=env, stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, text=True, preexec_fn=harness._die_with_parent,
        )
        session._processes.append(self.client)
        assert json.loads(self.client.stdout.readline()).get("ready"), "the client did not start"

    def _launcher_answers(self):
        answer = self.bus.gdbus(
            "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
            "--method", "org.freedesktop.DBus.NameHasOwner", "org.a11y.Bus",
        )
        return answer.strip() == "(true,)"

    def start_tunelet(self, *arguments):
        app = self.session.start_tunelet(
            *arguments, env={"DBUS_SESSION_BUS_ADDRESS": self.bus.address}
        )
        harness.wait_until(self.bus.tunelet_on_the_bus, f"{SERVICE} on the bus")
        return app

    def ask(self, **request):
        self.client.stdin.write(json.dumps({"app": "tunelet", **request}) + "\n")
        self.client.stdin.flush()
        answer = self.client.stdout.readline()
        assert answer, f"the accessibility client ended ({self.client.poll()})"
        return json.loads(answer)

    def tree(self):
        return self.ask(op="tree").get("tree", [])

    def find(self, role, name):
        return next((n for n in self.tree() if n["role"] == role and n["name"] == name), None)

    def wait_for(self, role, name, condition=lambda node: True, what=""):
        def probe():
            node = self.find(role, name)
            return node if node is not None and condition(node) else None

        return harness.wait_until(probe, f"{role} {name!r} {what}".strip())

    def press(self, role, name):
        answer = self.ask(op="press", role=role, name=name)
        assert "error" not in answer, answer["error"]

    def events(self):
        return self.ask(op="events")["events"]

    def heard_focuses(self):
        """The objects heard to take the focus since the last asking, in order."""
        return [e for e in self.events()
                if e["type"] == "object:state-changed:focused" and e["detail1"] == 1]

    def heard_focus(self):
        """The last object heard to take the focus since the last asking, if any."""
        focused = self.heard_focuses()
        return focused[-1] if focused else None

    def wait_for_focus(self, role, name):
        """Waits until the object last heard to take the focus is that one; returns each that
        took the focus meanwhile, in order."""
        heard = []

        def probe():
            heard.extend(self.heard_focuses())
            return heard and (heard[-1]["role"], heard[-1]["name"]) == (role, name)

        try:
            harness.wait_until(probe, f"the focus on {role} {name!r}")
        except AssertionError as timeout:
            raise AssertionError(f"{timeout}; heard: {heard}") from None
        return heard

    def choose_from_menu(self, app, button, item):
        """Opens the menu with the Menu button's action and goes down it with the keyboard,
        hearing each item, until the item is heard; chooses it with Return."""
        known = set(app.visible_windows())
        self.press(BUTTON, button)
        menu = app.wait_for_new_window(known)
        self.events()
        heard = []
        # Down wraps round at the end: once an item comes again, the menu has been heard whole.
        while not heard or heard.count(heard[-1]) == 1:
            self.session.key("Down", window=menu)
            heard.append(harness.wait_until(self.heard_focus, "a menu item's focus")["name"])
            if heard[-1] == item:
                self.session.key("Return", window=menu)
                app.wait_for_window_gone(menu)
                return
        raise AssertionError(f"no menu item {item!r} among {heard}")

    def wait_for_status(self, status):
        self.bus.wait_for_status(status)


def available(node):
    return "enabled" in node["states"] and "sensitive" in node["states"]


def showing(node):
    return "showing" in node["states"]


def buttons(reader):
    return [n for n in reader.tree() if n["role"] == BUTTON]


def spoken(node):
    """What a screen reader says of an object: its name, role and the states it reads out."""
    said = [node["name"], node["role"]]
    if not available(node):
        said.append("unavailable")
    if node.get("description"):
        said.append(node["description"])
    if "value" in node:
        said.append(f"{node['value']:.0f} per cent")
    return ", ".join(said)


def test_the_faces_buttons_are_found_pressed_and_renamed(binary):
    with harness.Session(binary) as session:
        reader = ScreenReader(session)
        app = reader.start_tunelet(harness.DEMO_SONG)
        reader.wait_for_status("Playing")
        face = reader.wait_for("panel", "Tunelet")
        print("the face:", spoken(face))
        assert face["description"] == "tunelet-demo.mid"
        harness.wait_until(
            lambda: [b["name"] for b in buttons(reader)] == RUSSIAN, "the five Russian buttons"
        )
        for button in buttons(reader):
            assert button["actions"], f"{button['name']} has no action"
            print("  ", spoken(button))

        # Greyed while it plays: unavailable, and its action does nothing.
        assert not available(reader.find(BUTTON, "Воспроизвести"))
        reader.press(BUTTON, "Воспроизвести")
        harness.holds_for(
            lambda: "<'Playing'>" in reader.bus.player_property("PlaybackStatus"),
            "Playing under a greyed Play", 1.0,
        )

        reader.events()
        reader.press(BUTTON, "Пауза")
        reader.wait_for_status("Paused")
        reader.wait_for(BUTTON, "Воспроизвести", available, "available")
        assert not available(reader.find(BUTTON, "Пауза"))
        heard = reader.events()
        for name in ("Воспроизвести", "Остановить", "Пауза"):
            assert any(
                e["type"].startswith("object:state-changed:") and e["name"] == name for e in heard
            ), f"no state change of {name} was heard: {heard}"
        reader.press(BUTTON, "Воспроизвести")
        reader.wait_for_status("Playing")
        reader.press(BUTTON, "Остановить")
        reader.wait_for_status("Stopped")
        reader.press(BUTTON, "Воспроизвести")
        reader.wait_for_status("Playing")

        gauge = harness.wait_until(
            lambda: next((n for n in reader.tree() if n["role"] == "progress bar"), None),
            "the gauges",
        )
        assert re.fullmatch(r"\d+:\d\d из \d+:\d\d", gauge["name"]), gauge["name"]
        print("the gauges:", spoken(gauge))

        # The menu from its button, and its items from the bus, as a screen reader picks them.
        reader.choose_from_menu(app, "Меню", "Switch to English")
        harness.wait_until(
            lambda: [b["name"] for b in buttons(reader)] == ENGLISH, "the five English buttons"
        )
        heard = reader.events()
        assert any(
            e["type"] == "object:property-change:accessible-name" and e["name"] == "Play"
            for e in heard
        ), f"the new names were not announced: {heard}"

        reader.choose_from_menu(app, "Menu", "Information")
        file_line = harness.wait_until(
            lambda: next((n for n in reader.tree() if n["description"] == "File"), None),
            "the info window's file line",
        )
        assert file_line["role"] == "label" and file_line["name"] == "tunelet-demo.mid [0]"
        print("the info window:", [spoken(n) for n in reader.tree() if n["role"] == "label"
                                   and n["description"] in ("File", "State", "Time")])

        reader.choose_from_menu(app, "Menu", "Exit")
        assert app.wait_exit() == 0


EDITOR = {
    "Russian": ("Плейлист", ["Добавить...", "Удалить", "Выше", "Ниже", "Загрузить", "Сохранить",
                             "Ok", "Отмена", "Сортировка", "Очистить"]),
    "English": ("Playlist", ["Add...", "Delete", "Move up", "Move down", "Load...", "Save...",
                             "Ok", "Cancel", "Sort", "Clear"]),
}


def test_the_playlist_editor_speaks_both_languages_and_reads_its_entries(binary):
    with harness.Session(binary) as session:
        reader = ScreenReader(session)
        second = os.path.join(session.home, "second.mid")
        shutil.copyfile(harness.DEMO_SONG, second)
        app = reader.start_tunelet(harness.DEMO_SONG, second)
        reader.wait_for_status("Playing")
        for language, menu, playlist_item, switch, cancel in (
            ("Russian", "Меню", "Плейлист...", "Switch to English", "Отмена"),
            ("English", "Menu", "Playlist...", None, "Cancel"),
        ):
            name, button_names = EDITOR[language]
            reader.choose_from_menu(app, menu, playlist_item)
            editor = reader.wait_for("dialog", name, showing, "shown")
            print(f"the editor in {language}:", spoken(editor))
            for button in button_names:
                assert reader.find(BUTTON, button) is not None, f"no button {button!r}"
            listed = reader.wait_for("list", name)
            entries = [n["name"] for n in reader.tree() if n["role"] == "list item"]
            assert entries == ["tunelet-demo.mid", "second.mid"], entries
            print("  ", spoken(listed), entries)
            reader.press(BUTTON, cancel)
            harness.wait_until(
                lambda: not showing(reader.find("dialog", name)), "the editor to close"
            )
            if switch:
                reader.choose_from_menu(app, menu, switch)
        reader.choose_from_menu(app, "Menu", "Exit")
        assert app.wait_exit() == 0


def test_a_keyboard_only_session_from_start_to_exit(binary):
    with harness.Session(binary, window_manager=True) as session:
        reader = ScreenReader(session)
        second = os.path.join(session.home, "second.mid")
        shutil.copyfile(harness.DEMO_SONG, second)
        app = reader.start_tunelet(harness.DEMO_SONG)
        app.wait_for_window(harness.track_title("tunelet-demo.mid [0]"))
        reader.wait_for_status("Playing")
        reader.wait_for("panel", "Tunelet", lambda n: "focused" in n["states"], "focused")
        reader.events()

        for _ in range(4):
            session.key("Tab")
        heard = reader.wait_for_focus(BUTTON, "Открыть файл...")
        print("Tab x4:", [f"{e['name']}, {e['role']}" for e in heard])

        known = set(app.visible_windows())
        session.key("Return")
        dialog = app.wait_for_new_window(known)
        assert session.window_name(dialog) == "Выбор файла"
        focus = harness.wait_until(reader.heard_focus, "a focus in the open dialog")
        print("Return:", f"{focus['name']}, {focus['role']}")
        session.xdotool("type", "--delay", "20", second)
        session.key("Return")
        app.wait_for_window(harness.track_title("second.mid [1]"))

        for key, status in (("x", "Playing"), ("c", "Paused"), ("x", "Playing")):
            session.key(key)
            reader.wait_for_status(status)
        session.key("b")
        harness.wait_until(
            lambda: "tunelet-demo.mid" in reader.bus.player_property("Metadata"),
            "the next entry (the list wraps) to play",
        )
        reader.wait_for_status("Playing")
        session.key("v")
        reader.wait_for_status("Stopped")

        known = set(app.visible_windows())
        session.key("Menu")
        menu = app.wait_for_new_window(known)
        session.key("Up", window=menu)
        reader.wait_for_focus("menu item", "Выход")
        print("Menu key:", [spoken(n) for n in reader.tree() if n["role"] == "menu item"])
        session.key("Return", window=menu)
        assert app.wait_exit() == 0


def test_the_transport_keys_stay_on_their_keys_in_the_russian_layout(binary):
    with harness.Session(binary) as session:
        bus = Bus(session)
        app, window = bus.start_playing(session)
        session.run_x(["setxkbmap", "-layout", "ru"])
        # С, Ч and М are written by the keys of C, X and V.
        for letter, status in (("Cyrillic_es", "Paused"), ("Cyrillic_che", "Playing"),
                               ("Cyrillic_em", "Stopped")):
            session.key(letter, window=window)
            bus.wait_for_status(status)
        bus.call("org.mpris.MediaPlayer2.Quit")
        assert app.wait_exit() == 0


if __name__ == "__main__":
    harness.main([
        test_the_faces_buttons_are_found_pressed_and_renamed,
        test_the_playlist_editor_speaks_both_languages_and_reads_its_entries,
        test_a_keyboard_only_session_from_start_to_exit,
        test_the_transport_keys_stay_on_their_keys_in_the_russian_layout,
    ])
