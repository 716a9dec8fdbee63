"""End-to-end harness: the real Tunelet binary on a private Xvfb display, driven by xdotool.

Every session has its own display, home, configuration, runtime and temporary folders and its
own WAV file (the engine's file driver), and cleans all of it up, also on failure. A session runs
without a window manager unless it asks for one (openbox). Every wait
polls with a deadline, so a test fails with a message instead of hanging.
"""

import array
import configparser
import ctypes
import math
import os
import re
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import traceback

REPO_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEMO_SONG = os.path.join(REPO_ROOT, "app", "demo", "tunelet-demo.mid")

# The version the binary was built with: CTest passes it from the top CMakeLists.txt.
VERSION = os.environ.get("TUNELET_VERSION", "")
# The idle title and what --version prints.
NAME_AND_VERSION = f"Tunelet {VERSION}"


def track_title(track):
    """The main window's title while a track is loaded; track is "song.mid [0]"."""
    return f"Tunelet ver.{VERSION} - {track}"


SCREEN = (1024, 768)
XVFB_TIMEOUT_S = 20.0
WINDOW_TIMEOUT_S = 30.0
EXIT_TIMEOUT_S = 20.0
COMMAND_TIMEOUT_S = 15.0
POLL_INTERVAL_S = 0.1

PR_SET_PDEATHSIG = 1


def _die_with_parent():
    # A harness killed by CTest's timeout takes its Xvfb and Tunelet with it.
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def wait_until(probe, what, timeout_s=WINDOW_TIMEOUT_S, interval_s=POLL_INTERVAL_S):
    """Calls probe until it answers something true and returns that; fails after timeout_s."""
    deadline = time.monotonic() + timeout_s
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise AssertionError(f"timed out after {timeout_s:.0f} s waiting for {what}")
        time.sleep(interval_s)


def holds_for(probe, what, duration_s, state=None, interval_s=POLL_INTERVAL_S):
    """Calls probe for duration_s and fails the first time it answers something false, with
    what state() tells then when it is given."""
    deadline = time.monotonic() + duration_s
    while True:
        if not probe():
            raise AssertionError(f"{what} no longer holds" + (f": {state()}" if state else ""))
        if time.monotonic() >= deadline:
            return
        time.sleep(interval_s)


def _read_display_number(fd, timeout_s):
    """The line Xvfb writes to its -displayfd when it is ready, or None."""
    deadline = time.monotonic() + timeout_s
    text = b""
    while not text.endswith(b"\n"):
        remaining = deadline - time.monotonic()
        if remaining <= 0 or not select.select([fd], [], [], remaining)[0]:
            return None
        chunk = os.read(fd, 64)
        if not chunk:
            return None
        text += chunk
    return text.decode().strip()


def _stop(process, grace_s=5.0):
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=grace_s)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(timeout=grace_s)


# ---- Pictures -------------------------------------------------------------------------------


class Image:
    """An RGB picture read from a binary PPM (P6)."""

    def __init__(self, width, height, rgb):
        self.width = width
        self.height = height
        self.rgb = rgb

    @staticmethod
    def from_ppm(data):
        fields = []
        at = 0
        while len(fields) < 4:
            while data[at : at + 1].isspace():
                at += 1
            if data[at : at + 1] == b"#":
                at = data.index(b"\n", at) + 1
                continue
            end = at
            while not data[end : end + 1].isspace():
                end += 1
            fields.append(data[at:end])
            at = end
        if fields[0] != b"P6" or int(fields[3]) != 255:
            raise ValueError("not an 8-bit binary PPM")
        width, height = int(fields[1]), int(fields[2])
        rgb = data[at + 1 : at + 1 + 3 * width * height]
        if len(rgb) != 3 * width * height:
            raise ValueError("PPM cut short")
        return Image(width, height, rgb)

    def pixel(self, x, y):
        at = 3 * (y * self.width + x)
        return tuple(self.rgb[at : at + 3])

    def colours(self, left, top, width, height):
        return {
            self.pixel(x, y) for y in range(top, top + height) for x in range(left, left + width)
        }

    def area(self, left, top, width, height):
        """The RGB bytes of a rectangle, row after row, for comparing two pictures' areas."""
        return b"".join(
            self.rgb[3 * (y * self.width + left) : 3 * (y * self.width + left + width)]
            for y in range(top, top + height)
        )

    def differing(self, other, points):
        """The points, in screen pixels, at which this screenshot and another one differ."""
        return [point for point in points if self.pixel(*point) != other.pixel(*point)]


