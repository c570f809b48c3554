#!/usr/bin/python3
"""The develop workspace of the real program under Xvfb: opening a 24 MP photo to its first
and its settled frame, a continuous exposure drag and the same motion in modal editing (`e`,
the pointer captured): frames per second and motion to frame of each.

    bench/develop/live_develop_bench.py BUILD_DIR [--size 6000x4000] [--steps 60]

Times come from the program's own log (trace level, millisecond stamps). The load average is
printed beside the figures: the machine is shared.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

STAMP = re.compile(r"\s(\d\d):(\d\d):(\d\d),(\d\d\d)\s")


def stamp(line):
    m = STAMP.search(line)
    if not m:
        return None
    h, mi, s, ms = (int(g) for g in m.groups())
    return ((h * 60 + mi) * 60 + s) + ms / 1000.0


def lines_of(path):
    with open(path, errors="replace") as f:
        return f.readlines()


def wait_for(path, text, timeout, after=0):
    end = time.time() + timeout
    while time.time() < end:
        found = [l for l in lines_of(path)[after:] if text in l]
        if found:
            return found
        time.sleep(0.05)
    return []


def settle(path, text, quiet):
    """Waits until `text` has not been logged for `quiet` seconds."""
    last = len([l for l in lines_of(path) if text in l])
    since = time.time()
    while time.time() - since < quiet:
        time.sleep(0.1)
        n = len([l for l in lines_of(path) if text in l])
        if n != last:
            last, since = n, time.time()


def percentile(values, p):
    v = sorted(values)
    if not v:
        return float("nan")
    k = min(len(v) - 1, max(0, int(round(p / 100.0 * (len(v) - 1)))))
    return v[k]


def kind_of(line):
    if "Trigger render" in line:
        return "trigger"
    if "Texture ready for develop" in line:
        return "texture"
    if "fire_render after edit adjusted" in line:
        return "adj"
    if re.search(r"Frame \d+ submitted", line):
        return "frame"
    return None


def report(name, lines):
    """Frames per second and motion-to-frame latency of the adjustments in `lines`."""
    adjusted = [stamp(l) for l in lines if "fire_render after edit adjusted" in l]
    if not adjusted:
        sys.exit(f"{name}: no adjustment")
    # Each adjustment is on screen with the frame submitted after the texture of the first
    # render started after it.
    events = [(stamp(l), kind_of(l)) for l in lines if kind_of(l)]
    latencies = []
    for i, (t, kind) in enumerate(events):
        if kind != "adj":
            continue
        trig = next((j for j in range(i, len(events)) if events[j][1] == "trigger"), None)
        if trig is None:
            continue
        tex = next((j for j in range(trig, len(events)) if events[j][1] == "texture"), None)
        if tex is None:
            continue
        shown = next((events[j][0] for j in range(tex, len(events)) if events[j][1] == "frame"), None)
        if shown is not None:
            latencies.append(shown - t)
    span = adjusted[-1] - adjusted[0]
    frames = [t for t, k in events if k == "texture" and adjusted[0] <= t <= adjusted[-1]]
    fps = len(frames) / span if span > 0 else float("nan")
    submitted = [t for t, k in events if k == "frame" and adjusted[0] <= t <= adjusted[-1]]
    gaps = [b - a for a, b in zip(submitted, submitted[1:])]
    print(f"{name}: ui frames {len(submitted)}, frame time p50 {1000 * percentile(gaps, 50):.0f} ms, "
          f"p95 {1000 * percentile(gaps, 95):.0f} ms")
    print(f"{name}: {len(adjusted)} adjustments over {span:.2f} s, {len(frames)} frames: {fps:.1f} frames/s; "
          f"motion to frame p50 {1000 * percentile(latencies, 50):.0f} ms, "
          f"p95 {1000 * percentile(latencies, 95):.0f} ms")


def move(env, steps):
    """Moves the pointer right by 3 pixels `steps` times at a mouse's 60 reports a second,
    from one xdotool process: starting one per step would pace the motion by itself."""
    chain = []
    for _ in range(steps):
        chain += ["mousemove_relative", "--", "3", "0", "sleep", "0.016"]
    subprocess.run(["xdotool", *chain], env=env, check=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--size", default="6000x4000")
    ap.add_argument("--steps", type=int, default=60)
    ap.add_argument("--display", default=":97")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    work = tempfile.mkdtemp(prefix="pm_live_")
    photo = os.path.join(work, "photos", "big.dng")
    os.makedirs(os.path.dirname(photo))
    # A camera the camera database knows, as a photographer's is: an unknown camera's DNG is
    # decoded once more, by LibRaw, after the first decoder turned it down.
    subprocess.run([os.path.join(build, "tools/dngwrite/dngwrite"), photo, "--size", args.size,
                    "--make", "PENTAX", "--model", "PENTAX K-5"], check=True,
                   stdout=subprocess.DEVNULL)
    env = dict(os.environ, DISPLAY=args.display, HOME=os.path.join(work, "home"))
    os.makedirs(env["HOME"])
    xvfb = subprocess.Popen(["Xvfb", args.display, "-screen", "0", "1600x1000x24"], stderr=subprocess.DEVNULL)
    time.sleep(1)
    # A first start fills the user's caches (fonts, and pocl's kernels when OpenCL is asked for): warm them once.
    warm = os.path.join(work, "warm.log")
    with open(warm, "w") as out:
        first = subprocess.Popen([os.path.join(build, "pelmora"), "-v", "debug", "--file", photo], cwd=build, env=env,
                                 stdout=out, stderr=subprocess.STDOUT)
    wait_for(warm, "install photo in develop", 120)
    time.sleep(2)
    first.terminate()
    first.wait(30)
    cold = [stamp(l) for l in lines_of(warm) if "in its folder's sequence" in l or "install photo in develop" in l]
    if len(cold) >= 2:
        print(f"first start in a new home: photo installed {1000 * (cold[1] - cold[0]):.0f} ms after opening")
    log = os.path.join(work, "pelmora.log")
    with open(log, "w") as out:
        prog = subprocess.Popen([os.path.join(build, "pelmora"), "-v", "trace", "--file", photo], cwd=build, env=env,
                                stdout=out, stderr=subprocess.STDOUT)
    try:
        if not wait_for(log, "Texture ready for develop", 60):
            sys.exit("no develop texture within 60 s")
        settle(log, "Texture ready for develop", 3.0)
        all_lines = lines_of(log)
        opened = next(stamp(l) for l in all_lines if "in its folder's sequence" in l)
        textures = [stamp(l) for l in all_lines if "Texture ready for develop" in l]
        print(f"open {args.size}: first frame {1000 * (textures[0] - opened):.0f} ms, "
              f"settled (last restart) {1000 * (textures[-1] - opened):.0f} ms, {len(textures)} frames")

        win = subprocess.run(["xdotool", "search", "--name", "^Pelmora"], env=env, capture_output=True,
                             text=True).stdout.split()[0]
        geo = subprocess.run(["xdotool", "getwindowgeometry", win], env=env, capture_output=True, text=True).stdout
        wx, wy = (int(v) for v in re.search(r"Position: (\d+),(\d+)", geo).groups())
        # The exposure slider of the default layout (1200 x 800 window, panes 220 and 300).
        sx, sy = wx + 1027, wy + 737
        before = len(lines_of(log))
        subprocess.run(["xdotool", "mousemove", str(sx), str(sy), "mousedown", "1"], env=env, check=True)
        move(env, args.steps)
        subprocess.run(["xdotool", "mouseup", "1"], env=env, check=True)
        settle(log, "Texture ready for develop", 2.0)
        report("drag", lines_of(log)[before:])

        # Modal editing: `e` over the photo, the same motion with the pointer captured, a click.
        before = len(lines_of(log))
        subprocess.run(["xdotool", "mousemove", str(wx + 550), str(wy + 400)], env=env, check=True)
        time.sleep(0.3)
        subprocess.run(["xdotool", "key", "e"], env=env, check=True)
        time.sleep(0.3)
        move(env, args.steps)
        subprocess.run(["xdotool", "click", "1"], env=env, check=True)
        settle(log, "Texture ready for develop", 2.0)
        report("modal exposure (e + motion)", lines_of(log)[before:])
        print("load average:", open("/proc/loadavg").read().split()[:3])
    finally:
        prog.terminate()
        try:
            prog.wait(20)
        except subprocess.TimeoutExpired:
            prog.kill()
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    main()
