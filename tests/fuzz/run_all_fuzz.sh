#!/usr/bin/env bash
# CI's fuzzing: builds every fuzz target, seeds each corpus afresh and fuzzes all of them at
# once for a short while; fails when any target finds a crash, hang, leak, out-of-memory or
# sanitizer report, and shows that target's log and the input that did it (kept in
# build-fuzz/fuzz-findings).
#   tests/fuzz/run_all_fuzz.sh [seconds per target, default 20]
# The long runs are tests/fuzz/run_fuzz.sh NAME.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-20}
began=$SECONDS
source tests/fuzz/fuzz_build.sh
source tests/fuzz/fuzz_targets.sh
mapfile -t names < <(pm_fuzz_targets)
mapfile -t programs < <(pm_fuzz_programs "${names[@]}")
pm_fuzz_build "${programs[@]}"

# Seeds only: what the long runs gathered stays with them.
runs="$build/fuzz-ci"
rm -rf "$runs"
mkdir -p "$runs"
declare -A pid scratches
# What the targets wrote goes however the run ends; the logs and findings stay.
trap 'rm -rf "${scratches[@]}"' EXIT
for name in "${names[@]}"; do
  mkdir -p "$runs/$name/corpus"
  pm_fuzz_scratch "$name"
  scratches[$name]=$scratch
  "pm_fuzz_seed_$name" "$runs/$name/corpus"
  mapfile -t flags < <(pm_fuzz_flags "$name")
  mapfile -t env < <(pm_fuzz_env "$name")
  env TMPDIR="$scratch" "${env[@]}" "$build/tests/fuzz/fuzz_$name" "$runs/$name/corpus" \
    -max_total_time="$seconds" "${flags[@]}" -artifact_prefix="$runs/$name/" -print_final_stats=1 \
    >"$runs/$name/log" 2>&1 </dev/null &
  pid[$name]=$!
done

failed=0
for name in "${names[@]}"; do
  status=0
  wait "${pid[$name]}" || status=$?
  runs_done=$(sed -n 's/^stat::number_of_executed_units: *//p' "$runs/$name/log" | tail -1)
  if [ "$status" = 0 ]; then
    echo "fuzz: $name: ${runs_done:-?} inputs in $seconds s, no finding"
    continue
  fi
  failed=$((failed + 1))
  echo "fuzz: $name FAILED (exit $status); its log:"
  grep -v -e '^#[0-9]' -e 'NEW_FUNC' "$runs/$name/log" | tail -60
  # The inputs are kept where the next run does not clear them.
  mkdir -p "$build/fuzz-findings"
  for artifact in "$runs/$name"/{crash,leak,timeout,oom,slow-unit}-*; do
    [ -f "$artifact" ] || continue
    kept="$build/fuzz-findings/$name-$(basename "$artifact")"
    cp "$artifact" "$kept"
    echo "fuzz: $name: the input, $(stat -c %s "$artifact") bytes, kept as $kept:"
    od -A d -c "$artifact" | head -40
  done
done
echo "fuzz: built, seeded and fuzzed in $((SECONDS - began)) s"
echo "fuzz: $((${#names[@]} - failed)) passed, $failed failed"
[ "$failed" = 0 ]
