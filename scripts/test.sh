#!/usr/bin/env bash
# Builds everything and runs every test; then says how many tests skipped and why.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
BUILD=${PM_BUILD_DIR:-build}
status=0
ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)" "$@" || status=$?
bash scripts/skipped_tests.sh "$BUILD"
exit $status
