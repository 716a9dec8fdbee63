"""A screen reader's view of the desktop, through the at-spi2 client library: reads one JSON
request a line on standard input and answers one JSON line on standard output.

    {"op": "tree", "app": "tunelet"}     every object of the application, depth first
    {"op": "press", "app": "tunelet", "role": "push button", "name": "Play"}
    {"op": "events"}                     the events heard since the last asking

Run with the system's Python (/usr/bin/python3), which has gi and Atspi (Debian packages
python3-gi and gir1.2-atspi-2.0); the accessibility bus is found through the session bus of
DBUS_SESSION_BUS_ADDRESS."""

import json
import sys
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

EVENTS = [
    "object:state-changed",
    "object:property-change:accessible-name",
    "object:property-change:accessible-description",
    "object:property-change:accessible-value",
    "object:value-changed",
    "focus:",
]

heard = []
# Windows a screen reader learns of only through their events: Qt leaves popup menus out of
# the application's children.
popups = {}
warnings.simplefilter("ignore", DeprecationWarning)


def describe(accessible):
    try:
        return {"role": accessible.get_role_name(), "name": accessible.get_name()}
    except GLib.Error:
        return {"role": "", "name": ""}


def on_event(event):
    heard.append({"type": event.type, "detail1": event.detail1, **describe(event.source)})
    try:
        window = event.source
        while window.get_parent() is not None and window.get_role_name() != "popup menu":
            window = window.get_parent()
        if window.get_role_name() == "popup menu":
            popups[window.path] = window
    except GLib.Error:
        pass


def windows(app):
    """The application's windows, and the popups heard of that are still on the screen."""
    found = [app]
    for path, window in list(popups.items()):
        try:
            showing = window.get_state_set().contains(Atspi.StateType.SHOWING)
        except GLib.Error:
            showing = False
        if showing:
            found.append(window)
        else:
            del popups[path]
    return found


def pump():
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def application(name):
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        if app is not None and app.get_name() == name:
            # What the bus says now, not what an earlier look kept.
            app.set_cache_mask(Atspi.Cache.NONE)
            return app
    return None


def node(accessible):
    states = accessible.get_state_set()
    entry = {
        **describe(accessible),
        "description": accessible.get_description(),
        "states": sorted(
            Atspi.StateType(value).value_nick
            for value in range(int(Atspi.StateType.LAST_DEFINED))
            if states.contains(Atspi.StateType(value))
        ),
        "actions": [],
    }
    interfaces = accessible.get_interfaces()
    if "Action" in interfaces:
        # get_name, which replaces it, is the accessible's own name in Python.
        entry["actions"] = [accessible.get_action_name(i) for i in range(accessible.get_n_actions())]
    if "Value" in interfaces:
        entry["value"] = accessible.get_current_value()
    return entry


def walk(accessible, found):
    found.append(node(accessible))
    for index in range(accessible.get_child_count()):
        child = accessible.get_child_at_index(index)
        if child is not None:
            walk(child, found)


def find(accessible, role, name):
    if accessible.get_role_name() == role and accessible.get_name() == name:
        return accessible
    for index in range(accessible.get_child_count()):
        child = accessible.get_child_at_index(index)
        match = find(child, role, name) if child is not None else None
        if match is not None:
            return match
    return None


def answer(request):
    op = request["op"]
    if op == "events":
        events = list(heard)
        heard.clear()
        return {"events": events}
    app = application(request["app"])
    if app is None:
        return {"error": f"no application {request['app']!r} on the bus"}
    if op == "tree":
        found = []
        for window in windows(app):
            walk(window, found)
        return {"tree": found}
    if op == "press":
        target = next(
            (match for window in windows(app)
             if (match := find(window, request["role"], request["name"])) is not None),
            None,
        )
        if target is None:
            return {"error": f"no {request['role']} {request['name']!r}"}
        return {"pressed": target.do_action(0)}
    return {"error": f"unknown op {op!r}"}


def main():
    listener = Atspi.EventListener.new(on_event)
    for event in EVENTS:
        listener.register(event)
    print(json.dumps({"ready": True}), flush=True)
    for line in sys.stdin:
        pump()
        try:
            reply = answer(json.loads(line))
        except (GLib.Error, AttributeError, KeyError, TypeError) as error:
            reply = {"error": f"{type(error).__name__}: {error}"}
        print(json.dumps(reply), flush=True)


if __name__ == "__main__":
    main()
