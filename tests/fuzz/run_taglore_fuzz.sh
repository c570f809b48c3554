#!/usr/bin/env bash
# The EXIF reader's long run: tests/fuzz/run_fuzz.sh taglore.
#   tests/fuzz/run_taglore_fuzz.sh [seconds, default 600] [extra libFuzzer flags...]
exec "$(dirname "$0")/run_fuzz.sh" taglore "$@"
