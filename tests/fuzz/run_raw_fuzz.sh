#!/usr/bin/env bash
# Builds the raw data-source fuzz target with clang, ASan and UBSan, seeds it
# with synthetic DNGs and runs it (not part of CI).
#   tests/fuzz/run_raw_fuzz.sh [seconds, default 300] [extra libFuzzer flags...]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-300}
shift || true
build=${PM_FUZZ_BUILD_DIR:-build-fuzz}
# clang 15 or later: the engine's errors carry std::source_location.
cc=${PM_FUZZ_CC:-clang-16}
cxx=${PM_FUZZ_CXX:-clang++-16}
if ! command -v "$cxx" >/dev/null; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq clang-16 libclang-rt-16-dev libomp-16-dev >/dev/null
fi

# GCC's libbacktrace header (stack traces) sits in GCC's own include folder;
# after clang's headers, so that clang keeps its own intrinsics.
gcc_include=$(dirname "$(gcc -print-file-name=include/backtrace.h)")
flags="-fsanitize=fuzzer-no-link -idirafter $gcc_include"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  -DPM_SANITIZE=address -DPM_FUZZ=ON \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
# The pipeline generators run sanitized at build time and Halide's compiler
# leaks on exit; LibRaw allocates freely on hostile sizes. Neither is ours.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1}
cmake --build "$build" --target fuzz_raw_datasource dngwrite

corpus="$build/fuzz-corpus/raw"
mkdir -p "$corpus"
if [ -z "$(ls -A "$corpus")" ]; then
  for cfa in RGGB GRBG GBRG BGGR XTRANS LINEAR; do
    "$build/tools/dngwrite/dngwrite" "$corpus/$cfa.dng" --size 100x100 --cfa "$cfa" --black 512
  done
  "$build/tools/dngwrite/dngwrite" "$corpus/listed.dng" --size 128x97 --model "Synthetic 1"
fi

exec "$build/tests/fuzz/fuzz_raw_datasource" "$corpus" -max_total_time="$seconds" \
  -max_len=262144 -rss_limit_mb=4096 -timeout=20 -artifact_prefix="$build/" "$@"
