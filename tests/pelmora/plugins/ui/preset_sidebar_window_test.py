"""Presets and copied adjustments in the program under its own Xvfb, driven as a user would:
a preset saved from the create-preset panel appears in the develop sidebar with a preview of
the photo, and in the grid's; clicking it in develop changes another photo and its ".pma";
"copy_crop" on one photo and "paste" on another change only the crop groups of the other's
".pma", though the first photo's sharpening was changed too.

Usage: preset_sidebar_window_test.py BUILD_DIR DNGWRITE"""
import json
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "..", "scripts"))
import pm_window  # noqa: E402
from pm_window import check, failures  # noqa: E402


def sidecar(folder, name):
    path = os.path.join(folder, name + ".pma")
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return json.load(f)["edits"][0]["adjustments"]


def wait_for(condition, timeout=20):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    return condition()


def region_stats(path, node):
    """Colours and largest one-colour share of a node's rectangle in a screenshot."""
    from PIL import Image
    image = Image.open(path).convert("RGB").crop((int(node.x), int(node.y), int(node.x + node.w),
                                                   int(node.y + node.h)))
    colours = image.getcolors(maxcolors=1 << 24)
    return len(colours), max(c for c, _ in colours) / (image.width * image.height)


def main():
    build, dngwrite = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    missing = pm_window.missing_prerequisite(build)
    if missing:
        print("skipped: " + missing)
        return 0
    home = tempfile.mkdtemp(prefix="pelmora-presets-")
    shots = os.environ.get("PM_SHOTS_DIR", home)
    folder = os.path.join(home, "photos")
    os.makedirs(folder)
    for i in range(3):
        subprocess.run([dngwrite, os.path.join(folder, "p%d.dng" % i), "--size", "600x400"], check=True,
                       stdout=subprocess.DEVNULL)
    presets = os.path.join(home, ".local/share/Brightfold/Pelmora/presets")
    server = pm_window.Xvfb()
    program = None
    try:
        program = pm_window.Program(build, server.display, home, [folder])
        program.wait_grid(1)

        def shot(name):
            path = os.path.join(shots, name + ".png")
            program.screenshot(path)
            return path

        def tile(tree, index, masonry="Presets"):
            node = pm_window.find(tree, masonry)
            tiles = [c for c in node.children if c.name == "Container"] if node else []
            return tiles[index] if index < len(tiles) else None

        def bar(line):
            program.key("F3")
            time.sleep(0.3)
            program.x("type", "--window", program.window, "--delay", "20", line)
            time.sleep(0.2)
            program.key("Return")
            time.sleep(0.8)

        def settled_tree():
            """The tree once a second print finds every component where the first did: the
            develop panes take their widths over a few frames."""
            tree = program.ui_tree()
            for _ in range(8):
                time.sleep(0.5)
                again = program.ui_tree()
                if [(n.name, n.x, n.y, n.w, n.h) for n in again] == [(n.name, n.x, n.y, n.w, n.h) for n in tree]:
                    return again
                tree = again
            return tree

        def develop(index):
            """From the grid: the photo's tile, then Return."""
            tree = program.ui_tree()
            grid = [n for n in tree if n.name == "Masonry"][0]
            program.click([c for c in grid.children if c.name == "Container"][index])
            time.sleep(0.3)
            program.key("Return")
            time.sleep(1)
            return settled_tree()

        # p0 in develop: crop-in and sharpening up, by dragging their sliders.
        tree = develop(0)
        check(pm_window.find(tree, "Develop Workspace Root Container") is not None, "p0 is in develop")
        program.drag(pm_window.find(tree, "Slider: Crop Scale"), 60)
        time.sleep(0.5)
        program.drag(pm_window.find(tree, "Slider: Sharpen Strength"), 60)
        time.sleep(0.5)
        p0 = wait_for(lambda: (sidecar(folder, "p0.dng") or {}).get("sharpening_strength") and sidecar(folder, "p0.dng"))
        check(bool(p0) and p0.get("crop_scale", 1) > 1 and p0.get("sharpening_strength", 0.2) > 0.2,
              "dragging wrote p0's crop-in and sharpening: %r" % (
                  {k: p0.get(k) for k in ("crop_scale", "sharpening_strength")} if p0 else None))
        p0 = p0 or {}

        # Create preset: a name, only the composition group, Save.
        button = pm_window.find(tree, "Create preset")
        program.click(button)
        time.sleep(0.5)
        program.x("type", "--window", program.window, "--delay", "20", "Tight")
        time.sleep(0.3)
        # The name field has the keys; a press on the popup's margin (it opens beside the
        # button) takes them back, so that F1 prints the tree.
        program.x("mousemove", "--window", program.window, str(int(button.x + button.w + 3)), str(int(button.y + 3)))
        program.x("click", "1")
        time.sleep(0.3)
        tree = settled_tree()
        program.click(pm_window.find(tree, "Uncheck all"))
        time.sleep(0.3)
        program.click(pm_window.find(tree, "Composition"))
        time.sleep(0.3)
        shot("create-preset")
        program.click(pm_window.find(tree, "Save"))
        time.sleep(1.5)
        stored_file = os.path.join(presets, "Tight.json")
        check(os.path.exists(stored_file), "Save wrote Tight.json")
        stored = json.load(open(stored_file))["adjustments"] if os.path.exists(stored_file) else {}
        check(stored.get("crop_scale") == p0.get("crop_scale") and "sharpening_strength" not in stored,
              "the preset holds the composition only: %r" % sorted(stored.keys()))
        tree = program.ui_tree()
        preview = tile(tree, 0)
        check(preview is not None and tile(tree, 1) is None, "the develop sidebar shows one preset tile")
        path = shot("develop-preset")
        if preview:
            image = [c for c in preview.children if c.name == "Image"]
            colours, largest = region_stats(path, image[0] if image else preview)
            check(colours > 200 and largest < 0.5,
                  "its preview is a picture of the photo (%d colours, %.0f%% one)" % (colours, largest * 100))

        # The grid's sidebar previews the grid's photo with the preset.
        program.click(pm_window.find(tree, "Grid"))
        time.sleep(1.5)
        tree = program.ui_tree()
        masonries = [n for n in tree if n.name == "Masonry"]
        check(len(masonries) == 2 and len([c for c in masonries[1].children if c.name == "Container"]) == 1,
              "the grid's sidebar shows the preset too")
        shot("grid-preset")

        # p1 in develop: a click on the preset applies it and writes p1's sidecar.
        tree = develop(1)
        preview = tile(tree, 0)
        check(preview is not None, "p1's develop sidebar has the preset")
        if preview:
            program.click(preview)
            time.sleep(1.0)
        p1 = wait_for(lambda: sidecar(folder, "p1.dng"))
        check(bool(p1) and p1.get("crop_scale") == p0.get("crop_scale") and "sharpening_strength" not in p1,
              "clicking the preset gave p1 the preset's crop-in and nothing else: %r" % (p1,))
        shot("develop-preset-applied")

        # Copy p0's crop in the grid, paste it on p2: only the crop groups change.
        program.click(pm_window.find(tree, "Grid"))
        time.sleep(1.0)
        tree = program.ui_tree()
        grid = [n for n in tree if n.name == "Masonry"][0]
        tiles = [c for c in grid.children if c.name == "Container"]
        program.click(tiles[0])
        time.sleep(0.3)
        bar("copy_crop")
        program.click(tiles[2])
        time.sleep(0.3)
        bar("paste")
        p2 = wait_for(lambda: sidecar(folder, "p2.dng"))
        check(bool(p2) and p2.get("crop_scale") == p0.get("crop_scale"),
              "paste gave p2 p0's crop-in: %r" % ((p2 or {}).get("crop_scale"),))
        check(bool(p2) and "sharpening_strength" not in p2 and "base_exposure" not in p2,
              "and nothing outside the crop groups: %r" % sorted((p2 or {}).keys()))
        shot("grid-pasted")
        check(program.stop() == 0, "the program ends with status 0")
    finally:
        pm_window.finish(program, server, home)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
