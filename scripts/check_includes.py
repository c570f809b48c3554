#!/usr/bin/env python3
"""Every include points down the layers: a file may include a header of the
project only when the library that owns the header is its own library or one
its library links to, and the libraries' links form no cycle.

Reads the build folder's targets.txt (written at configure time) and prints one
line per fault; exits 1 when there is any."""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
LIBRARY_TYPES = {"STATIC_LIBRARY", "SHARED_LIBRARY", "OBJECT_LIBRARY", "INTERFACE_LIBRARY", "MODULE_LIBRARY"}


def read_targets(path):
    targets = {}
    with open(path) as f:
        for line in f:
            name, kind, folder, files, deps = line.rstrip("\n").split("|")
            targets[name] = {
                "type": kind,
                "dir": folder,
                "files": [p for p in files.split(",") if p],
                "deps": [d for d in deps.split(",") if d],
            }
    return targets


def closure(targets, name):
    seen, todo = set(), [name]
    while todo:
        t = todo.pop()
        for d in targets.get(t, {}).get("deps", []):
            if d not in seen:
                seen.add(d)
                todo.append(d)
    return seen


def find_cycle(targets, names):
    state = {}
    stack = []

    def visit(t):
        state[t] = 1
        stack.append(t)
        for d in targets[t]["deps"]:
            if d not in names:
                continue
            if state.get(d) == 1:
                return stack[stack.index(d):] + [d]
            if d not in state:
                found = visit(d)
                if found:
                    return found
        stack.pop()
        state[t] = 2
        return None

    for t in sorted(names):
        if t not in state:
            found = visit(t)
            if found:
                return found
    return None


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    source_root = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else os.path.abspath(
        os.path.join(os.path.dirname(__file__), ".."))
    src = os.path.join(source_root, "src")
    targets = read_targets(os.path.join(build, "targets.txt"))
    faults = []

    # Who owns each file: a file named in a target; a header beside its source file;
    # else the one library whose files lie in the header's folder.
    owner = {}
    for name, t in targets.items():
        for f in t["files"]:
            owner.setdefault(f, name)
    libraries_in, programs_in = {}, set()
    for name, t in targets.items():
        for f in t["files"]:
            if t["type"] in LIBRARY_TYPES:
                libraries_in.setdefault(os.path.dirname(f), set()).add(name)
            else:
                programs_in.add(os.path.dirname(f))
    for folder, _, names in os.walk(src):
        for n in names:
            if not n.endswith((".h", ".hpp", ".inc")):
                continue
            path = os.path.join(folder, n)
            if path in owner:
                continue
            stem = os.path.splitext(path)[0]
            partner = next((stem + e for e in (".cpp", ".c") if stem + e in owner), None)
            if partner:
                owner[path] = owner[partner]
                continue
            libs = libraries_in.get(folder, set())
            if len(libs) == 1:
                owner[path] = next(iter(libs))
            elif folder in programs_in and not libs:
                continue  # a program's own header: nothing below includes it
            elif libs:
                faults.append(f"{os.path.relpath(path, source_root)}: its folder holds {', '.join(sorted(libs))}; "
                              "name the header in its library")
            else:
                faults.append(f"{os.path.relpath(path, source_root)}: no library owns this header")

    # The project's libraries link in one direction.
    ours = {n for n, t in targets.items() if t["type"] in LIBRARY_TYPES and t["dir"].startswith(source_root)}
    cycle = find_cycle(targets, ours)
    if cycle:
        faults.append("libraries link in a circle: " + " -> ".join(cycle))

    reach = {}
    for path, name in sorted(owner.items()):
        if not os.path.exists(path):
            continue
        with open(path, errors="replace") as f:
            text = f.read()
        if name not in reach:
            reach[name] = closure(targets, name) | {name}
        for inc in INCLUDE.findall(text):
            for base in (os.path.dirname(path), src):
                header = os.path.normpath(os.path.join(base, inc))
                if os.path.exists(header):
                    break
            else:
                continue
            if not header.startswith(src + os.sep):
                continue
            needed = owner.get(header)
            if needed and needed not in reach[name]:
                faults.append(f"{os.path.relpath(path, source_root)} ({name}) includes {inc} of {needed}, "
                              f"which {name} does not link")

    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include faults", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
