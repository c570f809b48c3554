#!/bin/sh
# Runs a command with a scratch folder of its own: TMPDIR and gtest's TEST_TMPDIR name a
# fresh folder, removed when the command ends, so no two test processes share a path.
# --must-stay-empty: fails the run when the command left anything in the folder.
must_stay_empty=0
if [ "$1" = --must-stay-empty ]; then must_stay_empty=1; shift; fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/pm_scratch.XXXXXXXX") || exit 1
TMPDIR=$dir TEST_TMPDIR=$dir "$@"
status=$?
if [ $must_stay_empty = 1 ] && [ -n "$(ls -A "$dir")" ]; then
  echo "left in the temporary folder:" >&2
  ls -lA "$dir" >&2
  [ $status = 0 ] && status=1
fi
rm -rf "$dir"
exit $status
