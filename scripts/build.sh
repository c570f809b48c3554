#!/usr/bin/env bash
# Set-up, configure and build into ./build (or $PM_BUILD_DIR); $PM_CMAKE_ARGS are added to
# the configuration; arguments name targets (default: all).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD=${PM_BUILD_DIR:-build}
if [ ! -f "$BUILD/build.ninja" ] || [ -n "${PM_CMAKE_ARGS:-}" ]; then
  # shellcheck disable=SC2086
  cmake -S . -B "$BUILD" -G Ninja ${PM_CMAKE_ARGS:-} >/dev/null
fi
if (($#)); then
  cmake --build "$BUILD" --target "$@"
else
  cmake --build "$BUILD"
fi
