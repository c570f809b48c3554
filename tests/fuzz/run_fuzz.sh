#!/usr/bin/env bash
# Builds one fuzz target with clang, ASan and UBSan, seeds its corpus on the first run and
# fuzzes it for a long while; the corpus grows in build-fuzz/fuzz-corpus/NAME from run to
# run, and a finding is written as build-fuzz/NAME-crash-... (or -leak-, -timeout-, -oom-).
#   tests/fuzz/run_fuzz.sh NAME [seconds, default 600] [extra libFuzzer flags...]
# NAME: one of the lines of `tests/fuzz/run_fuzz.sh --list`.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/fuzz/fuzz_build.sh
source tests/fuzz/fuzz_targets.sh
if [ "${1:-}" = --list ] || [ -z "${1:-}" ]; then
  pm_fuzz_targets
  exit 0
fi
name=$1
shift
pm_fuzz_targets | grep -qx "$name" || { echo "no fuzz target $name; there are: $(pm_fuzz_targets | xargs)" >&2; exit 2; }
seconds=${1:-600}
shift || true

mapfile -t programs < <(pm_fuzz_programs "$name")
pm_fuzz_build "${programs[@]}"
pm_fuzz_corpus "$name" "pm_fuzz_seed_$name"
mapfile -t flags < <(pm_fuzz_flags "$name")
mapfile -t env < <(pm_fuzz_env "$name")
pm_fuzz_scratch "$name"
status=0
env TMPDIR="$scratch" "${env[@]}" "$build/tests/fuzz/fuzz_$name" "$corpus" \
  -max_total_time="$seconds" "${flags[@]}" -artifact_prefix="$build/$name-" "$@" || status=$?
# After a finding, what the target had written stays for a look.
if [ "$status" = 0 ]; then rm -rf "$scratch"; else echo "fuzz: $name wrote its files in $scratch" >&2; fi
exit "$status"