# ---- Sound ----------------------------------------------------------------------------------


class Wave:
    """The 16-bit PCM samples of a WAV file as far as they have been written.

    While the engine writes, the header's sizes lag behind (they are brought up to date only now
    and then), so the data chunk, the file's last, runs to the end of what is on disk, cut to
    whole frames.
    """

    def __init__(self, rate, channels, samples):
        self.rate = rate
        self.channels = channels
        self.samples = samples

    @staticmethod
    def read(path):
        with open(path, "rb") as file:
            data = file.read()
        if len(data) < 12 or data[0:4] != b"RIFF" or data[8:12] != b"WAVE":
            return None
        at = 12
        rate = channels = None
        while at + 8 <= len(data):
            chunk_id = data[at : at + 4]
            (size,) = struct.unpack_from("<I", data, at + 4)
            body = at + 8
            if chunk_id == b"fmt ":
                audio_format, channels, rate = struct.unpack_from("<HHI", data, body)
                (bits,) = struct.unpack_from("<H", data, body + 14)
                if audio_format != 1 or bits != 16:
                    raise ValueError("not 16-bit PCM")
            elif chunk_id == b"data" and rate:
                length = len(data) - body
                length -= length % (2 * channels)
                samples = array.array("h")
                samples.frombytes(data[body : body + length])
                if sys.byteorder != "little":
                    samples.byteswap()
                return Wave(rate, channels, samples)
            at = body + size + (size & 1)
        return None

    @property
    def seconds(self):
        return len(self.samples) / (self.rate * self.channels)

    def _sample_index(self, seconds):
        return min(len(self.samples), max(0, round(seconds * self.rate)) * self.channels)

    def _windows(self, window_ms, from_s, to_s):
        step = self.rate * self.channels * window_ms // 1000
        first = self._sample_index(from_s)
        last = len(self.samples) if to_s is None else self._sample_index(to_s)
        for start in range(first, last - step + 1, step):
            yield self.samples[start : start + step]

    def rms_windows(self, window_ms=50, from_s=0.0, to_s=None):
        """RMS of every whole window_ms window from from_s on, all channels together, full scale
        32768."""
        return [
            math.sqrt(sum(s * s for s in window) / len(window))
            for window in self._windows(window_ms, from_s, to_s)
        ]

    def peak_windows(self, window_ms=10, from_s=0.0, to_s=None):
        """The largest magnitude of every whole window_ms window from from_s on; 0 is digital
        silence."""
        return [max(max(window), -min(window)) for window in self._windows(window_ms, from_s, to_s)]


# ---- The session ----------------------------------------------------------------------------


class Tunelet:
    """One running Tunelet process of a session."""

    def __init__(self, session, process, stderr_path):
        self.session = session
        self.process = process
        self.stderr_path = stderr_path

    def stderr(self):
        with open(self.stderr_path, "rb") as file:
            return file.read().decode("utf-8", "replace")

    def running(self):
        return self.process.poll() is None

    def visible_windows(self):
        return self.session.visible_windows_of(self.process.pid)

    def wait_for_window(self, title, timeout_s=WINDOW_TIMEOUT_S):
        """The visible window of this process with exactly this title."""

        def probe():
            if not self.running():
                raise AssertionError(
                    f"Tunelet ended ({self.process.returncode}) before a window "
                    f"titled {title!r} appeared"
                )
            matches = self.windows_titled(title)
            return matches[0] if matches else None

        return wait_until(probe, f"a window titled {title!r}", timeout_s)

    def windows_titled(self, title):
        return [w for w in self.visible_windows() if self.session.window_name(w) == title]

    def wait_for_new_window(self, known, timeout_s=WINDOW_TIMEOUT_S):
        def probe():
            fresh = [w for w in self.visible_windows() if w not in known]
            return fresh[0] if fresh else None

        return wait_until(probe, "a new window", timeout_s)

    def wait_for_window_gone(self, window, timeout_s=WINDOW_TIMEOUT_S):
        wait_until(
            lambda: window not in self.visible_windows(), f"window {window} to close", timeout_s
        )

    def open_menu(self, window, x, y):
        """Right-clicks the face at (x, y) and returns the popup menu that opens."""
        known = set(self.visible_windows())
        self.session.click(window, x, y, button=3)
        return self.wait_for_new_window(known)

    def choose_from_menu(self, window, x, y, *keys):
        """Opens the menu on the face and picks an item with the keyboard (the menu opens with
        nothing selected: Down reaches the first item, Up the last); waits for it to close."""
        menu = self.open_menu(window, x, y)
        self.session.key(*keys, "Return", window=menu)
        self.wait_for_window_gone(menu)

    def window_from_menu(self, window, x, y, *keys):
        """Picks an item from the face's menu as choose_from_menu does and returns the window
        it opens."""
        known = set(self.visible_windows())
        self.choose_from_menu(window, x, y, *keys)
        return self.wait_for_new_window(known)

    def wait_exit(self, timeout_s=EXIT_TIMEOUT_S):
        try:
            return self.process.wait(timeout=timeout_s)
        except subprocess.TimeoutExpired:
            raise AssertionError(
                f"Tunelet still runs {timeout_s:.0f} s after it was told to end"
            ) from None

    def wave(self):
        path = self.session.audio_file
        return Wave.read(path) if os.path.exists(path) else None


