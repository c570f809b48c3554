#!/usr/bin/env bash
# The raw data source's long run (tests/fuzz/run_fuzz.sh raw), seeded with synthetic DNGs
# and NEFs, or with --real from the real sample files.
#   tests/fuzz/run_raw_fuzz.sh [--real] [seconds, default 300] [extra libFuzzer flags...]
# --real: seeds of their own corpus are the real sample files (PM_SAMPLES_DIR,
# else ../shared/samples, and Debian's rawtran-doc CR2), and inputs may be as
# large as the largest of them, so that they decode whole.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ "${1:-}" != "--real" ]; then
  seconds=${1:-300}
  shift || true
  exec tests/fuzz/run_fuzz.sh raw "$seconds" "$@"
fi
shift
seconds=${1:-300}
shift || true
source tests/fuzz/fuzz_build.sh
source tests/fuzz/fuzz_targets.sh
pm_fuzz_build fuzz_raw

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
max_len=$(( largest > 262144 ? largest : 262144 ))
mapfile -t env < <(pm_fuzz_env raw)
mkdir -p "$build/fuzz-scratch"
# A whole photo through both back ends, sanitized, takes a while.
exec env TMPDIR="$PWD/$build/fuzz-scratch" "${env[@]}" "$build/tests/fuzz/fuzz_raw" "$corpus" \
  -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb=4096 -timeout=120 -artifact_prefix="$build/raw-real-" "$@"
