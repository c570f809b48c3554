"""Drives the real program under Xvfb as a user would: starts an X server and the program,
reads its log, finds controls in the UI tree that F1 prints, clicks and types with xdotool,
and takes screenshots with ImageMagick's import. Used by the window acceptance test and by
scripts/screens.sh."""
import os
import re
import shutil
import signal
import socket
import subprocess
import time

TREE_LINE = re.compile(r"^( *)(.*?)\s+pos=\[\s*([-\d.]+)\s+([-\d.]+)\] size=\[\s*([-\d.]+)\s+([-\d.]+)\]")


# A window test's checks: each printed as it is made, the failed ones kept.
failures = []


def check(condition, what):
    print(("ok      " if condition else "FAILED  ") + what, flush=True)
    if not condition:
        failures.append(what)


class Node:
    def __init__(self, name, depth, x, y, w, h, parent):
        self.name, self.depth, self.parent = name, depth, parent
        self.x, self.y, self.w, self.h = x, y, w, h  # in the window, UI units
        self.children = []

    def centre(self):
        return self.x + self.w / 2, self.y + self.h / 2

    def next_sibling(self):
        siblings = self.parent.children if self.parent else []
        i = siblings.index(self)
        return siblings[i + 1] if i + 1 < len(siblings) else None


def parse_tree(text):
    """Nodes of a printed UI tree, positions made absolute (the print gives them relative
    to the parent)."""
    nodes, stack = [], []
    for line in text.splitlines():
        m = TREE_LINE.match(line)
        if not m:
            if line.startswith("UI Popup:"):
                stack = []
            continue
        depth = len(m.group(1)) // 4
        while stack and stack[-1].depth >= depth:
            stack.pop()
        parent = stack[-1] if stack else None
        rx, ry, w, h = (float(m.group(i)) for i in range(3, 7))
        x, y = (parent.x + rx, parent.y + ry) if parent else (rx, ry)
        node = Node(m.group(2).strip(), depth, x, y, w, h, parent)
        if parent:
            parent.children.append(node)
        nodes.append(node)
        stack.append(node)
    return nodes


def missing_prerequisite(build):
    """What a window test cannot run without, or None: the X tools, and the fonts set-up fetches."""
    for tool in ("Xvfb", "xdotool", "import"):
        if not shutil.which(tool):
            return "%s is not installed" % tool
    if not os.path.exists(os.path.join(build, "res", "pelmora", "font", "FiraSans-Regular.ttf")):
        return "fonts missing (run scripts/setup.sh)"
    return None


class Xvfb:
    def __init__(self, screen="1600x1000x24"):
        r, w = os.pipe()
        # -noreset: else the server resets whenever its last client leaves (each xdotool
        # call, a program that ended), and a program starting meanwhile finds no display.
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-nolisten", "tcp", "-noreset", "-screen", "0", screen],
                                     pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        while not number.endswith(b"\n"):
            c = os.read(r, 1)
            if not c:
                break
            number += c
        os.close(r)
        if not number.strip():
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number.decode().strip()
        self.wait_ready()

    def wait_ready(self, timeout=30):
        """Until the server takes a client: a program started before that finds no display."""
        path = "/tmp/.X11-unix/X" + self.display[1:]
        deadline = time.monotonic() + timeout
        while True:
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
                try:
                    s.connect(path)
                    return
                except OSError:
                    if self.proc.poll() is not None or time.monotonic() > deadline:
                        raise RuntimeError("Xvfb on %s takes no clients (exit status %s)" % (self.display, self.proc.poll()))
            time.sleep(0.05)

    def release_input(self):
        """Lets go of every key and button a script may have left down. xdotool types into a
        window through the server while that window has the focus, and when the window goes
        in the middle of a keystroke (a program killed), it fails before the key's release:
        the server then holds the key down for every later program."""
        subprocess.run(["xdotool", "keyup", "shift", "ctrl", "alt", "space", "Return", "mouseup", "1"],
                       env=dict(os.environ, DISPLAY=self.display), capture_output=True)

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


