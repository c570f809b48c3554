#!/usr/bin/env bash
# Builds the lossless JPEG decoder's fuzz target with clang, ASan and UBSan, seeds it
# with the codec's own streams and runs it (not part of CI).
#   tests/fuzz/run_ljpeg_fuzz.sh [seconds, default 600] [extra libFuzzer flags...]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-600}
shift || true
build=${PM_FUZZ_BUILD_DIR:-build-fuzz}
# clang 15 or later: the errors carry std::source_location.
cc=${PM_FUZZ_CC:-clang-16}
cxx=${PM_FUZZ_CXX:-clang++-16}
if ! command -v "$cxx" >/dev/null; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq clang-16 libclang-rt-16-dev libomp-16-dev >/dev/null
fi
gcc_include=$(dirname "$(gcc -print-file-name=include/backtrace.h)")
flags="-fsanitize=fuzzer-no-link -idirafter $gcc_include"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  -DPM_SANITIZE=address -DPM_FUZZ=ON \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" --target fuzz_ljpeg ljpeg_seeds
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

corpus="$build/fuzz-corpus/ljpeg"
mkdir -p "$corpus"
if [ -z "$(ls -A "$corpus")" ]; then
  "$build/tests/fuzz/ljpeg_seeds" "$corpus"
fi

exec "$build/tests/fuzz/fuzz_ljpeg" "$corpus" -max_total_time="$seconds" \
  -max_len=65536 -rss_limit_mb=2048 -timeout=10 -artifact_prefix="$build/ljpeg-" "$@"
