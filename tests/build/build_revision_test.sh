#!/bin/sh
# The build-time revision script: the header names the checkout's HEAD, is left untouched
# (same modification time) while HEAD stays, and follows HEAD when it moves.
set -eu
script=$1
dir=$(mktemp -d "${TMPDIR:-/tmp}/pm_revision.XXXXXXXX")
trap 'rm -rf "$dir"' EXIT
repo=$dir/repo
header=$dir/build_revision.h
git init -q "$repo"
commit() { git -C "$repo" -c user.name=test -c user.email=test@example.invalid commit -q --allow-empty -m "$1"; }
run() { cmake -DSOURCE_DIR="$repo" -DOUTPUT="$header" -DVERSION=1.2.3 -P "$script"; }
fail() { echo "FAILED: $1"; cat "$header"; exit 1; }

commit first
run
first=$(git -C "$repo" rev-parse HEAD)
grep -q "PM_BUILD_COMMIT \"$first\"" "$header" || fail "the header does not name the first commit"
grep -q 'PM_BUILD_VERSION "1.2.3"' "$header" || fail "the header does not name the version"
touch -d '2001-01-01 00:00' "$header"
run
[ "$(stat -c %Y "$header")" = "$(date -d '2001-01-01 00:00' +%s)" ] || fail "the header was rewritten without a new commit"

commit second
run
second=$(git -C "$repo" rev-parse HEAD)
grep -q "PM_BUILD_COMMIT \"$second\"" "$header" || fail "the header did not follow HEAD"

rm -rf "$repo/.git"
run
grep -q 'PM_BUILD_COMMIT "0000000000000000000000000000000000000000"' "$header" || fail "outside a checkout the commit is not zeros"
echo "build revision: all cases passed"
