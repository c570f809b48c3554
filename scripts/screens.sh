#!/usr/bin/env bash
# Saves a PNG of each workspace for reviewing the screens: starts the program under its own
# Xvfb on FOLDER, clicks the Grid, Develop and Config tabs (found in the UI tree that F1
# prints) and takes a screenshot of the window after each.
#   scripts/screens.sh FOLDER [OUT_DIR] [BUILD_DIR]
# OUT_DIR defaults to ./screens, BUILD_DIR to ./build. Needs Xvfb, xdotool, ImageMagick.
set -euo pipefail
folder=$(realpath "${1:?usage: scripts/screens.sh FOLDER [OUT_DIR] [BUILD_DIR]}")
out=$(realpath -m "${2:-screens}")
build=$(realpath "${3:-build}")
here=$(dirname "$(realpath "$0")")
mkdir -p "$out"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
/usr/bin/python3 - "$build" "$folder" "$out" "$home" "$here" <<'PY'
import os, sys, time
build, folder, out, home, here = sys.argv[1:6]
sys.path.insert(0, here)
import pm_window
server = pm_window.Xvfb()
program = pm_window.Program(build, server.display, home, [folder])
try:
    program.find_window()
    program.wait_log("Frame ")
    time.sleep(1.0)
    for tab, name in (("Grid", "grid"), ("Develop", "develop"), ("Config", "config")):
        program.click(pm_window.find(program.ui_tree(), tab))
        time.sleep(1.0)
        path = os.path.join(out, name + ".png")
        program.screenshot(path)
        print(path)
finally:
    program.stop()
    server.stop()
PY
