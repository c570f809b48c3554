"""Sidecars in the real program under its own Xvfb, driven as a user would.

First a plain save: dragging the exposure slider and letting go writes the photo's ".pma"
once, at the release, with the new exposure, indent 2, sorted keys and no final newline.

Then durability: the program is killed (SIGKILL) at random moments while a script drags
sliders and steps through the photos with Space and Shift+Space, and started again. After
every kill each sidecar parses, is in the written form, and holds a state the program has
saved, or the one the interrupted gesture was about to save; no damaged sidecar was set
aside, and the writer's temporary files never number more than the one a killed write
leaves. The kill moments come from a seeded generator; the seed is printed, and
PM_KILL_SEED replays a run. PM_KILL_COUNT sets the number of kills.

Usage: edit_saver_window_test.py BUILD_DIR DNGWRITE [KILLS]"""
import json
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "..", "scripts"))
import pm_window  # noqa: E402
from pm_window import check, failures  # noqa: E402

PHOTOS = ("p0.dng", "p1.dng", "p2.dng")
TEMPORARY = re.compile(r"^\.pelmora-write-[0-9a-f]{2}\.tmp$")  # the atomic writer's temporaries
# Sliders the script drags: how to find each in the UI tree, and the adjustment it sets.
SLIDERS = (("exposure", "base_exposure"), ("Slider: Sharpen Strength", "sharpening_strength"),
           ("Slider: Crop Scale", "crop_scale"))


def written_form(value):
    """The text the program writes for a sidecar object."""
    return json.dumps(value, indent=2, sort_keys=True, ensure_ascii=False)


def read_text(path):
    try:
        with open(path, "rb") as f:
            return f.read().decode("utf-8")
    except FileNotFoundError:
        return None


def saved_by(gesture, before, after, groups):
    """Whether `after` is what the drag `gesture` saves on top of the sidecar text `before`:
    the same but for the dragged slider's group, its adjustment moved the drag's way."""
    key, dx = gesture
    old = json.loads(before) if before else {"edits": [{"adjustments": {}}]}
    if {k: v for k, v in old.items() if k != "edits"} != {k: v for k, v in after.items() if k != "edits"}:
        return before is None
    if len(old["edits"]) != len(after["edits"]) or \
            [dict(e, adjustments=None) for e in old["edits"]] != [dict(e, adjustments=None) for e in after["edits"]]:
        return False
    a, b = old["edits"][0].get("adjustments", {}), after["edits"][0].get("adjustments", {})
    changed = {k for k in set(a) | set(b) if a.get(k) != b.get(k)}
    if key not in b or not changed <= groups[key] | {key}:
        return False
    return key not in a or (b[key] - a[key]) * dx >= 0


def log_time(line):
    """Seconds of the day of a log line, or None for a line without its time."""
    m = re.match(r"^\s*\d+\s+(\d\d):(\d\d):(\d\d),(\d{3}) ", line)
    return None if m is None else int(m[1]) * 3600 + int(m[2]) * 60 + int(m[3]) + int(m[4]) / 1000


def adjustments(text):
    return json.loads(text)["edits"][0].get("adjustments", {})


class Dead(Exception):
    """The program is gone: killed, as planned, or ended by itself."""


