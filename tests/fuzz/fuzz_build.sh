# Sourced by the fuzz scripts, from the checkout's root: builds targets with clang, ASan,
# UBSan and libFuzzer's coverage into $build (PM_FUZZ_BUILD_DIR, default build-fuzz), and
# makes a target's corpus there, seeded on its first run.
#   pm_fuzz_build TARGET...
#   pm_fuzz_corpus NAME SEED-COMMAND [ARG...]
# PM_FUZZ_CMAKE_ARGS are added to the configuration (CI's take the normal build's pipelines).
pm_fuzz_build() {
  build=${PM_FUZZ_BUILD_DIR:-build-fuzz}
  # clang 15 or later: the engine's errors carry std::source_location. scripts/setup.sh
  # installs clang 16 with its libFuzzer.
  local cc=${PM_FUZZ_CC:-clang-16} cxx=${PM_FUZZ_CXX:-clang++-16}
  command -v "$cxx" >/dev/null || bash scripts/setup.sh
  # GCC's libbacktrace header (stack traces) sits in GCC's own include folder;
  # after clang's headers, so that clang keeps its own intrinsics.
  local gcc_include flags
  gcc_include=$(dirname "$(gcc -print-file-name=include/backtrace.h)")
  flags="-fsanitize=fuzzer-no-link -idirafter $gcc_include"
  # shellcheck disable=SC2086
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DPM_SANITIZE=address -DPM_FUZZ=ON ${PM_FUZZ_CMAKE_ARGS:-} \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
  cmake --build "$build" --target "$@"
}

# $corpus is $build/fuzz-corpus/NAME; while it is empty, SEED-COMMAND ARG... CORPUS fills it.
pm_fuzz_corpus() {
  corpus="$build/fuzz-corpus/$1"
  shift
  mkdir -p "$corpus"
  if [ -z "$(ls -A "$corpus")" ]; then
    "$@" "$corpus"
  fi
}

# $scratch is a fresh folder for what a target writes: in memory where /dev/shm takes it, as
# the targets that save files would spend most of their time in fsync on a disk.
#   pm_fuzz_scratch NAME
pm_fuzz_scratch() {
  if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    scratch=$(mktemp -d "/dev/shm/pm_fuzz_$1.XXXXXX")
  else
    mkdir -p "$build/fuzz-scratch"
    scratch=$(mktemp -d "$PWD/$build/fuzz-scratch/$1.XXXXXX")
  fi
}
