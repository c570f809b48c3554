#!/usr/bin/env bash
# Builds the EXIF reader's fuzz target with clang, ASan and UBSan, seeds it
# with real and synthetic files and runs it (not part of CI).
#   tests/fuzz/run_taglore_fuzz.sh [seconds, default 600] [extra libFuzzer flags...]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-600}
shift || true
source tests/fuzz/fuzz_build.sh
pm_fuzz_build fuzz_taglore dngwrite
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

seed() {
  for cfa in RGGB XTRANS LINEAR; do
    "$build/tools/dngwrite/dngwrite" "$1/$cfa.dng" --size 16x16 --cfa "$cfa"
  done
  # Real files: their first 256 KiB hold the IFDs and maker notes.
  goexif=/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif
  for f in ../shared/samples/colorchart.dng /usr/share/doc/rawtran/IMG_5952.CR2 \
           "$goexif"/sample1.jpg "$goexif"/samples/*.jpg "$goexif"/corrupt/*.jpg; do
    if [ -f "$f" ]; then head -c 262144 "$f" > "$1/$(basename "$f").seed"; fi
  done
}
pm_fuzz_corpus taglore seed

exec "$build/tests/fuzz/fuzz_taglore" "$corpus" -max_total_time="$seconds" \
  -max_len=262144 -rss_limit_mb=2048 -timeout=10 -artifact_prefix="$build/taglore-" "$@"
