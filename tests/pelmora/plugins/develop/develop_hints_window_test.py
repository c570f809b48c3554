"""The develop view's two usage hints in the real program under its own Xvfb, driven as a user
would: four trips to the grid through the Grid tab offer "Tab to switch workspaces", four
exposure-slider resets by hand offer "Double-click to reset"; the hints button then takes the
offer colour, and its list shows the newer offer first, marked new and opened, with the window
dimmed around the exposure slider; choosing the Tab hint dims around the workspace tabs.

Usage: develop_hints_window_test.py BUILD_DIR"""
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "..", "scripts"))
import pm_window  # noqa: E402
from pm_window import check, failures  # noqa: E402

OFFER_ICON = "\U000F06E8"


def popup_nodes(tree):
    """The nodes of the hints popup (the tree lists popups after the root)."""
    top = pm_window.find(tree, "Usage Hints")
    if top is None:
        return []
    out, stack = [], [top]
    while stack:
        n = stack.pop()
        out.append(n)
        stack.extend(reversed(n.children))
    return out


def list_rows(tree):
    """(new marker shown, hint name) per row of the hints list."""
    hint_list = pm_window.find(popup_nodes(tree), "Hint List")
    if hint_list is None:
        return []
    cells = hint_list.children
    return [(cells[i].name == OFFER_ICON, cells[i + 1].name) for i in range(0, len(cells) - 1, 2)]


def content_rows(tree):
    """Number of rows of the shown hint's own content (below its title)."""
    content = pm_window.find(popup_nodes(tree), "Hint Content")
    if content is None or len(content.children) < 2:
        return None
    return len(content.children[1].children)


def pixel(image, node):
    return image.getpixel((int(node.x + node.w / 2), int(node.y + node.h / 2)))


def main():
    build = os.path.abspath(sys.argv[1])
    missing = pm_window.missing_prerequisite(build)
    if missing:
        print("skipped: " + missing)
        return 0
    from PIL import Image

    home = tempfile.mkdtemp(prefix="pelmora-hints-")
    shots = os.environ.get("PM_SHOTS_DIR", home)
    folder = os.path.join(home, "EMPTY")  # no photos: the panel's sliders are there all the same
    os.makedirs(folder)
    server = pm_window.Xvfb()
    program = None
    try:
        program = pm_window.Program(build, server.display, home, [folder])
        program.find_window()
        program.wait_log("Frame ")
        time.sleep(0.5)
        tree = program.ui_tree()
        grid_tab, develop_tab = pm_window.find(tree, "Grid"), pm_window.find(tree, "Develop")
        program.click(develop_tab)
        time.sleep(0.5)
        for _ in range(4):
            program.click(grid_tab)
            time.sleep(0.4)
            program.click(develop_tab)
            time.sleep(0.4)
        try:
            program.wait_log("[Hint] Add offer Tab to switch workspaces", 10)
            check(True, "four trips through the Grid tab offer the Tab hint")
        except TimeoutError:
            check(False, "four trips through the Grid tab offer the Tab hint")

        tree = program.ui_tree()
        colour = pm_window.find(tree, "ColorCor Subcnt")
        sliders = [n for n in colour.children if n.name == "Slider"] if colour else []
        check(len(sliders) >= 4, "the colour section shows its sliders (%d)" % len(sliders))
        exposure = sliders[3]
        canvas = pm_window.find(tree, "ImageCanvas")
        cx, cy = exposure.centre()
        away = canvas.centre()
        # A spot of the canvas that the popup, centred on the window, leaves visible.
        spot = pm_window.Node("", 0, canvas.x + 30, canvas.y + 90, 20, 20, None)

        def move(x, y):
            program.x("mousemove", "--window", program.window, str(int(x)), str(int(y)))
            time.sleep(0.3)

        # A reset by hand: drag the slider off its default, leave it, come back, double-click, leave.
        for _ in range(4):
            move(cx, cy)
            program.drag(exposure, 80)
            time.sleep(0.2)
            move(*away)
            move(cx, cy)
            program.x("click", "--repeat", "2", "--delay", "80", "1")
            time.sleep(0.2)
            move(*away)
        try:
            program.wait_log("[Hint] Add offer Double-click to reset", 10)
            check(True, "four hand-made resets offer the reset hint")
        except TimeoutError:
            check(False, "four hand-made resets offer the reset hint")

        time.sleep(1.5)  # the offer's icon has flown to the button
        tree = program.ui_tree()
        tips = pm_window.find(tree, "Tips")
        before = os.path.join(shots, "hints-offered.png")
        program.screenshot(before)
        r, g, b = Image.open(before).convert("RGB").getpixel((int(tips.x + 8), int(tips.y + tips.h / 2)))
        check(r > 150 and g > 120 and b < 130 and r > b + 60,
              "the hints button takes the offer colour: %r" % ((r, g, b),))

        program.click(tips)
        time.sleep(1.0)
        tree = program.ui_tree()
        # Other plugins' hints are listed too; these two keep their order among them.
        rows = list_rows(tree)
        these = [r for r in rows if r[1] in ("Double-click to reset", "Tab to switch workspaces")]
        check(rows[:1] == [(True, "Double-click to reset")] and
              these == [(True, "Double-click to reset"), (False, "Tab to switch workspaces")],
              "the list shows the newer offer first, marked new: %r" % rows)
        check(content_rows(tree) == 4, "the reset hint opened by itself: %r rows" % content_rows(tree))
        shot = os.path.join(shots, "hints-reset.png")
        program.screenshot(shot)
        plain, shown = Image.open(before).convert("RGB"), Image.open(shot).convert("RGB")
        dimmed = sum(pixel(shown, spot)) < 0.75 * sum(pixel(plain, spot))
        check(dimmed, "the window is dimmed: %r then %r" % (pixel(plain, spot), pixel(shown, spot)))
        left_end = pm_window.Node("", 0, exposure.x + 2, exposure.y + 4, 4, exposure.h - 8, None)
        kept = abs(sum(pixel(shown, left_end)) - sum(pixel(plain, left_end))) < 40
        check(kept, "but not around the exposure slider: %r then %r" % (pixel(plain, left_end),
                                                                       pixel(shown, left_end)))

        program.click(pm_window.find(popup_nodes(tree), "Tab to switch workspaces"))
        time.sleep(1.0)
        tree = program.ui_tree()
        check(content_rows(tree) == 3, "choosing the Tab hint shows its content: %r rows" % content_rows(tree))
        shot = os.path.join(shots, "hints-tab.png")
        program.screenshot(shot)
        shown = Image.open(shot).convert("RGB")
        check(sum(pixel(shown, spot)) < 0.75 * sum(pixel(plain, spot)),
              "the window stays dimmed: %r then %r" % (pixel(plain, spot), pixel(shown, spot)))
        config_tab = pm_window.find(tree, "Config")
        kept = abs(sum(pixel(shown, grid_tab)) - sum(pixel(plain, grid_tab))) < 40
        check(kept and sum(pixel(shown, config_tab)) < 0.75 * sum(pixel(plain, config_tab)),
              "but not around the Grid and Develop tabs: grid %r then %r, config %r then %r"
              % (pixel(plain, grid_tab), pixel(shown, grid_tab), pixel(plain, config_tab), pixel(shown, config_tab)))

        code = program.stop()
        check(code == 0, "SIGTERM ends the program with status 0 (%r)" % code)
    finally:
        pm_window.finish(program, server, home)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
