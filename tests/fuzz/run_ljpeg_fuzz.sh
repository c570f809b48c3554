#!/usr/bin/env bash
# Builds the lossless JPEG decoder's fuzz target with clang, ASan and UBSan, seeds it
# with the codec's own streams and runs it (not part of CI).
#   tests/fuzz/run_ljpeg_fuzz.sh [seconds, default 600] [extra libFuzzer flags...]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-600}
shift || true
source tests/fuzz/fuzz_build.sh
pm_fuzz_build fuzz_ljpeg ljpeg_seeds
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

pm_fuzz_corpus ljpeg "$build/tests/fuzz/ljpeg_seeds"

exec "$build/tests/fuzz/fuzz_ljpeg" "$corpus" -max_total_time="$seconds" \
  -max_len=65536 -rss_limit_mb=2048 -timeout=10 -artifact_prefix="$build/ljpeg-" "$@"
