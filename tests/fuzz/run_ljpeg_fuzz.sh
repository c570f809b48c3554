#!/usr/bin/env bash
# The lossless JPEG decoder's long run: tests/fuzz/run_fuzz.sh ljpeg.
#   tests/fuzz/run_ljpeg_fuzz.sh [seconds, default 600] [extra libFuzzer flags...]
exec "$(dirname "$0")/run_fuzz.sh" ljpeg "$@"
