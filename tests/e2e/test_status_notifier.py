"""The tray icon on a status-notifier host (the D-Bus tray of Plasma and of GNOME's AppIndicator
extension), played by a watcher of the test's own on a private session bus: the host's Activate
hides and shows the face at once, ContextMenu is answered at once, and the menu the host shows
at the icon is the program's, exported over D-Bus."""

import os
import re
import subprocess
import time

import harness
from test_mpris import Bus

HOST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "status_notifier_host.py")
ITEM = "org.kde.StatusNotifierItem"
# A call the host makes must not wait for a menu to close.
ANSWER_LIMIT_S = 1.0


def start_host(session, bus, *options):
    host = session._spawn(
        ["/usr/bin/python3", "-B", HOST, *options], bus.env, stdout=subprocess.PIPE
    )
    assert host.stdout.readline().decode().strip() == "ready", "the watcher did not start"
    return host


def registered_item(host):
    service, path = host.stdout.readline().decode().split()
    return service, path


def item_call(bus, item, method, *arguments):
    service, path = item
    started = time.monotonic()
    bus.gdbus("--dest", service, "--object-path", path, "--method", f"{ITEM}.{method}", *arguments)
    return time.monotonic() - started


def item_property(bus, item, name):
    service, path = item
    return bus.gdbus(
        "--dest", service, "--object-path", path,
        "--method", "org.freedesktop.DBus.Properties.Get", ITEM, name,
    )


def menu_labels(bus, service, menu_path):
    layout = bus.gdbus(
        "--dest", service, "--object-path", menu_path,
        "--method", "com.canonical.dbusmenu.GetLayout", "0", "int32 -1", "['label']",
    )
    return re.findall(r"'label': <'([^']*)'>", layout)


def started_with_a_host(session):
    """The watcher and Tunelet on a bus of their own, once Tunelet's item has registered."""
    bus = Bus(session)
    host = start_host(session, bus)
    app = session.start_tunelet(env={"DBUS_SESSION_BUS_ADDRESS": bus.address})
    window = app.wait_for_window("Tunelet 2.02")
    return bus, host, app, window, registered_item(host)


def test_activate_toggles_and_the_menu_is_the_hosts_to_show(binary):
    with harness.Session(binary, window_manager=True) as session:
        bus, _, app, window, item = started_with_a_host(session)

        assert item_call(bus, item, "Activate", "0", "0") < ANSWER_LIMIT_S
        app.wait_for_window_gone(window)
        item_call(bus, item, "Activate", "0", "0")
        app.wait_for_window("Tunelet 2.02")

        assert item_call(bus, item, "ContextMenu", "10", "10") < ANSWER_LIMIT_S
        menu_path = re.search(r"objectpath '([^']+)'", item_property(bus, item, "Menu")).group(1)
        assert menu_path != "/NO_DBUSMENU", "no menu exported"
        labels = menu_labels(bus, item[0], menu_path)
        assert "Выход" in labels and "Свернуть" in labels, labels
        assert app.running()


def menu_path_of(bus, item):
    return re.search(r"objectpath '([^']+)'", item_property(bus, item, "Menu")).group(1)


def test_no_menu_under_a_dialog_and_the_face_back_when_the_host_leaves(binary):
    with harness.Session(binary, window_manager=True) as session:
        bus, host, app, window, item = started_with_a_host(session)

        # Under the about box the host is offered no item to choose.
        app.choose_from_menu(window, 75, 40, "Down")
        box = app.wait_for_window("О программе...")
        harness.wait_until(lambda: not menu_labels(bus, item[0], menu_path_of(bus, item)),
                           "the menu withdrawn")
        session.key("Return", window=box)
        app.wait_for_window_gone(box)
        harness.wait_until(lambda: "Выход" in menu_labels(bus, item[0], menu_path_of(bus, item)),
                           "the menu offered again")

        item_call(bus, item, "Activate", "0", "0")
        app.wait_for_window_gone(window)
        host.terminate()
        harness.wait_until(
            lambda: "Iconic" in session.run_x(["xprop", "-id", str(window), "WM_STATE"]).decode(),
            "the face minimised once the host is gone",
        )
        bus.call("org.mpris.MediaPlayer2.Quit")
        assert app.wait_exit() == 0


# Well inside D-Bus's own 25 s, which a question that waited for the hung watcher would take.
HUNG_HOST_LIMIT_S = 10.0


def test_a_watcher_that_never_answers_holds_up_no_face(binary):
    with harness.Session(binary, window_manager=True) as session:
        bus = Bus(session)
        start_host(session, bus, "--silent")
        started = time.monotonic()
        app = session.start_tunelet(env={"DBUS_SESSION_BUS_ADDRESS": bus.address})
        app.wait_for_window("Tunelet 2.02", timeout_s=HUNG_HOST_LIMIT_S)
        print(f"the face appeared {time.monotonic() - started:.2f} s after the start", flush=True)
        assert app.running()


if __name__ == "__main__":
    harness.main(
        [
            test_activate_toggles_and_the_menu_is_the_hosts_to_show,
            test_no_menu_under_a_dialog_and_the_face_back_when_the_host_leaves,
            test_a_watcher_that_never_answers_holds_up_no_face,
        ]
    )
