#!/usr/bin/env bash
# Builds the EXIF reader's fuzz target with clang, ASan and UBSan, seeds it
# with real and synthetic files and runs it (not part of CI).
#   tests/fuzz/run_taglore_fuzz.sh [seconds, default 600] [extra libFuzzer flags...]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-600}
shift || true
build=${PM_FUZZ_BUILD_DIR:-build-fuzz}
# clang 15 or later: the engine's errors carry std::source_location.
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
cmake --build "$build" --target fuzz_taglore dngwrite
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

corpus="$build/fuzz-corpus/taglore"
mkdir -p "$corpus"
if [ -z "$(ls -A "$corpus")" ]; then
  for cfa in RGGB XTRANS LINEAR; do
    "$build/tools/dngwrite/dngwrite" "$corpus/$cfa.dng" --size 16x16 --cfa "$cfa"
  done
  # Real files: their first 256 KiB hold the IFDs and maker notes.
  goexif=/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif
  for f in ../shared/samples/colorchart.dng /usr/share/doc/rawtran/IMG_5952.CR2 \
           "$goexif"/sample1.jpg "$goexif"/samples/*.jpg "$goexif"/corrupt/*.jpg; do
    [ -f "$f" ] && head -c 262144 "$f" > "$corpus/$(basename "$f").seed"
  done
fi

exec "$build/tests/fuzz/fuzz_taglore" "$corpus" -max_total_time="$seconds" \
  -max_len=262144 -rss_limit_mb=2048 -timeout=10 -artifact_prefix="$build/taglore-" "$@"