class Session:
    """One run of the program on the fixture folder, with the steps a user takes."""

    def __init__(self, build, display, home, folder, timeout, output):
        self.folder, self.timeout = folder, timeout
        self.released = (None, 0.0)  # where and when the mouse button was last let go
        self.program = pm_window.Program(build, display, home, [folder], output=output)

    def alive(self):
        if self.program.proc.poll() is not None:
            raise Dead()

    def wait(self, text, after, timeout=None):
        try:
            return self.program.wait_log(text, timeout or self.timeout, after)
        except TimeoutError:
            self.alive()
            raise

    def x(self, *args):
        try:
            return self.program.x(*args)
        except subprocess.CalledProcessError:
            self.alive()
            raise

    def open_develop(self, shown="Texture ready for develop"):
        """Opens the first photo in develop in a window tall enough to show the exposure
        slider without scrolling; returns once the develop image `shown` is logged."""
        self.program.find_window(self.timeout)
        self.x("windowsize", self.program.window, "1200", "1000")
        self.wait("Grid children: 7", 0)
        self.wait("Frame ", 0)
        # The grid takes keys once its first tiles are laid out: press Return until it is heard.
        for _ in range(int(self.timeout)):
            at = len(self.program.log())
            self.x("key", "--window", self.program.window, "Return")
            try:
                self.wait("Executing keyboard shortcut Open photo in Develop", at, 1)
                break
            except TimeoutError:
                pass
        else:
            self.alive()
            raise TimeoutError("Return did not open develop within %d s" % self.timeout)
        self.wait(shown, at)

    def drag(self, centre, dx, steps):
        """Presses on a slider, moves by dx in steps, lets go; returns where the log stood
        at the press and at the release."""
        cx, cy = centre
        # A press soon after a release at the same place is a double click: it resets the slider.
        if self.released[0] == centre:
            time.sleep(max(0.0, self.released[1] + 0.7 - time.monotonic()))
        self.x("mousemove", "--window", self.program.window, str(int(cx)), str(int(cy)))
        time.sleep(0.05)
        pressed = len(self.program.log())
        self.x("mousedown", "1")
        time.sleep(0.15)  # a slider takes relative motion only once it has seen the press
        for _ in range(steps):
            self.x("mousemove_relative", "--", str(dx // steps), "0")
            time.sleep(0.03)
        released = len(self.program.log())
        self.x("mouseup", "1")
        self.released = (centre, time.monotonic())
        return pressed, released

    def step(self, key):
        """Space or Shift+Space: the photo left is written; a new one, when there is one, shown."""
        at = len(self.program.log())
        self.x("key", "--window", self.program.window, key)
        self.wait("Wrote ", at)
        line = self.wait("current index=", at)
        index = int(re.match(r"\d+", self.program.log()[line + len("current index="):]).group())
        if (key == "space" and index + 1 < len(PHOTOS)) or (key != "space" and index > 0):
            self.wait("Texture ready for develop", at)


def main():
    build, dngwrite = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    kills = int(os.environ.get("PM_KILL_COUNT", sys.argv[3] if len(sys.argv) > 3 else "30"))
    seed = int(os.environ.get("PM_KILL_SEED", "20261230"))
    missing = pm_window.missing_prerequisite(build)
    if missing:
        print("skipped: " + missing)
        return 0
    print("seed %d (PM_KILL_SEED), %d kills (PM_KILL_COUNT)" % (seed, kills), flush=True)
    home = tempfile.mkdtemp(prefix="pelmora-edit-saver-")
    folder = os.path.join(home, "FIX")
    os.makedirs(folder)
    for name in PHOTOS:
        subprocess.run([dngwrite, os.path.join(folder, name), "--size", "600x400"], check=True,
                       stdout=subprocess.DEVNULL)
    # No tips: an offered tip flies a light bulb across the photo.
    prefs = os.path.join(home, ".local", "share", "Brightfold", "Pelmora")
    os.makedirs(prefs)
    with open(os.path.join(prefs, "config.json"), "w") as f:
        json.dump({"ui_enable_usage_hints": "false"}, f)
    sidecars = {name: os.path.join(folder, name + ".pma") for name in PHOTOS}
    server = pm_window.Xvfb()
    session = None
    try:
        # The plain save, and where the sliders are.
        session = Session(build, server.display, home, folder, 60, "plain-save.txt")
        program = session.program
        session.open_develop()
        tree = program.ui_tree()
        for _ in range(10):  # the panes take their sizes over a few frames
            time.sleep(0.5)
            again = program.ui_tree()
            if [(n.name, n.x, n.y, n.w, n.h) for n in again] == [(n.name, n.x, n.y, n.w, n.h) for n in tree]:
                break
            tree = again
        # The develop image at the settled size: a later session waits for it before it drags.
        log = program.log()
        shown = re.findall(r"Texture ready for develop: \d+ x \d+", log)[-1]
        # From the start to that image, by the log's clock: the tree prints above took their time.
        stamps = [log_time(line) for line in log.splitlines() if log_time(line) is not None]
        settled = [log_time(line) for line in log.splitlines() if shown in line][0]
        opened = settled - stamps[0] + 0.3  # and the time before the first line
        colour = pm_window.find(tree, "ColorCor Subcnt")
        colour_sliders = [n for n in colour.children if n.name == "Slider"] if colour else []
        centres = {}
        for find, key in SLIDERS:
            node = colour_sliders[3] if find == "exposure" and len(colour_sliders) > 3 else pm_window.find(tree, find)
            check(node is not None and node.y + node.h < 1000, "the develop panel shows the %s slider" % key)
            if node is None:
                return 1
            centres[key] = node.centre()

        # Opening the photo wrote its sidecar as opened (the lens choice is settled then).
        fresh = read_text(sidecars["p0.dng"])
        before = time.monotonic()
        pressed, released = session.drag(centres["base_exposure"], 80, 10)
        session.wait("Wrote %s." % sidecars["p0.dng"], released)
        action_time = time.monotonic() - before
        time.sleep(0.5)
        check(program.log()[pressed:released].count("Wrote ") == 0, "nothing is written while the slider is dragged")
        check(program.log()[released:].count("Wrote ") == 1, "the release writes the sidecar once")
        text = read_text(sidecars["p0.dng"])
        value = json.loads(text) if text else {}
        exposure = adjustments(text).get("base_exposure", 0) if text else 0
        check(exposure > 0, "after the release the sidecar holds the new exposure: %r" % exposure)
        check(text == written_form(value), "the sidecar has indent 2, sorted keys and no final newline")
        # What each slider's drag adds to a sidecar: its adjustment and the others of its group.
        groups = {}
        keys = set(adjustments(text)) if text else set()
        groups["base_exposure"] = keys
        for _, key in SLIDERS[1:]:
            _, at = session.drag(centres[key], 60, 6)
            session.wait("Wrote %s." % sidecars["p0.dng"], at)
            now = set(adjustments(read_text(sidecars["p0.dng"])))
            groups[key] = now - keys
            keys = now
            check(key in groups[key], "dragging %s writes it to the sidecar" % key)
        check(program.stop() == 0, "the program ends with status 0")
        session = None
        print("opening in develop took %.1f s, a drag and its save %.1f s" % (opened, action_time), flush=True)

        # Durability: kills at random moments of a session of opening and gestures.
        last = {name: read_text(path) for name, path in sidecars.items()}  # as the script last read them
        window = opened + 5 * action_time
        held = {name: set() for name in PHOTOS}  # the distinct states each sidecar was read in
        most_temporaries = rounds = unread = 0
        moments = {}  # what the script was doing when the kills came
        sessions_started = time.monotonic()
        for round_number in range(kills):
            round_started = time.monotonic()
            # Each round draws from its own generator: the same seed gives it the same moment and
            # gestures whatever the rounds before it met.
            rng = random.Random("%d/%d" % (seed, round_number))
            moment = rng.uniform(0.0, window)
            plan = [rng.choice(("drag", "drag", "space", "shift+space")) for _ in range(40)]
            session = Session(build, server.display, home, folder, 60, "killed.txt")
            program = session.program
            killer = threading.Timer(moment, lambda p=program.proc: p.send_signal(signal.SIGKILL))
            killer.start()
            gesture = None  # the slider being dragged, and which way, until its save is read
            doing = "starting"
            try:
                session.open_develop(shown)
                for action in plan:
                    doing = action
                    if action == "drag":
                        key = rng.choice(SLIDERS)[1]
                        dx = rng.choice((-1, 1)) * rng.randint(15, 90)
                        gesture = (key, dx)
                        _, at = session.drag(centres[key], dx, rng.randint(3, 10))
                        session.wait("Wrote ", at)
                    else:
                        session.step(action)
                    last = {name: read_text(path) for name, path in sidecars.items()}
                    for name, text in last.items():
                        held[name].add(text)
                    gesture = None
                session.alive()
                check(False, "round %d: the kill comes before the plan ends" % round_number)
            except Dead:
                pass
            except (TimeoutError, subprocess.CalledProcessError) as e:
                if program.proc.poll() is None:
                    check(False, "round %d: %s" % (round_number, e))
                    program.proc.kill()
            killer.join()
            code = program.proc.wait(60)
            program.out.close()
            server.release_input()
            if code != -signal.SIGKILL:
                check(False, "round %d: the program ended by itself (%r) before its kill at %.2f s"
                      % (round_number, code, moment))
                print("\n".join(program.log().splitlines()[-30:]))

            # Every sidecar whole, in the written form, and the state the script last read or
            # the one the interrupted gesture saved on top of it.
            for name, path in sidecars.items():
                text = read_text(path)
                what = "round %d (kill at %.2f s): %s" % (round_number, moment, name)
                if text == last[name]:
                    continue
                if text is None:
                    check(False, "%s is still there" % what)
                    continue
                try:
                    value = json.loads(text)
                except ValueError as e:
                    check(False, "%s parses: %s" % (what, e))
                    continue
                check(text == written_form(value), "%s is in the written form" % what)
                # A photo opened for the first time is written as opened.
                admitted = (last[name] is None and text == fresh) or \
                    (gesture is not None and saved_by(gesture, last[name], value, groups))
                check(admitted, "%s holds the state before or after its last save (%s)" % (what, gesture))
                if not admitted:
                    print("last read:\n%s\nnow:\n%s" % (last[name], text))
                last[name] = text
                unread += 1
            moments[doing] = moments.get(doing, 0) + 1
            print("round %d: killed at %.2f s while %s; the round took %.1f s"
                  % (round_number, moment, doing, time.monotonic() - round_started), flush=True)
            names = os.listdir(folder)
            temporaries = [n for n in names if TEMPORARY.match(n)]
            for where in (temporaries, [n for n in os.listdir(prefs) if TEMPORARY.match(n)]):
                most_temporaries = max(most_temporaries, len(where))
                if len(where) > 1:
                    check(False, "round %d: at most the killed write's temporary is left: %r" % (round_number, where))
            # Beside the photos and their sidecars only the folder's thumbnail cache, made when
            # the grid showed before develop opened.
            kept = set(PHOTOS) | {n + ".pma" for n in PHOTOS} | {"pelmora.thumb_db"}
            unexpected = sorted(set(names) - kept - set(temporaries))
            if unexpected:
                check(False, "round %d: nothing else is left in the folder: %r" % (round_number, unexpected))
            rounds += 1
            if failures:
                break
        session = None
        if kills:
            spent = time.monotonic() - sessions_started
            print("%d kills in %.0f s (%.1f s each), at moments within %.1f s of the start, while %s; "
                  "%d found a save the script had not read; states read: %s; most temporaries left: %d"
                  % (rounds, spent, spent / rounds, window, moments, unread,
                     {n: len(s) for n, s in held.items()}, most_temporaries), flush=True)
            check(most_temporaries <= 1, "the kills never left more than one temporary file (%d)" % most_temporaries)

            # A plain save after the kills: it takes over or removes the temporary left.
            session = Session(build, server.display, home, folder, 60, "after-kills.txt")
            program = session.program
            session.open_develop(shown)
            _, at = session.drag(centres["base_exposure"], -40, 5)
            session.wait("Wrote ", at)
            left = [n for n in os.listdir(folder) if TEMPORARY.match(n)]
            check(left == [], "the next save leaves no temporary file: %r" % left)
            check(program.stop() == 0, "the program ends with status 0 after the kills")
            session = None
    finally:
        if session is not None and session.program.proc.poll() is None:
            print("\n".join(session.program.log().splitlines()[-30:]))
            session.program.stop(timeout=30)
        server.stop()
    if failures:
        print("%d failed; output kept in %s" % (len(failures), home))
        return 1
    shutil.rmtree(home, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