class Program:
    """The program on a display, its output in a file under `home`."""

    def __init__(self, build, display, home, args=(), env=None, output="pelmora-output.txt"):
        self.display, self.home = display, home
        self.log_path = os.path.join(home, output)
        environment = dict(os.environ, DISPLAY=display, HOME=home, XDG_DATA_HOME="", WAYLAND_DISPLAY="")
        environment.update(env or {})
        self.started = time.monotonic()
        self.out = open(self.log_path, "wb")
        self.proc = subprocess.Popen([os.path.join(build, "pelmora"), "-v", "pm=trace", *args], cwd=build,
                                     env=environment, stdout=self.out, stderr=subprocess.STDOUT)
        self.window = None

    def log(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def wait_log(self, text, timeout=20, after=0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            at = self.log().find(text, after)
            if at >= 0:
                return at
            if self.proc.poll() is not None:
                break
            time.sleep(0.05)
        raise TimeoutError("not in the log within %ss: %r" % (timeout, text))

    def x(self, *args):
        return subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=self.display), check=True,
                              capture_output=True, text=True).stdout

    # A start on a machine busy with a whole test suite can take many seconds.
    def find_window(self, timeout=60):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                ids = self.x("search", "--onlyvisible", "--name", "^Pelmora").split()
            except subprocess.CalledProcessError:
                ids = []
            if ids:
                self.window = ids[0]
                return self.window
            if self.proc.poll() is not None:
                break
            time.sleep(0.05)
        tail = "\n".join(self.log().splitlines()[-15:])
        ended = "" if self.proc.poll() is None else " (the program ended with status %s)" % self.proc.poll()
        raise TimeoutError("no window titled Pelmora after %d s%s; the program's last lines:\n%s" %
                           (time.monotonic() - deadline + timeout, ended, tail))

    def wait_grid(self, settle=0.5):
        """Until the window shows the folder's grid and its first frame, then `settle` seconds
        for the layout to come to rest."""
        self.find_window()
        self.wait_log("Grid children: 7")
        self.wait_log("Frame ")
        time.sleep(settle)

    def title(self):
        return self.x("getwindowname", self.window).strip()

    def geometry(self):
        out = self.x("getwindowgeometry", "--shell", self.window)
        values = dict(line.split("=") for line in out.split())
        return int(values["WIDTH"]), int(values["HEIGHT"])

    def key(self, *keys):
        self.x("key", "--window", self.window, *keys)

    def ui_tree(self, timeout=30):
        """Presses F1 and reads the tree it prints."""
        start = len(self.log())
        self.key("F1")
        self.wait_log("UI Root Container", timeout, start)
        time.sleep(0.2)  # the rest of the print
        return parse_tree(self.log()[start:])

    def click(self, node, button=1):
        cx, cy = node.centre()
        self.x("mousemove", "--window", self.window, str(int(cx)), str(int(cy)))
        time.sleep(0.05)
        self.x("click", str(button))

    def drag(self, node, dx, steps=10):
        """Presses at the node's centre, moves right by dx in steps, lets go."""
        cx, cy = node.centre()
        self.x("mousemove", "--window", self.window, str(int(cx)), str(int(cy)))
        time.sleep(0.05)
        self.x("mousedown", "1")
        time.sleep(0.2)  # a slider takes relative motion only once it has seen the press
        for _ in range(steps):
            self.x("mousemove_relative", "--", str(dx // steps), "0")
            time.sleep(0.03)
        self.x("mouseup", "1")

    def screenshot(self, path):
        subprocess.run(["import", "-display", self.display, "-window", self.window, path], check=True)

    def stop(self, sig=signal.SIGTERM, timeout=60):
        self.proc.send_signal(sig)
        code = self.proc.wait(timeout)
        self.out.close()
        return code


def finish(program, server, home):
    """The end of a window test, passed or not: the program stopped if it still runs, the
    server stopped, and `home` removed unless a check failed (then it is kept and named) or
    PM_SHOTS_DIR asked for the screenshots."""
    if program and program.proc.poll() is None:
        program.stop()
    server.stop()
    if failures:
        print("output kept in", home)
    elif "PM_SHOTS_DIR" not in os.environ:
        shutil.rmtree(home, ignore_errors=True)


def find(nodes, name):
    for n in nodes:
        if n.name == name:
            return n
    return None


def image_stats(path):
    """Number of distinct colours and the largest share one colour takes, of a PNG."""
    from PIL import Image
    image = Image.open(path).convert("RGB")
    colours = image.getcolors(maxcolors=1 << 24)
    total = image.width * image.height
    return len(colours), max(c for c, _ in colours) / total
