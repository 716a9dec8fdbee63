"""The open dialog of the real binary: a folder typed into its name box is remembered when the
dialog closes, nothing but tunelet.ini is written to the configuration folder, and the completion
list closes with the dialog."""

import os
import shutil

import harness

OPEN_BUTTON = (37, 72)
OPEN_TITLE = "Выбор файла"
# A window that were to stay behind shows well within this time on any machine.
WATCH_S = 1.5


def open_dialog(session, app, window):
    session.click(window, *OPEN_BUTTON)
    return app.wait_for_window(OPEN_TITLE)


def type_into(session, dialog, text):
    session.focus(dialog)
    session.xdotool("type", "--delay", "20", text)


def cancel(session, app, dialog):
    """Escape until the dialog is gone: the first may only close the completion list."""
    for _ in range(3):
        session.key("Escape", window=dialog)
        try:
            app.wait_for_window_gone(dialog, timeout_s=WATCH_S)
            return
        except AssertionError:
            pass
    app.wait_for_window_gone(dialog)


def test_a_folder_typed_into_the_name_box_is_kept_in_workdir(binary):
    with harness.Session(binary) as session:
        typed = os.path.join(session.home, "typed folder")
        os.mkdir(typed)
        app = session.start_tunelet()
        window = app.wait_for_window(harness.NAME_AND_VERSION)
        dialog = open_dialog(session, app, window)
        # Return enters the folder; Escape then cancels the dialog there.
        type_into(session, dialog, typed)
        session.key("Return")
        cancel(session, app, dialog)
        session.key("alt+F4", window=window)
        assert app.wait_exit() == 0
        assert session.read_settings()["MainWindow"]["WorkDir"] == typed
        # Qt's dialog keeps nothing of its own there.
        written = os.listdir(session.config_dir)
        assert written == ["tunelet.ini"], f"the configuration folder holds {written}"


def test_the_completion_list_closes_with_the_dialog(binary):
    with harness.Session(binary) as session:
        songs = os.path.join(session.home, "songs")
        os.mkdir(songs)
        song = os.path.join(songs, "demo.mid")
        shutil.copy(harness.DEMO_SONG, song)
        shutil.copy(harness.DEMO_SONG, os.path.join(songs, "demo-copy.mid"))
        app = session.start_tunelet()
        window = app.wait_for_window(harness.NAME_AND_VERSION)
        dialog = open_dialog(session, app, window)
        known = set(app.visible_windows())
        type_into(session, dialog, song)
        completions = app.wait_for_new_window(known)
        session.key("Return")
        app.wait_for_window(harness.track_title("demo.mid [0]"))
        harness.holds_for(
            lambda: completions not in app.visible_windows() and dialog not in app.visible_windows(),
            "the dialog and its completion list closed",
            WATCH_S,
        )
        assert app.visible_windows() == [window], app.visible_windows()


if __name__ == "__main__":
    harness.main(
        [
            test_a_folder_typed_into_the_name_box_is_kept_in_workdir,
            test_the_completion_list_closes_with_the_dialog,
        ]
    )