class Session:
    """A private display and private folders; use it as a context manager."""

    def __init__(self, binary, window_manager=False, screen=SCREEN):
        self.binary = os.path.abspath(binary)
        self.window_manager = window_manager
        self.screen = screen
        self.root = tempfile.mkdtemp(prefix="tunelet-e2e-")
        self.home = self._folder("home")
        self.config_dir = self._folder("config")
        self.runtime_dir = self._folder("runtime")
        self.temp_dir = self._folder("tmp")
        self.audio_file = os.path.join(self.root, "out.wav")
        self.settings_path = os.path.join(self.config_dir, "tunelet.ini")
        self.display = None
        self._authority = os.path.join(self.root, "Xauthority")
        self._processes = []
        self._apps = []

    def _folder(self, name):
        path = os.path.join(self.root, name)
        os.mkdir(path, 0o700)
        return path

    def __enter__(self):
        try:
            self._start_display()
            if self.window_manager:
                self._start_window_manager()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, kind, value, trace):
        if kind is not None:
            for app in self._apps:
                sys.stderr.write(f"--- Tunelet's standard error ---\n{app.stderr()}\n")
        self.close()

    def close(self):
        for process in reversed(self._processes):
            _stop(process)
        self._processes.clear()
        shutil.rmtree(self.root, ignore_errors=True)

    def _spawn(self, command, env, **options):
        process = subprocess.Popen(
            command, env=env, stdin=subprocess.DEVNULL, preexec_fn=_die_with_parent, **options
        )
        self._processes.append(process)
        return process

    # Xvfb picks a free display itself (-displayfd); clients need the session's cookie.
    def _start_display(self):
        cookie = os.urandom(16).hex()
        subprocess.run(
            ["xauth", "-q", "-f", self._authority, "add", ":0", ".", cookie],
            check=True,
            stderr=subprocess.DEVNULL,
            timeout=COMMAND_TIMEOUT_S,
        )
        read_end, write_end = os.pipe()
        screen = f"{self.screen[0]}x{self.screen[1]}x24"
        # A white root lets a test see where a window leaves the screen undrawn.
        command = ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-wr"]
        # Without -noreset the server starts over whenever its last client leaves.
        command += ["-nolisten", "tcp", "-noreset", "-auth", self._authority]
        try:
            server = self._spawn(
                command,
                os.environ.copy(),
                pass_fds=(write_end,),
                stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL,
            )
        finally:
            os.close(write_end)
        try:
            number = _read_display_number(read_end, XVFB_TIMEOUT_S)
        finally:
            os.close(read_end)
        if number is None or server.poll() is not None:
            raise AssertionError("Xvfb did not start")
        self.display = ":" + number
        subprocess.run(
            ["xauth", "-q", "-f", self._authority, "add", self.display, ".", cookie],
            check=True,
            timeout=COMMAND_TIMEOUT_S,
        )
        # Clients come only once the server answers one.
        wait_until(
            lambda: self.xdotool("getdisplaygeometry", check=False).split()
            == [str(n) for n in self.screen],
            "the display to answer",
            XVFB_TIMEOUT_S,
        )

    def _start_window_manager(self):
        """openbox, with its own home so that no configuration of the machine's is read."""
        if shutil.which("openbox") is None:
            raise AssertionError("openbox is not installed (Debian package openbox)")
        env = self.x_environment()
        env.update(HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.root, "wm-config"))
        log_path = os.path.join(self.root, "openbox.log")
        with open(log_path, "wb") as log:
            manager = self._spawn(["openbox"], env, stdout=log, stderr=log)

        def probe():
            if manager.poll() is not None:
                raise AssertionError(f"openbox ended ({manager.returncode})")
            text = self.run_x(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
            return b"window id #" in text

        wait_until(probe, "the window manager to run", XVFB_TIMEOUT_S)

    def x_environment(self):
        env = {
            key: value
            for key, value in os.environ.items()
            if not key.startswith(("TUNELET_", "QT_", "XDG_", "DBUS_", "WAYLAND_"))
        }
        env.update(DISPLAY=self.display, XAUTHORITY=self._authority, LC_ALL="C.UTF-8")
        return env

    def app_environment(self, extra=None):
        env = self.x_environment()
        env.update(
            HOME=self.home,
            XDG_CONFIG_HOME=self.config_dir,
            XDG_RUNTIME_DIR=self.runtime_dir,
            TMPDIR=self.temp_dir,
            QT_QPA_PLATFORM="xcb",
            TUNELET_AUDIO_DRIVER="file",
            TUNELET_AUDIO_FILE=self.audio_file,
            TUNELET_LOG_MESSAGES="1",
        )
        env.update(extra or {})
        # A value of None takes the variable away.
        return {key: value for key, value in env.items() if value is not None}

    def start_tunelet(self, *arguments, env=None):
        stderr_path = os.path.join(self.root, f"tunelet-{len(self._apps)}.stderr")
        with open(stderr_path, "wb") as stderr:
            process = self._spawn(
                [self.binary, *arguments],
                self.app_environment(env),
                cwd=self.home,
                stdout=stderr,
                stderr=stderr,
            )
        app = Tunelet(self, process, stderr_path)
        self._apps.append(app)
        return app

    def start_tray_host(self):
        """trayer along the top edge; returns its window once it is on screen."""
        command = ["trayer", "--edge", "top", "--align", "right", "--widthtype", "request"]
        command += ["--height", "24", "--transparent", "false", "--tint", "0x000000"]
        log_path = os.path.join(self.root, "trayer.log")
        with open(log_path, "wb") as log:
            host = self._spawn(command, self.x_environment(), stdout=log, stderr=log)

        def probe():
            if host.poll() is not None:
                with open(log_path, "rb") as log:
                    text = log.read().decode("utf-8", "replace").strip()
                raise AssertionError(f"trayer ended ({host.returncode}): {text}")
            return self.visible_windows_of(host.pid)

        return wait_until(probe, "the tray host's window")[0]

    def start_wayland_compositor(self):
        """A headless weston with its socket in the session's runtime folder; returns the
        socket's name, for WAYLAND_DISPLAY."""
        if shutil.which("weston") is None:
            raise AssertionError("weston is not installed (Debian package weston)")
        name = "wayland-tunelet"
        env = self.x_environment()
        del env["DISPLAY"]
        env.update(XDG_RUNTIME_DIR=self.runtime_dir, HOME=self.home)
        log_path = os.path.join(self.root, "weston.log")
        command = ["weston", "--backend=headless-backend.so", f"--socket={name}", "--idle-time=0"]
        with open(log_path, "wb") as log:
            compositor = self._spawn(command, env, stdout=log, stderr=log)

        def probe():
            if compositor.poll() is not None:
                raise AssertionError(f"weston ended ({compositor.returncode})")
            return os.path.exists(os.path.join(self.runtime_dir, name))

        wait_until(probe, "the Wayland compositor's socket", XVFB_TIMEOUT_S)
        return name

    def visible_windows_of(self, pid):
        found = self.xdotool("search", "--onlyvisible", "--pid", str(pid), check=False)
        return [int(line) for line in found.split()]

    # ---- X tools --------------------------------------------------------------------------

    def run_x(self, command, check=True, timeout_s=COMMAND_TIMEOUT_S):
        result = subprocess.run(
            command,
            env=self.x_environment(),
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            timeout=timeout_s,
        )
        if check and result.returncode != 0:
            raise AssertionError(
                f"{' '.join(command)} failed ({result.returncode}): "
                f"{result.stderr.decode('utf-8', 'replace').strip()}"
            )
        return result.stdout

    def xdotool(self, *arguments, check=True):
        return self.run_x(["xdotool", *arguments], check=check).decode("utf-8", "replace")

    def window_name(self, window):
        return self.xdotool("getwindowname", str(window), check=False).rstrip("\n")

    def window_geometry(self, window):
        """X, Y, WIDTH and HEIGHT of a window, in screen pixels."""
        shell = self.xdotool("getwindowgeometry", "--shell", str(window))
        values = dict(re.findall(r"^(\w+)=(-?\d+)$", shell, re.MULTILINE))
        return {key: int(values[key]) for key in ("X", "Y", "WIDTH", "HEIGHT")}

    def motif_decorations(self, window):
        """The decorations a window asks the window manager for, or None if it says nothing."""
        text = self.run_x(["xprop", "-id", str(window), "_MOTIF_WM_HINTS"]).decode()
        numbers = [int(n, 0) for n in re.findall(r"0x[0-9a-fA-F]+|\d+", text.split("=", 1)[-1])]
        decorations_flag = 0x2
        if "=" not in text or len(numbers) < 3 or not numbers[0] & decorations_flag:
            return None
        return numbers[2]

    def click(self, window, x, y, button=1):
        """A click at a point given in the window's own pixels."""
        self.xdotool("mousemove", "--window", str(window), str(x), str(y))
        self.xdotool("click", str(button))

    def press(self, window, x, y, button=1):
        """Moves the pointer to a point in the window's own pixels and holds a button down there."""
        self.point_at(window, x, y)
        self.xdotool("mousedown", str(button))

    def release(self, button=1):
        self.xdotool("mouseup", str(button))

    def pointer(self):
        """The pointer's X and Y on the screen."""
        shell = self.xdotool("getmouselocation", "--shell")
        values = dict(re.findall(r"^(\w+)=(-?\d+)$", shell, re.MULTILINE))
        return int(values["X"]), int(values["Y"])

    def move_pointer_to(self, x, y):
        """Moves the pointer to a screen point and returns once it is there."""
        # xdotool's --sync waits for a motion, and there is none to a point already reached.
        if self.pointer() != (x, y):
            self.xdotool("mousemove", "--sync", str(x), str(y))

    def point_at(self, window, x, y):
        """Moves the pointer to a point in the window's own pixels."""
        left, top = self.window_position(window)
        self.move_pointer_to(left + x, top + y)

    def move_pointer_by(self, dx, dy, steps=10):
        """Moves the pointer by (dx, dy) in steps, as a hand would, ending exactly there."""
        start_x, start_y = self.pointer()
        for step in range(1, steps + 1):
            fraction = step / steps
            self.move_pointer_to(start_x + round(dx * fraction), start_y + round(dy * fraction))

    def drag(self, window, x, y, dx, dy, steps=10):
        """A left-button drag from a point in the window's own pixels by (dx, dy)."""
        self.press(window, x, y)
        self.move_pointer_by(dx, dy, steps)
        self.release()

    def window_position(self, window):
        geometry = self.window_geometry(window)
        return geometry["X"], geometry["Y"]

    def wait_for_position(self, window, position, timeout_s=WINDOW_TIMEOUT_S):
        """Waits for the window to stand at position; fails naming where it stands instead."""
        try:
            wait_until(lambda: self.window_position(window) == position, f"{position}", timeout_s)
        except AssertionError:
            raise AssertionError(
                f"the window stands at {self.window_position(window)}, not at {position}"
            ) from None

    def focus(self, window):
        self.xdotool("windowfocus", "--sync", str(window))

    def key(self, *keys, window=None):
        """Keys typed on the real keyboard, to window after focusing it, else to the focus."""
        if window is not None:
            self.focus(window)
        self.xdotool("key", "--clearmodifiers", *keys)

    def screenshot(self):
        return Image.from_ppm(self.run_x(["import", "-window", "root", "-depth", "8", "ppm:-"]))

    # ---- Settings -------------------------------------------------------------------------

    def write_settings(self, text):
        with open(self.settings_path, "w", encoding="utf-8") as file:
            file.write(text)

    def read_settings(self):
        parser = configparser.ConfigParser(interpolation=None, strict=False)
        with open(self.settings_path, encoding="utf-8") as file:
            parser.read_file(file)
        return parser


# ---- A sound server -------------------------------------------------------------------------


class Skipped(Exception):
    """A test that can't run on this machine, with the reason."""


MONITOR_WINDOW_MS = 10
MONITOR_SILENCE = 20  # of 32768


class SoundServer:
    """A PulseAudio server of the session's own with a null sink, in folders of the session's, so
    that the user's server is never touched; it can be killed and started again on its socket."""

    def __init__(self, session, sink="module-null-sink"):
        self.session = session
        self.sink = sink  # the module, with its arguments, of the sink named "null"
        self.root = session._folder("pulse")
        os.mkdir(os.path.join(self.root, "home"), 0o700)
        self.socket = os.path.join(self.root, "native")
        self.process = None
        self.starts = 0

    def environment(self):
        """What a Tunelet of the session needs to play through this server."""
        return {"PULSE_SERVER": "unix:" + self.socket, "TUNELET_AUDIO_DRIVER": "pulseaudio"}

    def client_environment(self):
        env = self.session.x_environment()
        env.update(PULSE_SERVER="unix:" + self.socket, HOME=os.path.join(self.root, "home"))
        return env

    def start(self):
        """Starts the server and waits until it answers; the first start of a machine that
        can't run one skips the test."""
        first = self.starts == 0
        self.starts += 1
        if shutil.which("pulseaudio") is None or shutil.which("parec") is None:
            raise Skipped("pulseaudio or parec is not installed (Debian packages pulseaudio, "
                          "pulseaudio-utils)")
        if os.path.exists(self.socket):
            os.unlink(self.socket)
        command = ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1"]
        command += ["--use-pid-file=no", "--system=no", "--disallow-exit"]
        command += ["--log-target=file:" + os.path.join(self.root, "pulse.log")]
        command += ["-L", f"{self.sink} sink_name=null"]
        command += ["-L", f"module-native-protocol-unix auth-anonymous=1 socket={self.socket}"]
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "XDG_RUNTIME_DIR": self.root,
               "HOME": os.path.join(self.root, "home")}
        self.process = self.session._spawn(
            command, env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL
        )
        deadline = time.monotonic() + XVFB_TIMEOUT_S
        while not self._answers():
            if self.process.poll() is not None or time.monotonic() > deadline:
                why = f"pulseaudio did not start (see {self.root}/pulse.log)"
                if first:
                    raise Skipped(why)
                raise AssertionError(why)
            time.sleep(0.02)

    def _answers(self):
        probe = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            probe.connect(self.socket)
            return True
        except OSError:
            return False
        finally:
            probe.close()

    def kill(self):
        """Ends the server as a crash would, without a word to its clients."""
        self.process.kill()
        self.process.wait(timeout=COMMAND_TIMEOUT_S)

    def record(self):
        """A parec of the null sink's monitor: 16-bit stereo at 44.1 kHz on its stdout, in
        10 ms pieces."""
        command = ["parec", "-d", "null.monitor", "--raw", "--format=s16le", "--rate=44100"]
        command += ["--channels=2", "--latency-msec=10"]
        return self.session._spawn(
            command, self.client_environment(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL
        )

    def seconds_until_sound(self, timeout_s):
        """How long until the sink plays sound, or None when it stays silent that long."""
        recorder = self.record()
        started = time.monotonic()
        window = 44100 * 2 * 2 * MONITOR_WINDOW_MS // 1000
        try:
            while time.monotonic() - started < timeout_s:
                ready = select.select([recorder.stdout], [], [], 0.2)[0]
                if not ready:
                    continue
                data = recorder.stdout.read(window)
                if not data:
                    return None
                samples = array.array("h")
                samples.frombytes(data[: len(data) - len(data) % 2])
                if samples and max(max(samples), -min(samples)) > MONITOR_SILENCE:
                    return time.monotonic() - started
            return None
        finally:
            _stop(recorder)


# ---- Running tests --------------------------------------------------------------------------


def _raise_on_terminate(signum, frame):
    raise SystemExit(f"stopped by signal {signum}")


def main(tests):
    """Runs each test(binary) in turn; the binary is the first command-line argument."""
    if len(sys.argv) != 2:
        sys.exit(f"usage: {sys.argv[0]} PATH-TO-TUNELET")
    if not VERSION:
        sys.exit("TUNELET_VERSION is not set: ctest sets it to the version Tunelet was built with")
    binary = sys.argv[1]
    signal.signal(signal.SIGTERM, _raise_on_terminate)
    failures = 0
    skipped = 0
    for test in tests:
        started = time.monotonic()
        try:
            test(binary)
        except Skipped as why:
            skipped += 1
            print(f"SKIPPED {test.__name__}: {why}", flush=True)
        except Exception:
            failures += 1
            traceback.print_exc()
            print(f"FAILED {test.__name__} ({time.monotonic() - started:.1f} s)", flush=True)
        else:
            print(f"passed {test.__name__} ({time.monotonic() - started:.1f} s)", flush=True)
    # 77 tells CTest that nothing could run here.
    sys.exit(1 if failures else 77 if skipped == len(tests) else 0)
