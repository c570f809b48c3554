#!/bin/sh
# Each writer with a valid command line writes its file; with its last option missing the
# value it exits with 2 and writes nothing.
set -u
dngwrite=$1
nefwrite=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0
check() {  # expected-status file command...
  want=$1 file=$2
  shift 2
  rm -f "$file"
  "$@" >/dev/null 2>&1
  got=$?
  if [ "$got" -ne "$want" ]; then echo "FAIL: $* exited $got, not $want"; fail=1; fi
  if [ "$want" -eq 0 ] && [ ! -s "$file" ]; then echo "FAIL: $* wrote no file"; fail=1; fi
  if [ "$want" -ne 0 ] && [ -e "$file" ]; then echo "FAIL: $* wrote a file"; fail=1; fi
}
check 0 "$dir/a.dng" "$dngwrite" "$dir/a.dng" --size 64x48 --black 10
check 2 "$dir/a.dng" "$dngwrite" "$dir/a.dng" --size 64x48 --black
check 0 "$dir/a.nef" "$nefwrite" "$dir/a.nef" --size 64x48 --iso 100
check 2 "$dir/a.nef" "$nefwrite" "$dir/a.nef" --size 64x48 --iso
exit $fail
