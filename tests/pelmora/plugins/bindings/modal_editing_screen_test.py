"""Modal slider editing in the real program under its own Xvfb, on a real raw photo in the
develop workspace: `e` outlines the exposure slider and captures the pointer, mouse motion
brightens the photo, a left click writes the change to the ".pma" sidecar and gives the
pointer back where it was, and a right click after more motion puts the sidecar back byte for
byte.

Usage: modal_editing_screen_test.py BUILD_DIR SAMPLES_DIR"""
import json
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "..", "scripts"))
import pm_window  # noqa: E402
from pm_window import check, failures  # noqa: E402


def pointer(program):
    out = program.x("getmouselocation", "--shell")
    values = dict(line.split("=") for line in out.split())
    return int(values["X"]), int(values["Y"])


def mean_luminance(path, box):
    from PIL import Image
    image = Image.open(path).convert("L").crop(box)
    pixels = list(image.getdata())
    return sum(pixels) / len(pixels)


def outline_rows(path, x0):
    """Rows right of x0 that hold a long run of the accent colour: the top and bottom edges of
    a slider's selected outline."""
    from PIL import Image
    image = Image.open(path).convert("RGB")
    rows = []
    for y in range(image.height):
        run = best = 0
        for x in range(x0, image.width):
            r, g, b = image.getpixel((x, y))
            accent = r >= 150 and r - b >= 60 and abs(g - (r + b) / 2) < 40
            run = run + 1 if accent else 0
            best = max(best, run)
        if best >= 150:
            rows.append(y)
    return rows


def main():
    build, samples = os.path.abspath(sys.argv[1]), os.environ.get("PM_SAMPLES_DIR", sys.argv[2])
    missing = pm_window.missing_prerequisite(build)
    if missing:
        print("skipped: " + missing)
        return 0
    raw = os.path.join(samples, "colorchart.dng")
    if not os.path.exists(raw):
        print("skipped: no sample raw at %s" % raw)
        return 0
    home = tempfile.mkdtemp(prefix="pelmora-modal-")
    shots = os.environ.get("PM_SHOTS_DIR", home)
    folder = os.path.join(home, "FIX")
    os.makedirs(folder)
    shutil.copy(raw, folder)
    sidecar = os.path.join(folder, "colorchart.dng.pma")
    server = pm_window.Xvfb()
    program = None
    try:
        program = pm_window.Program(build, server.display, home, [folder])
        program.wait_grid()
        program.key("Return")
        program.wait_log("Texture ready for develop", 90)
        time.sleep(2)  # the settled render and the hints drawn
        tree = program.ui_tree()
        canvas = pm_window.find(tree, "ImageCanvas")
        check(canvas is not None, "the develop workspace shows the photo canvas")
        box = (int(canvas.x + canvas.w * 0.3), int(canvas.y + canvas.h * 0.35), int(canvas.x + canvas.w * 0.7),
               int(canvas.y + canvas.h * 0.65))
        right = int(canvas.x + canvas.w) + 10  # the adjustments panel
        program.x("mousemove", "--window", program.window, str(int(canvas.x + canvas.w / 2)),
                  str(int(canvas.y + canvas.h / 2)))
        time.sleep(0.3)
        home_pointer = pointer(program)

        def shot(name):
            path = os.path.join(shots, "modal-%s.png" % name)
            program.screenshot(path)
            return path

        def settle(text, quiet=1.0, timeout=20):
            """Waits until `text` stops appearing in the log."""
            count, since, end = program.log().count(text), time.monotonic(), time.monotonic() + timeout
            while time.monotonic() - since < quiet and time.monotonic() < end:
                time.sleep(0.1)
                n = program.log().count(text)
                if n != count:
                    count, since = n, time.monotonic()

        def drag_right(steps):
            for _ in range(steps):
                program.x("mousemove_relative", "--", "10", "0")
                time.sleep(0.04)
            settle("Texture ready for develop")

        # `e` alone: the slider is outlined; a right click without motion takes the outline away.
        program.key("e")
        time.sleep(1.0)  # the highlight pulse is over
        armed = shot("armed")
        program.x("click", "3")
        time.sleep(0.8)
        plain = shot("plain")
        rows, before_rows = outline_rows(armed, right), outline_rows(plain, right)
        check(len(rows) >= 2 and 15 <= rows[-1] - rows[0] <= 40 and not before_rows,
              "e outlines one slider of the adjustments panel (rows %s, after the cancel %s)" % (rows[:6], before_rows[:6]))
        check(pointer(program) == home_pointer, "the pointer is back after a cancel: %r" % (pointer(program),))
        before = mean_luminance(plain, box)

        # Motion brightens the photo; a left click keeps it and writes the sidecar.
        writes = program.log().count("Wrote ")
        program.key("e")
        time.sleep(0.3)
        drag_right(10)
        adjusting = shot("adjusting")
        brighter = mean_luminance(adjusting, box)
        # The same render twice differs by nothing; under load the same motion has moved the
        # value less (4.7 levels once, against 5 asked), so the margin is small.
        check(brighter > before + 2, "motion brightens the photo (%.1f -> %.1f)" % (before, brighter))
        program.x("click", "1")
        deadline = time.monotonic() + 10
        while program.log().count("Wrote ") == writes and time.monotonic() < deadline:
            time.sleep(0.1)
        time.sleep(0.5)
        check(os.path.exists(sidecar), "the click wrote %s" % os.path.basename(sidecar))
        with open(sidecar, "rb") as f:
            confirmed = f.read()
        exposure = json.loads(confirmed)["edits"][0]["adjustments"].get("base_exposure", 0)
        check(exposure > 0.2, "the sidecar holds the new exposure (%r)" % exposure)
        check(pointer(program) == home_pointer, "the pointer is back after a confirm: %r" % (pointer(program),))
        settle("Texture ready for develop")
        committed = shot("committed")

        # More motion, then a right click: the photo and its sidecar are as they were.
        writes = program.log().count("Wrote ")
        program.key("e")
        time.sleep(0.3)
        drag_right(10)
        more = mean_luminance(shot("cancelling"), box)
        check(more > brighter + 2, "more motion brightens it further (%.1f)" % more)
        program.x("click", "3")
        deadline = time.monotonic() + 10
        while program.log().count("Wrote ") == writes and time.monotonic() < deadline:
            time.sleep(0.1)
        time.sleep(0.5)
        with open(sidecar, "rb") as f:
            check(f.read() == confirmed, "after the right click the sidecar is byte-identical to the confirmed one")
        settle("Texture ready for develop")
        restored = mean_luminance(shot("restored"), box)
        check(abs(restored - mean_luminance(committed, box)) < 1.0,
              "the photo is drawn as confirmed again (%.1f)" % restored)
        check(pointer(program) == home_pointer, "the pointer is back: %r" % (pointer(program),))
        code = program.stop()
        program = None
        check(code == 0, "the program ends cleanly (%r)" % code)
    finally:
        if program:
            program.stop()
        server.stop()
    if failures:
        print("%d check(s) failed; shots in %s" % (len(failures), shots))
        return 1
    if shots != home:
        shutil.rmtree(home, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
