#!/usr/bin/env bash
# Trains the denoising filter bank again and checks that the committed one is, byte for
# byte, what the training tool makes (the suite checks a small configuration only).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${PM_BUILD_DIR:-build}
bash scripts/build.sh blade_train
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$BUILD/tools/blade_train/blade_train" -o "$out/bank.blade" --threads "${PM_TRAIN_THREADS:-6}"
bank=res/corvane/phase5_ms_denoise_sfb_ifs7_gfs3_2taps_quadruple_snrbuckets_soebucket.blade
if cmp -s "$out/bank.blade" "$bank"; then
  echo "check_denoise_bank: $bank is the training tool's output"
else
  echo "check_denoise_bank: $bank differs from the training tool's output" >&2
  exit 1
fi
