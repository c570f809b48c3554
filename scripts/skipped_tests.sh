#!/usr/bin/env bash
# Prints how many tests of the last CTest run in build folder $1 skipped, and why (the
# first line of each skip message, with the number of tests that gave it).
set -euo pipefail
log=${1:-build}/Testing/Temporary/LastTest.log
[ -f "$log" ] || exit 0
awk '
  /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); why = ""; grab = 0; next }
  grab { why = $0; grab = 0 }
  /: Skipped$/ { grab = 1 }
  /^\[  SKIPPED \] / && name != "" {
    if (why ~ /^\[  SKIPPED \]/ || why == "") why = "(no reason given)"
    count[why]++; example[why] = name; total++; name = ""
  }
  END {
    printf "%d tests skipped\n", total
    fflush()
    for (w in count) printf "  %4d  %s  (e.g. %s)\n", count[w], w, example[w] | "sort -rn"
  }
' "$log"
