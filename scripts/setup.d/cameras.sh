#!/usr/bin/env bash
# Extracts the raw decoders' camera database from Debian's darktable package
# into res/corvane/cameras.xml. Only the package file is downloaded and
# unpacked in a temporary folder; nothing is installed.
set -euo pipefail
cd "$(dirname "$0")/../.."

dest=res/corvane/cameras.xml
[ -s "$dest" ] && exit 0

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$tmp" && apt-get download -qq darktable >/dev/null 2>&1) || {
  echo "setup: cameras.xml: apt-get download darktable failed" >&2
  exit 1
}
dpkg-deb -x "$tmp"/darktable_*.deb "$tmp/x"
src="$tmp/x/usr/share/darktable/rawspeed/cameras.xml"
[ -s "$src" ] || { echo "setup: cameras.xml not found in the darktable package" >&2; exit 1; }
mkdir -p "$(dirname "$dest")"
cp "$src" "$dest.tmp" && mv "$dest.tmp" "$dest"
echo "setup: installed $dest"
