# Sourced by the run_*_fuzz.sh scripts, from the checkout's root: builds the named
# targets with clang, ASan and UBSan into $build (PM_FUZZ_BUILD_DIR, default build-fuzz),
# and makes a target's corpus there, seeded on its first run.
#   pm_fuzz_build TARGET...
#   pm_fuzz_corpus NAME SEED-COMMAND [ARG...]
pm_fuzz_build() {
  build=${PM_FUZZ_BUILD_DIR:-build-fuzz}
  # clang 15 or later: the engine's errors carry std::source_location.
  local cc=${PM_FUZZ_CC:-clang-16} cxx=${PM_FUZZ_CXX:-clang++-16}
  if ! command -v "$cxx" >/dev/null; then
    local SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq clang-16 libclang-rt-16-dev libomp-16-dev >/dev/null
  fi
  # GCC's libbacktrace header (stack traces) sits in GCC's own include folder;
  # after clang's headers, so that clang keeps its own intrinsics.
  local gcc_include flags
  gcc_include=$(dirname "$(gcc -print-file-name=include/backtrace.h)")
  flags="-fsanitize=fuzzer-no-link -idirafter $gcc_include"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DPM_SANITIZE=address -DPM_FUZZ=ON \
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
