# Sourced after fuzz_build.sh: what each fuzz target is built from, how its seeds are made
# and the limits it runs under.
#   pm_fuzz_targets                 the names, one a line
#   pm_fuzz_programs NAME...        the build targets they need (their seed tools included)
#   pm_fuzz_seed_NAME CORPUS        writes NAME's seeds ($build must be built)
#   pm_fuzz_flags NAME              its libFuzzer flags, one a line
#   pm_fuzz_env NAME                its sanitizer settings, as NAME=VALUE lines

pm_fuzz_targets() {
  printf '%s\n' raw taglore ljpeg sidecar presets thumbnail_database lensfun shader_include config
}

pm_fuzz_programs() {
  local name
  for name in "$@"; do
    echo "fuzz_$name"
    case $name in
      raw) echo dngwrite; echo nefwrite ;;
      taglore) echo dngwrite ;;
      ljpeg) echo ljpeg_seeds ;;
      sidecar) echo sidecar_seeds ;;
      presets) echo preset_seeds ;;
      thumbnail_database) echo thumbnail_database_seeds ;;
      lensfun) echo lensfun_seeds ;;
      config) echo config_seeds ;;
    esac
  done
}

pm_fuzz_seed_raw() {
  local dng="$build/tools/dngwrite/dngwrite" nef="$build/tools/nefwrite/nefwrite" cfa
  for cfa in RGGB GRBG GBRG BGGR XTRANS LINEAR; do
    "$dng" "$1/$cfa.dng" --size 100x100 --cfa "$cfa" --black 512
  done
  "$dng" "$1/listed.dng" --size 128x97 --model "Synthetic 1"
  # Every kind of NEF the own decoder reads, for the camera the test database lists.
  "$nef" "$1/lossless14.nef" --size 100x100
  "$nef" "$1/lossless12.nef" --size 100x100 --bits 12 --seeds 100,200,300,400
  "$nef" "$1/lossy14_split.nef" --size 100x100 --kind lossy --split 50
  "$nef" "$1/lossy12.nef" --size 100x100 --kind lossy --bits 12
  "$nef" "$1/direct12.nef" --size 100x100 --kind direct --bits 12
  "$nef" "$1/long_table.nef" --size 100x100 --long-table
  "$nef" "$1/little_endian.nef" --size 100x100 --little-endian --noise 1
}

pm_fuzz_seed_taglore() {
  local cfa f
  for cfa in RGGB XTRANS LINEAR; do
    "$build/tools/dngwrite/dngwrite" "$1/$cfa.dng" --size 16x16 --cfa "$cfa"
  done
  # Real files: their first 256 KiB hold the IFDs and maker notes.
  local samples=${PM_SAMPLES_DIR:-../shared/samples}
  local goexif=/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif
  for f in "$samples"/colorchart.dng /usr/share/doc/rawtran/IMG_5952.CR2 \
           "$goexif"/sample1.jpg "$goexif"/samples/*.jpg "$goexif"/corrupt/*.jpg; do
    if [ -f "$f" ]; then head -c 262144 "$f" > "$1/$(basename "$f").seed"; fi
  done
}

pm_fuzz_seed_ljpeg() { "$build/tests/fuzz/ljpeg_seeds" "$1"; }
pm_fuzz_seed_sidecar() { "$build/tests/fuzz/sidecar_seeds" "$1"; }
pm_fuzz_seed_presets() { "$build/tests/fuzz/preset_seeds" "$1"; }
pm_fuzz_seed_thumbnail_database() { "$build/tests/fuzz/thumbnail_database_seeds" "$1"; }
pm_fuzz_seed_config() { "$build/tests/fuzz/config_seeds" "$1"; }
# Debian's lens database (liblensfun-data-v1), cut into small documents.
pm_fuzz_seed_lensfun() { "$build/tests/fuzz/lensfun_seeds" "$1" /usr/share/lensfun/version_1/*.xml >/dev/null; }

# The committed shaders, each as the loaded file, with the file it includes after it.
pm_fuzz_seed_shader_include() {
  local f name included
  for f in res/corvane/shaders/glsl/* res/pelmora/shaders/glsl/*; do
    [ -f "$f" ] || continue
    name=$(basename "$f")
    {
      cat "$f"
      for included in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"/]*\)".*/\1/p' "$f" | sort -u); do
        printf '\n//--\n%s\n' "$included"
        cat "$(dirname "$f")/$included"
      done
    } > "$1/$name.seed"
  done
}

pm_fuzz_flags() {
  case $1 in
    raw) printf '%s\n' -max_len=262144 -timeout=20 -rss_limit_mb=4096 ;;
    taglore) printf '%s\n' -max_len=262144 -timeout=10 -rss_limit_mb=2048 ;;
    thumbnail_database) printf '%s\n' -max_len=131072 -timeout=10 -rss_limit_mb=2048 ;;
    lensfun | shader_include) printf '%s\n' -max_len=32768 -timeout=10 -rss_limit_mb=2048 ;;
    config) printf '%s\n' -max_len=4096 -timeout=10 -rss_limit_mb=2048 ;;
    *) printf '%s\n' -max_len=65536 -timeout=10 -rss_limit_mb=2048 ;;
  esac
}

pm_fuzz_env() {
  echo "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=$PWD/tests/sanitizers/ubsan.supp"
  # LibRaw asks for what hostile sizes say; a refused allocation is its error path, not a fault.
  [ "$1" = raw ] && echo "ASAN_OPTIONS=allocator_may_return_null=1"
  return 0
}
