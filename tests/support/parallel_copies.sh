#!/bin/sh
# Runs N copies of a command at once and passes only when every copy passes; the output
# of the copies that failed is shown.
n=$1
shift
logs=$(mktemp -d "${TMPDIR:-/tmp}/pm_copies.XXXXXXXX") || exit 1
i=1
while [ "$i" -le "$n" ]; do
  ("$@" >"$logs/$i.log" 2>&1; echo $? >"$logs/$i.status") &
  i=$((i + 1))
done
wait
failed=0
i=1
while [ "$i" -le "$n" ]; do
  if [ "$(cat "$logs/$i.status")" != 0 ]; then
    echo "copy $i of $n failed:"
    cat "$logs/$i.log"
    failed=$((failed + 1))
  fi
  i=$((i + 1))
done
rm -rf "$logs"
echo "$((n - failed)) of $n copies passed"
[ "$failed" = 0 ]
