"""The develop keys in the real program under its own Xvfb, driven as a user would: Space and
Shift+Space step to the next and previous photo, holding Escape shows the photo before its
edit (the same unedited picture for two photos edited apart), holding z zooms in until it is
let go. Three synthetic DNGs of one scene, two of them with sidecars that brighten and darken
them. Screenshots are compared over the photo canvas.

Usage: develop_keys_window_test.py BUILD_DIR DNGWRITE"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "..", "scripts"))
import pm_window  # noqa: E402
from pm_window import check, failures  # noqa: E402


def difference(a, b, box):
    """Mean absolute difference per channel (0-255) of two screenshots over the box."""
    from PIL import Image, ImageChops, ImageStat
    ia = Image.open(a).convert("RGB").crop(box)
    ib = Image.open(b).convert("RGB").crop(box)
    return sum(ImageStat.Stat(ImageChops.difference(ia, ib)).mean) / 3


def main():
    build, dngwrite = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    missing = pm_window.missing_prerequisite(build)
    if missing:
        print("skipped: " + missing)
        return 0
    home = tempfile.mkdtemp(prefix="pelmora-develop-keys-")
    shots = os.environ.get("PM_SHOTS_DIR", home)
    folder = os.path.join(home, "FIX")
    os.makedirs(folder)
    # p0 brightened, p1 darkened, p2 as shot: three different pictures of one scene.
    for i, exposure in enumerate((1.5, -1.5, None)):
        path = os.path.join(folder, "p%d.dng" % i)
        subprocess.run([dngwrite, path, "--size", "900x600"], check=True, stdout=subprocess.DEVNULL)
        if exposure is not None:
            with open(path + ".pma", "w") as f:
                json.dump({"edits": [{"adjustments": {"base_exposure": exposure}, "rating": 0, "rejected": False}]}, f)
    # No tips: an offered tip flies a light bulb across the photo.
    prefs = os.path.join(home, ".local", "share", "Brightfold", "Pelmora")
    os.makedirs(prefs)
    with open(os.path.join(prefs, "config.json"), "w") as f:
        json.dump({"ui_enable_usage_hints": "false"}, f)
    server = pm_window.Xvfb()
    program = None
    try:
        program = pm_window.Program(build, server.display, home, [folder])
        program.wait_grid()

        def shown(after):
            """Waits for the develop image that follows the log position `after`, then a frame."""
            program.wait_log("Texture ready for develop", 60, after)
            time.sleep(0.6)

        def shot(name, quiet=1.0, timeout=30):
            """A screenshot once no new develop image has come for `quiet` seconds: the fades,
            the zoom's animation and their renders are over."""
            deadline = time.monotonic() + timeout
            seen = program.log().count("Texture ready for develop")
            calm_since = time.monotonic()
            while time.monotonic() < deadline and time.monotonic() - calm_since < quiet:
                time.sleep(0.1)
                now = program.log().count("Texture ready for develop")
                if now != seen:
                    seen, calm_since = now, time.monotonic()
            time.sleep(0.2)  # the frame that shows the last image
            path = os.path.join(shots, name + ".png")
            program.screenshot(path)
            return path

        at = len(program.log())
        program.key("Return")
        shown(at)
        tree = program.ui_tree()
        check(pm_window.find(tree, "Develop Workspace Root Container") is not None, "Return opens the develop workspace")
        canvas = pm_window.find(tree, "ImageCanvas")
        check(canvas is not None, "the develop workspace has its photo canvas")
        if canvas is None:
            return 1
        box = (int(canvas.x) + 20, int(canvas.y) + 20, int(canvas.x + canvas.w) - 20, int(canvas.y + canvas.h) - 20)
        cx, cy = canvas.centre()
        program.x("mousemove", "--window", program.window, str(int(cx)), str(int(cy)))
        time.sleep(0.3)
        first = shot("develop-p0")

        # Space: the next photo, and once more; Shift+Space back.
        steps = []
        for key, text, name in (("space", "current index=0", "develop-p1"), ("space", "current index=1", "develop-p2"),
                                ("shift+space", "Prev photo: current index=2", "develop-p1-again")):
            at = len(program.log())
            program.key(key)
            program.wait_log("Executing keyboard shortcut %s" % ("Next photo" if key == "space" else "Previous photo"),
                             10, at)
            try:
                program.wait_log(text, 10, at)
                check(True, "%s steps from the photo at %s" % (key, text))
            except TimeoutError:
                check(False, "%s steps from the photo at %s" % (key, text))
            shown(at)
            steps.append(shot(name))
        p1, p2, p1_again = steps
        check(difference(first, p1, box) > 8, "the next photo looks different (%.1f)" % difference(first, p1, box))
        check(difference(p1, p2, box) > 8, "and the one after it too (%.1f)" % difference(p1, p2, box))
        check(difference(p1, p1_again, box) < 2, "Shift+Space shows the previous one again (%.1f)"
              % difference(p1, p1_again, box))

        # Escape held on p1 (darkened): the unedited picture; let go: the edit again.
        def before_view(name):
            at = len(program.log())
            program.x("keydown", "Escape")
            time.sleep(0.8)
            path = shot(name)
            program.x("keyup", "Escape")
            shown(at)
            return path

        before_p1 = before_view("develop-p1-before")
        after_p1 = shot("develop-p1-after")
        check(difference(p1_again, before_p1, box) > 8, "holding Escape shows another picture (%.1f)"
              % difference(p1_again, before_p1, box))
        check(difference(p1_again, after_p1, box) < 2, "letting go shows the edit again (%.1f)"
              % difference(p1_again, after_p1, box))

        at = len(program.log())
        program.key("shift+space")
        shown(at)
        before_p0 = before_view("develop-p0-before")
        check(difference(before_p0, before_p1, box) < 2, "the photos edited apart look the same before their edits (%.1f)"
              % difference(before_p0, before_p1, box))

        # z held over the photo: 1:1 about the pointer; let go: fitted again.
        time.sleep(0.5)
        fitted = shot("develop-p0-fitted")
        at = len(program.log())
        program.x("keydown", "z")
        time.sleep(1.0)
        zoomed = shot("develop-p0-zoomed")
        program.x("keyup", "z")
        time.sleep(1.0)
        unzoomed = shot("develop-p0-unzoomed")
        check(difference(fitted, zoomed, box) > 4, "holding z zooms in (%.1f)" % difference(fitted, zoomed, box))
        check(difference(fitted, unzoomed, box) < 2, "letting z go zooms out (%.1f)" % difference(fitted, unzoomed, box))

        code = program.stop()
        check(code == 0, "the program ends with status 0 (%r)" % code)
        program = None
    finally:
        if program is not None:
            print("\n".join(program.log().splitlines()[-30:]))
            program.stop(timeout=30)
        server.stop()
    if failures:
        print("%d failed; screenshots in %s" % (len(failures), shots))
        return 1
    if "PM_SHOTS_DIR" not in os.environ:
        shutil.rmtree(home, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
