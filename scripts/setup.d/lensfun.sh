#!/usr/bin/env bash
# Copies the lens-correction database of Debian's liblensfun-data-v1 into
# res/pelmora/lensfun, where the program reads it.
set -euo pipefail
cd "$(dirname "$0")/../.."

src=/usr/share/lensfun/version_1
dest=res/pelmora/lensfun
[ -d "$src" ] || { echo "setup: lensfun: $src is missing (liblensfun-data-v1)" >&2; exit 1; }
# Up to date when the folder holds exactly the package's files, unchanged.
up_to_date() {
  [ -d "$dest" ] || return 1
  [ "$(ls "$src"/*.xml | wc -l)" -eq "$(ls "$dest"/*.xml 2>/dev/null | wc -l)" ] || return 1
  for f in "$src"/*.xml; do cmp -s "$f" "$dest/$(basename "$f")" || return 1; done
}
up_to_date && exit 0
tmp=$(mktemp -d "res/pelmora/.lensfun.XXXXXX")
chmod 755 "$tmp"
trap 'rm -rf "$tmp"' EXIT
cp "$src"/*.xml "$tmp"/
rm -rf "$dest"
mv "$tmp" "$dest"
trap - EXIT
echo "setup: installed $dest ($(ls "$dest" | wc -l) files)"
