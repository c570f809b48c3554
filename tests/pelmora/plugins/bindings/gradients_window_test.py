"""The gradient masks in the real program under its own Xvfb, driven as a user would: a raw
photo opened in develop, `g` shows the overlay's hint, `a` and the menu's "Linear" add a
linear mask whose handles show and drag, a plain hover draws the mask in the hovered colour,
and the sidecar holds the mask as dragged, written once at the release. Screenshots are compared step by step within the canvas.

Usage: gradients_window_test.py BUILD_DIR DNGWRITE"""
import json
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "..", "scripts"))
import pm_window  # noqa: E402
from pm_window import check, failures  # noqa: E402


def differing_pixels(a, b, box):
    from PIL import Image, ImageChops
    crop = [Image.open(p).convert("RGB").crop(box) for p in (a, b)]
    diff = ImageChops.difference(*crop).convert("L")
    return sum(1 for v in diff.getdata() if v > 24)


def hovered_pixels(path, box):
    """Pixels of the hovered mask's inner colour, 0xfff02dff (red ff, green 2d, blue f0)."""
    from PIL import Image
    image = Image.open(path).convert("RGB").crop(box)
    return sum(1 for r, g, b in image.getdata() if r > 243 and abs(g - 45) <= 12 and abs(b - 240) <= 12)


def sidecar_gradients(path):
    with open(path) as f:
        stored = json.load(f)
    return stored["edits"][0]["adjustments"].get("linear_gradients", [])


def main():
    build, dngwrite = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    missing = pm_window.missing_prerequisite(build)
    if missing:
        print("skipped: " + missing)
        return 0
    home = tempfile.mkdtemp(prefix="pelmora-gradients-")
    shots_dir = os.environ.get("PM_SHOTS_DIR", home)
    folder = os.path.join(home, "FIX")
    os.makedirs(folder)
    raw = os.path.join(folder, "p0.dng")
    subprocess.run([dngwrite, raw, "--size", "600x400"], check=True, stdout=subprocess.DEVNULL)
    sidecar = raw + ".pma"
    server = pm_window.Xvfb()
    program = None
    try:
        program = pm_window.Program(build, server.display, home, [folder])
        program.wait_grid()
        program.key("Return")  # the focussed photo into develop
        program.wait_log("Texture ready for develop", timeout=60)
        time.sleep(1.0)
        program.ui_tree()  # the panels fill in and the layout settles after the first print
        time.sleep(1.0)
        canvas = pm_window.find(program.ui_tree(), "ImageCanvas")
        check(canvas is not None, "develop shows the photo canvas")
        if canvas is None:
            return 1
        box = (int(canvas.x), int(canvas.y), int(canvas.x + canvas.w), int(canvas.y + canvas.h))
        mx, my = canvas.centre()
        shots = iter(range(1, 100))

        def shot(name):
            path = os.path.join(shots_dir, "%d-%s.png" % (next(shots), name))
            program.screenshot(path)
            return path

        def shot_until(name, condition, timeout=15):
            # Under Xvfb the last frame drawn reaches the window only with the next one: the
            # status message of F1 (the tree print) draws a few more.
            deadline = time.monotonic() + timeout
            while True:
                path = shot(name)
                if condition(path) or time.monotonic() > deadline:
                    return path
                program.key("F1")
                time.sleep(0.5)

        def move(x, y):
            program.x("mousemove", "--window", program.window, str(int(x)), str(int(y)))
            time.sleep(0.15)

        move(mx, my)
        photo = shot("develop")
        program.key("g")
        hint = shot_until("gradient-hint", lambda p: differing_pixels(photo, p, box) > 2000)
        check(differing_pixels(photo, hint, box) > 2000, "g shows the overlay's hint over the photo")

        program.key("a")
        menu = shot_until("add-menu", lambda p: differing_pixels(hint, p, box) > 2000)
        check(differing_pixels(hint, menu, box) > 2000, "a shows the add menu at the mouse")
        tree = program.ui_tree()
        check(pm_window.find(tree, "PieMenuPopup") is not None and
              len([n for n in tree if n.name == "PieMenuSlot"]) == 3, "the menu has three items")
        # "Linear" is the ring's first item, straight above the centre.
        move(mx, my - 85)
        program.x("click", "1")
        added = shot_until("linear-added", lambda p: differing_pixels(hint, p, box) > 2000)
        check(differing_pixels(hint, added, box) > 2000, "choosing Linear replaces the hint by the mask's handles")
        check(pm_window.find(program.ui_tree(), "PieMenuPopup") is None, "the menu closed")
        check(os.path.exists(sidecar), "the sidecar is written")
        masks = sidecar_gradients(sidecar) if os.path.exists(sidecar) else []
        check(len(masks) == 1, "the sidecar holds one linear mask: %r" % masks)
        if len(masks) != 1:
            return 1
        p0, p1 = masks[0]["p0"], masks[0]["p1"]
        check(abs(p1[0] - p0[0] - 0.1) < 1e-3 and abs(p1[1] - p0[1]) < 1e-6,
              "its ends lie 0.1 apart across the mouse: %r %r" % (p0, p1))

        # Mask to window: the middle of the mask is where the menu opened; the 600 x 400 photo
        # is fitted into the canvas at 0.97.
        fit = 0.97 * min(canvas.w / 600.0, canvas.h / 400.0)
        width, height = 600 * fit, 400 * fit
        centre = ((p0[0] + p1[0]) / 2, (p0[1] + p1[1]) / 2)

        def on_screen(p):
            return mx + (p[0] - centre[0]) * width, my + (p[1] - centre[1]) * height

        # Nothing selected, no button held: the mask under the pointer shows the hovered colour.
        move(mx, my + height * 0.4)
        program.x("click", "1")
        time.sleep(0.3)
        hx, hy = on_screen(p1)
        near = (int(hx - 30), int(hy - 30), int(hx + 90), int(hy + 70))
        move(hx + 2, hy + 1)
        hovered = shot_until("hovered", lambda p: hovered_pixels(p, near) > 10)
        check(hovered_pixels(hovered, near) > 10 and hovered_pixels(added, near) == 0,
              "a plain hover draws the mask in the hovered colour (%d pixels, %d before)"
              % (hovered_pixels(hovered, near), hovered_pixels(added, near)))

        # Drag p1 by (60, 40) and let go: the sidecar holds the end where it was let go.
        writes = program.log().count("Wrote ")
        program.x("mousedown", "1")
        for _ in range(10):
            program.x("mousemove_relative", "--", "6", "4")
            time.sleep(0.03)
        program.x("mouseup", "1")
        dragged = shot_until("dragged", lambda p: differing_pixels(added, p, near) > 100)
        check(differing_pixels(added, dragged, near) > 100, "the dragged end moves on screen")
        deadline = time.monotonic() + 10
        while program.log().count("Wrote ") == writes and time.monotonic() < deadline:
            time.sleep(0.1)
        time.sleep(0.5)  # a second write would come with the release's frame
        q1 = sidecar_gradients(sidecar)[0]["p1"]
        check(abs(q1[0] - p1[0] - 60 / width) < 0.01 and abs(q1[1] - p1[1] - 40 / height) < 0.01,
              "p1 moved by the drag: %r -> %r" % (p1, q1))
        check(program.log().count("Wrote ") == writes + 1, "the drag wrote the sidecar once, at the release")
        check(program.stop() == 0, "SIGTERM ends the program with status 0")
    finally:
        pm_window.finish(program, server, home)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
