#!/bin/sh
# The include check on a small tree: a file including a header of a library its own
# does not link, and two libraries linking each other, are faults; a clean tree passes.
set -eu
check=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/src/low" "$root/src/high" "$root/build"
printf '#pragma once\n' > "$root/src/low/low.h"
printf '#include "low/low.h"\n' > "$root/src/low/low.cpp"
printf '#pragma once\n#include "low/low.h"\n' > "$root/src/high/high.h"
printf '#include "high/high.h"\n' > "$root/src/high/high.cpp"

graph() {  # high's links, low's links
  printf 'low|STATIC_LIBRARY|%s/src/low|%s/src/low/low.cpp|%s\n' "$root" "$root" "$2" > "$root/build/targets.txt"
  printf 'high|STATIC_LIBRARY|%s/src/high|%s/src/high/high.cpp|%s\n' "$root" "$root" "$1" >> "$root/build/targets.txt"
}

graph low ""
python3 "$check" "$root/build" "$root" || { echo "a clean tree failed"; exit 1; }

graph "" ""
if out=$(python3 "$check" "$root/build" "$root"); then echo "an include upward passed"; exit 1; fi
echo "$out" | grep -q 'src/high/high.h (high) includes low/low.h of low' || { echo "unexpected: $out"; exit 1; }

graph low high
if out=$(python3 "$check" "$root/build" "$root"); then echo "a link circle passed"; exit 1; fi
echo "$out" | grep -q 'libraries link in a circle' || { echo "unexpected: $out"; exit 1; }

printf '#include "high/high.h"\n' >> "$root/src/low/low.cpp"
graph low ""
if out=$(python3 "$check" "$root/build" "$root"); then echo "a source including upward passed"; exit 1; fi
echo "$out" | grep -q 'src/low/low.cpp (low) includes high/high.h of high' || { echo "unexpected: $out"; exit 1; }
