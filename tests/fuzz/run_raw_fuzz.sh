#!/usr/bin/env bash
# Builds the raw data-source fuzz target with clang, ASan and UBSan, seeds it
# with synthetic DNGs and NEFs and runs it (not part of CI).
#   tests/fuzz/run_raw_fuzz.sh [--real] [seconds, default 300] [extra libFuzzer flags...]
# --real: seeds of their own corpus are the real sample files (PM_SAMPLES_DIR,
# else ../shared/samples, and Debian's rawtran-doc CR2), and inputs may be as
# large as the largest of them, so that they decode whole.
set -euo pipefail
cd "$(dirname "$0")/../.."
real=0
if [ "${1:-}" = "--real" ]; then
  real=1
  shift
fi
seconds=${1:-300}
shift || true
source tests/fuzz/fuzz_build.sh
# The pipeline generators run sanitized at build time and Halide's compiler
# leaks on exit; LibRaw allocates freely on hostile sizes. Neither is ours.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1}
pm_fuzz_build fuzz_raw_datasource dngwrite nefwrite

max_len=262144
timeout=20
if [ "$real" = 1 ]; then
  corpus="$build/fuzz-corpus/raw-real"
  mkdir -p "$corpus"
  samples=${PM_SAMPLES_DIR:-../shared/samples}
  found=0
  for f in "$samples"/*.dng "$samples"/*.DNG /usr/share/doc/rawtran/IMG_5952.CR2; do
    [ -f "$f" ] || continue
    cp -n "$f" "$corpus/"
    found=1
  done
  if [ "$found" = 0 ] && [ -z "$(ls -A "$corpus")" ]; then
    echo "no real sample files in $samples or from rawtran-doc" >&2
    exit 1
  fi
  # The largest input of the corpus, so that none is cut.
  largest=$(find "$corpus" -type f -printf '%s\n' | sort -n | tail -1)
  max_len=$(( largest > max_len ? largest : max_len ))
  timeout=120  # a whole photo through both back ends, sanitized
else
  seed() {
    for cfa in RGGB GRBG GBRG BGGR XTRANS LINEAR; do
      "$build/tools/dngwrite/dngwrite" "$1/$cfa.dng" --size 100x100 --cfa "$cfa" --black 512
    done
    "$build/tools/dngwrite/dngwrite" "$1/listed.dng" --size 128x97 --model "Synthetic 1"
  }
  pm_fuzz_corpus raw seed
  # Every kind of NEF the own decoder reads, for the camera the test database lists.
  if ! ls "$corpus"/*.nef >/dev/null 2>&1; then
    nef="$build/tools/nefwrite/nefwrite"
    "$nef" "$corpus/lossless14.nef" --size 100x100
    "$nef" "$corpus/lossless12.nef" --size 100x100 --bits 12 --seeds 100,200,300,400
    "$nef" "$corpus/lossy14_split.nef" --size 100x100 --kind lossy --split 50
    "$nef" "$corpus/lossy12.nef" --size 100x100 --kind lossy --bits 12
    "$nef" "$corpus/direct12.nef" --size 100x100 --kind direct --bits 12
    "$nef" "$corpus/long_table.nef" --size 100x100 --long-table
    "$nef" "$corpus/little_endian.nef" --size 100x100 --little-endian --noise 1
  fi
fi

exec "$build/tests/fuzz/fuzz_raw_datasource" "$corpus" -max_total_time="$seconds" \
  -max_len="$max_len" -rss_limit_mb=4096 -timeout="$timeout" -artifact_prefix="$build/" "$@"
