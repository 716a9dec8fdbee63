"""The native Wayland platform, under a headless weston: the face is round (its corners show the
desktop behind it), and the places the compositor controls are neither restored nor saved."""

import glob
import os
import shutil
import subprocess

import harness

SCREEN = (1024, 768)
WHITE = (255, 255, 255)
SETTINGS = "[MainWindow]\nLeft=300\nTop=200\n[PLEditor]\nLeft=40\nTop=50\n"
WESTON_INI = "[shell]\nbackground-image=none\nbackground-color=0xffffffff\npanel-position=none\n"


class Weston:
    """weston on the headless backend, in the session's folders, with screenshots allowed."""

    def __init__(self, session):
        for tool in ("weston", "weston-screenshooter"):
            if shutil.which(tool) is None:
                raise AssertionError(f"{tool} is not installed (Debian package weston)")
        self.session = session
        self.socket = "tunelet-weston"
        config = os.path.join(session.root, "weston.ini")
        with open(config, "w", encoding="utf-8") as file:
            file.write(WESTON_INI)
        self.env = dict(session.x_environment(), XDG_RUNTIME_DIR=session.runtime_dir)
        self.env.pop("DISPLAY")
        command = ["weston", "--backend=headless-backend.so", "--use-pixman", "--debug"]
        command += [f"--socket={self.socket}", f"--width={SCREEN[0]}", f"--height={SCREEN[1]}"]
        command += [f"--config={config}"]
        log = open(os.path.join(session.root, "weston.log"), "wb")
        session._spawn(command, self.env, stdout=log, stderr=log)
        harness.wait_until(
            lambda: os.path.exists(os.path.join(session.runtime_dir, self.socket)),
            "weston's socket",
            harness.XVFB_TIMEOUT_S,
        )

    def client_environment(self):
        return {"WAYLAND_DISPLAY": self.socket, "QT_QPA_PLATFORM": "wayland", "DISPLAY": ""}

    def screenshot(self):
        folder = os.path.join(self.session.root, "shots")
        shutil.rmtree(folder, ignore_errors=True)
        os.mkdir(folder)
        env = dict(self.env, WAYLAND_DISPLAY=self.socket)
        subprocess.run(
            ["weston-screenshooter"], env=env, cwd=folder, check=True,
            timeout=harness.COMMAND_TIMEOUT_S,
        )
        (png,) = glob.glob(os.path.join(folder, "*.png"))
        ppm = subprocess.run(
            ["convert", png, "-depth", "8", "ppm:-"], check=True, capture_output=True,
            timeout=harness.COMMAND_TIMEOUT_S,
        ).stdout
        return harness.Image.from_ppm(ppm)


def drawn_area(picture):
    """The bounding box of everything that is not the white desktop."""
    points = [
        (x, y)
        for y in range(picture.height)
        for x in range(picture.width)
        if picture.pixel(x, y) != WHITE
    ]
    if not points:
        return None
    xs, ys = [x for x, _ in points], [y for _, y in points]
    return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


def test_the_face_is_round_and_the_compositors_places_are_kept(binary):
    with harness.Session(binary) as session:
        weston = Weston(session)
        session.write_settings(SETTINGS)
        app = session.start_tunelet(env=weston.client_environment())

        # Until the shell has drawn the desktop, the whole screen is black.
        def face_drawn():
            picture = weston.screenshot()
            area = drawn_area(picture) if picture.pixel(0, 0) == WHITE else None
            return area if area and area[2] >= 140 else None

        left, top, width, height = harness.wait_until(face_drawn, "the face on the screen")
        assert 140 <= width <= 150 and 140 <= height <= 151, (width, height)
        picture = weston.screenshot()
        for x, y in ((left, top), (left + width - 1, top), (left, top + height - 1)):
            assert picture.pixel(x, y) == WHITE, f"a corner of the face is drawn at {(x, y)}"
        assert picture.pixel(left + width // 2, top + height // 2) != WHITE

        app.process.terminate()
        assert app.wait_exit() == 0
        settings = session.read_settings()
        assert (settings["MainWindow"]["Left"], settings["MainWindow"]["Top"]) == ("300", "200")
        assert (settings["PLEditor"]["Left"], settings["PLEditor"]["Top"]) == ("40", "50")


if __name__ == "__main__":
    harness.main([test_the_face_is_round_and_the_compositors_places_are_kept])
