"""The program under its own Xvfb, driven as a user would: the window and its toolbar, the
three workspaces (a screenshot of each, neither blank nor one colour), and the settings
screen, whose check box and slider changes are in config.json after the program ends.

Usage: workspaces_window_test.py BUILD_DIR DNGWRITE"""
import json
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "scripts"))
import pm_window  # noqa: E402
from pm_window import check, failures  # noqa: E402


def main():
    build, dngwrite = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    missing = pm_window.missing_prerequisite(build)
    if missing:
        print("skipped: " + missing)
        return 0
    home = tempfile.mkdtemp(prefix="pelmora-workspaces-")
    shots = os.environ.get("PM_SHOTS_DIR", home)
    folder = os.path.join(home, "FIX")
    os.makedirs(folder)
    for i in range(3):
        subprocess.run([dngwrite, os.path.join(folder, "p%d.dng" % i), "--size", "600x400"], check=True,
                       stdout=subprocess.DEVNULL)
    server = pm_window.Xvfb()
    program = None
    try:
        program = pm_window.Program(build, server.display, home, [folder])
        program.find_window()
        program.wait_log("Grid children: 7")
        check(program.title().startswith("Pelmora"), "the title begins with Pelmora: %r" % program.title())
        check(program.geometry() == (1200, 800), "the window is 1200 x 800: %r" % (program.geometry(),))
        program.wait_log("Frame ")  # the first frame is drawn
        time.sleep(0.5)

        tree = program.ui_tree()
        toolbar = pm_window.find(tree, "Toolbar")
        for text in ("Pelmora", "Grid", "Develop", "Config", "Tips"):
            node = pm_window.find(tree, text)
            check(node is not None and toolbar is not None and node.y < toolbar.y + toolbar.h,
                  "the toolbar shows %r" % text)
        check(pm_window.find(tree, "Grid Workspace Root Container") is not None, "the grid workspace is shown")

        def shot(name):
            path = os.path.join(shots, name + ".png")
            program.screenshot(path)
            colours, largest = pm_window.image_stats(path)
            check(colours > 20 and largest < 0.99, "%s is neither blank nor one colour (%d colours, %.0f%% one)"
                  % (name, colours, largest * 100))

        shot("grid")
        program.click(pm_window.find(tree, "Develop"))
        time.sleep(0.5)
        tree = program.ui_tree()
        check(pm_window.find(tree, "Develop Workspace Root Container") is not None, "Develop shows its workspace")
        shot("develop")

        program.click(pm_window.find(tree, "Config"))
        time.sleep(0.5)
        tree = program.ui_tree()
        check(pm_window.find(tree, "Configuration Workspace Root Container") is not None,
              "Config shows the configuration workspace")
        for group in ("graphics", "ui", "bindings"):
            check(pm_window.find(tree, "\U000F0315 " + group) is not None, "group header %r" % group)
        check(pm_window.find(tree, "\U000F02FC Hover any option to see more information") is not None,
              "the help pane's introduction")
        shot("config")

        slider = pm_window.find(tree, "export_jpeg_quality").next_sibling()
        program.drag(slider, 60)
        time.sleep(0.3)
        # One near the top of the list: the tree print gives no scroll offset.
        program.click(pm_window.find(tree, "debug_help_keyboard_debug").next_sibling())
        time.sleep(0.5)
        tree = program.ui_tree()  # drawn and laid out after the changes
        code = program.stop()
        check(code == 0, "SIGTERM ends the program with status 0 (%r)" % code)
        config = os.path.join(home, ".local/share/Brightfold/Pelmora/config.json")
        with open(config) as f:
            stored = json.load(f)
        check(stored.get("debug_help_keyboard_debug") == "true",
              "the check box's value is in config.json: %r" % stored.get("debug_help_keyboard_debug"))
        quality = int(stored.get("export_jpeg_quality", "80"))
        check(quality > 80, "the slider's value is in config.json: %d" % quality)

        # A stored setting off its default applies at the next start: twice the scale.
        stored["ui_additional_scaling"] = "2.000000"
        with open(config, "w") as f:
            json.dump(stored, f)
        program = pm_window.Program(build, server.display, home, [folder], output="second-run.txt")
        program.find_window()
        program.wait_log("Frame ")
        time.sleep(0.5)
        root = pm_window.find(program.ui_tree(), "UI Root Container")
        check(root is not None and (root.w, root.h) == (600, 400),
              "ui_additional_scaling 2 from config.json halves the root: %r" % ((root.w, root.h) if root else None,))
        check(program.stop() == 0, "the second run ends with status 0")
    finally:
        pm_window.finish(program, server, home)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
