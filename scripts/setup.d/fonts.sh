#!/usr/bin/env bash
# Fetches the UI fonts into res/pelmora/font/ (git-ignored): Hack from Debian's fonts-hack
# package file, Fira Sans Regular and the Material Design Icons 7.4 font (glyphs U+F0001 to
# U+F1D17, a superset of release 6's) from the npm registry, where Debian has neither.
# Licences: Hack MIT/Bitstream Vera, Fira Sans OFL 1.1, the icon font Apache 2.0 (the
# package's LICENSE file is put beside it as materialdesignicons-LICENSE). Only the package files are downloaded and
# unpacked in a temporary folder; nothing is installed. Each font is checked against its
# SHA-256 before it is put in place. The fallback faces for other scripts are copied from
# the Debian packages setup.sh installs: DejaVu Sans (Greek, Cyrillic, Hebrew, Arabic) from
# fonts-dejavu-core and Droid Sans Fallback (Chinese, Japanese) from fonts-droid-fallback.
set -euo pipefail
cd "$(dirname "$0")/../.."

dest=res/pelmora/font
mkdir -p "$dest"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# install NAME SHA256 SOURCE_FILE
install_font() {
  local name=$1 sum=$2 src=$3
  [ -s "$src" ] || { echo "setup: fonts: $name not found in its package" >&2; exit 1; }
  if ! echo "$sum  $src" | sha256sum -c --status; then
    echo "setup: fonts: $name does not have the expected checksum" >&2
    exit 1
  fi
  cp "$src" "$dest/$name.tmp" && mv "$dest/$name.tmp" "$dest/$name"
  echo "setup: installed $dest/$name"
}

have() { [ -s "$dest/$1" ] && echo "$2  $dest/$1" | sha256sum -c --status; }

HACK_SUM=9f67c8a8cd28498525639437d6fac588c452e8572945c790db7641cc7907a69b
FIRA_SUM=3dabf3d48bf4599f95cffd92f99ea426a014d5311f52a5eb5ec3af265e97cd97
MDI_SUM=61e8aba5a4e981fe22cf7c8e8bcdbea00476e75c62c37f01bf7ee33361d68428

if ! have Hack-Regular.ttf $HACK_SUM; then
  (cd "$tmp" && apt-get download -qq fonts-hack >/dev/null 2>&1) || {
    echo "setup: fonts: apt-get download fonts-hack failed" >&2
    exit 1
  }
  dpkg-deb -x "$tmp"/fonts-hack_*.deb "$tmp/hack"
  install_font Hack-Regular.ttf $HACK_SUM "$tmp/hack/usr/share/fonts/truetype/hack/Hack-Regular.ttf"
fi

# npm pack downloads the package file only (it checks the registry's integrity hash).
need_npm() {
  command -v npm >/dev/null && return 0
  local sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "setup: fonts: installing npm"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends npm >/dev/null
}
npm_unpack() {
  need_npm
  local spec=$1 dir=$2
  mkdir -p "$dir"
  local file
  file=$(cd "$dir" && npm pack --silent "$spec" 2>/dev/null | tail -1) || {
    echo "setup: fonts: npm pack $spec failed" >&2
    exit 1
  }
  tar xzf "$dir/$file" -C "$dir"
}

if ! have FiraSans-Regular.ttf $FIRA_SUM; then
  npm_unpack @expo-google-fonts/fira-sans@0.4.1 "$tmp/fira"
  install_font FiraSans-Regular.ttf $FIRA_SUM "$tmp/fira/package/400Regular/FiraSans_400Regular.ttf"
fi

if ! have materialdesignicons-webfont.ttf $MDI_SUM; then
  npm_unpack @mdi/font@7.4.47 "$tmp/mdi"
  grep -q "Apache 2.0" "$tmp/mdi/package/LICENSE" || {
    echo "setup: fonts: the icon font's licence is no longer Apache 2.0; check it before use" >&2
    exit 1
  }
  install_font materialdesignicons-webfont.ttf $MDI_SUM "$tmp/mdi/package/fonts/materialdesignicons-webfont.ttf"
  cp "$tmp/mdi/package/LICENSE" "$dest/materialdesignicons-LICENSE"
fi

# copy_installed NAME PACKAGE FILE: a font of an installed package, copied when it differs.
copy_installed() {
  local name=$1 package=$2 src=$3
  [ -s "$src" ] || { echo "setup: fonts: $src missing: is $package installed?" >&2; exit 1; }
  cmp -s "$src" "$dest/$name" && return 0
  cp "$src" "$dest/$name.tmp" && mv "$dest/$name.tmp" "$dest/$name"
  echo "setup: installed $dest/$name"
}
copy_installed DejaVuSans.ttf fonts-dejavu-core /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
copy_installed DroidSansFallbackFull.ttf fonts-droid-fallback /usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf
exit 0
