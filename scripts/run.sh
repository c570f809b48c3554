#!/usr/bin/env bash
# Builds Pelmora and starts it on the given file or folder.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
args=()
for a in "$@"; do
  # The program runs from its own folder: make paths absolute first.
  if [ -e "$a" ]; then args+=("$(realpath "$a")"); else args+=("$a"); fi
done
bash "$here/scripts/build.sh"
build=${PM_BUILD_DIR:-build}
case "$build" in /*) ;; *) build="$here/$build" ;; esac
exec "$build/pelmora" "${args[@]}"
