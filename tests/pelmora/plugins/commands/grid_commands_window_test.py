"""The grid's commands typed into the command bar of the real program under its own Xvfb, on a
folder of three photos all selected with "a": "export 95" writes export/<stem>.jpg for each,
at quality 95 and with an Exif segment, while the toolbar counts what is left; "export_album
trip" writes trip_001.jpg to trip_003.jpg; a photo rejected with "x" moves with its ".pma"
into rejected/ on "move_rejected", and the other two stay.

Usage: grid_commands_window_test.py BUILD_DIR DNGWRITE"""
import json
import os
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "..", "scripts"))
import pm_window  # noqa: E402
from pm_window import check, failures  # noqa: E402

STEMS = ("p0", "p1", "p2")


def jpeg_segments(path):
    """The markers and payloads of a JPEG's segments before its image data; None if no JPEG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"\xff\xd8":
        return None
    segments, at = [], 2
    while at + 4 <= len(data) and data[at] == 0xFF:
        marker = data[at + 1]
        length = struct.unpack(">H", data[at + 2:at + 4])[0]
        segments.append((marker, data[at + 4:at + 2 + length]))
        if marker == 0xDA:  # start of scan
            break
        at += 2 + length
    return segments


def has_exif(path):
    segments = jpeg_segments(path) or []
    return any(marker == 0xE1 and payload.startswith(b"Exif\0\0") for marker, payload in segments)


def first_luma_quantizer(path):
    """The first entry of the first quantization table: 2 at quality 95, 6 at 80."""
    for marker, payload in jpeg_segments(path) or []:
        if marker == 0xDB:
            return payload[1]
    return None


def wait_for(condition, timeout=30):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    return condition()


def main():
    build, dngwrite = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    missing = pm_window.missing_prerequisite(build)
    if missing:
        print("skipped: " + missing)
        return 0
    home = tempfile.mkdtemp(prefix="pelmora-grid-commands-")
    shots = os.environ.get("PM_SHOTS_DIR", home)
    folder = os.path.join(home, "FIX")
    os.makedirs(folder)
    # Large enough that three exports take a few frames.
    for stem in STEMS:
        subprocess.run([dngwrite, os.path.join(folder, stem + ".dng"), "--size", "3000x2000"], check=True,
                       stdout=subprocess.DEVNULL)
    server = pm_window.Xvfb()
    program = None
    try:
        program = pm_window.Program(build, server.display, home, [folder])
        program.wait_grid(1)

        def shot(name):
            path = os.path.join(shots, name + ".png")
            program.screenshot(path)
            return path

        def bar(line):
            start = len(program.log())
            program.key("F3")
            time.sleep(0.3)
            program.x("type", "--window", program.window, "--delay", "20", line)
            time.sleep(0.2)
            program.key("Return")
            program.wait_log("process_command(): " + line, 10, start)

        def tiles():
            grid = [n for n in program.ui_tree() if n.name == "Masonry"]
            return [c for c in grid[0].children if c.name == "Container"] if grid else []

        check(len(tiles()) == 3, "the grid shows three tiles")
        start = len(program.log())
        program.key("a")
        program.wait_log("Executing keyboard shortcut (De)Select all", 10, start)

        # export 95: the toolbar counts down while the three are written (its label's text is
        # in the log: the tree print gives names only), shown on screen meanwhile.
        start = len(program.log())
        bar("export 95")
        targets = [os.path.join(folder, "export", stem + ".jpg") for stem in STEMS]
        try:
            program.wait_log("Toolbar shows Exporting... (", 30, start)
            time.sleep(0.2)  # the frame that draws it
            shot("exporting")
        except TimeoutError:
            pass
        wait_for(lambda: all(os.path.exists(t) for t in targets), 60)
        counts = sorted(set(line[line.index("Exporting"):] for line in program.log()[start:].splitlines()
                            if "Toolbar shows Exporting... (" in line))
        check("Exporting... (3 left)" in counts, "the toolbar showed the exports left: %r" % counts)
        for target in targets:
            done = wait_for(lambda: os.path.exists(target) and jpeg_segments(target) is not None)
            check(bool(done), "%s is a JPEG" % os.path.relpath(target, folder))
            if done:
                check(has_exif(target), "%s has an APP1 Exif segment" % os.path.relpath(target, folder))
                check(first_luma_quantizer(target) == 2, "%s is at quality 95 (first quantizer %r)"
                      % (os.path.relpath(target, folder), first_luma_quantizer(target)))

        bar("export_album trip")
        album = [os.path.join(folder, "export_album", "trip_%03d.jpg" % i) for i in (1, 2, 3)]
        for target in album:
            check(bool(wait_for(lambda: os.path.exists(target) and jpeg_segments(target) is not None, 60)),
                  "%s is a JPEG" % os.path.relpath(target, folder))
        listed = sorted(os.listdir(os.path.join(folder, "export_album")))
        check(listed == ["trip_001.jpg", "trip_002.jpg", "trip_003.jpg"], "export_album holds only those: %r" % listed)

        # p1 alone (a click focuses it, Escape keeps only the focussed tile selected), rejected
        # with its key: the sidecar says so.
        program.click(tiles()[1])
        time.sleep(0.3)
        start = len(program.log())
        program.key("Escape")
        program.wait_log("Executing keyboard shortcut Clear selection", 10, start)
        start = len(program.log())
        program.key("x")
        program.wait_log("Executing keyboard shortcut toggle rejected", 10, start)
        sidecar = os.path.join(folder, "p1.dng.pma")

        def rejected():
            try:
                with open(sidecar) as f:
                    return json.load(f)["edits"][0]["rejected"]
            except (OSError, ValueError, KeyError, IndexError):
                return None
        check(wait_for(rejected) is True, "x wrote rejected into p1.dng.pma")
        others = {stem: os.path.exists(os.path.join(folder, stem + ".dng.pma")) for stem in ("p0", "p2")}
        shot("rejected")

        start = len(program.log())
        bar("move_rejected")
        program.wait_log("Moved %s to %s" % (sidecar, os.path.join(folder, "rejected", "p1.dng.pma")), 10, start)
        moved = os.path.join(folder, "rejected")
        check(os.path.exists(os.path.join(moved, "p1.dng")) and os.path.exists(os.path.join(moved, "p1.dng.pma")),
              "p1.dng and its sidecar are in rejected/: %r" % sorted(os.listdir(moved) if os.path.isdir(moved) else []))
        check(not os.path.exists(os.path.join(folder, "p1.dng")) and not os.path.exists(sidecar),
              "and gone from the folder")
        for stem in ("p0", "p2"):
            check(os.path.exists(os.path.join(folder, stem + ".dng")), "%s.dng stays" % stem)
            check(os.path.exists(os.path.join(folder, stem + ".dng.pma")) == others[stem],
                  "%s's sidecar stays as it was" % stem)
        # The bar stays open with the summary (it holds the keys, so F1 prints no tree now).
        shot("moved")
        program.key("Escape")
        time.sleep(0.5)
        check(tiles() == [], "the folder is closed afterwards")
        bar("quit")
        check(program.proc.wait(30) == 0, "quit ends the program with status 0")
    finally:
        pm_window.finish(program, server, home)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
