#!/usr/bin/env bash
# Installs every Debian package that the build, the app and the tests need,
# then fetches the resource files that come from Debian packages.
# Idempotent; quiet when everything is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  # toolchain
  cmake ninja-build g++ pkg-config git
  # engine and application libraries
  libspdlog-dev libfmt-dev libboost-stacktrace-dev libsdl2-dev
  libhalide14-0-dev libcxxopts-dev nlohmann-json3-dev libpugixml-dev
  libeigen3-dev libfoonathan-memory-dev libconcurrentqueue-dev libstb-dev
  liblodepng-dev libturbojpeg0-dev libraw-dev zlib1g-dev
  # UI fonts are rasterised by FreeType; the fallback faces for other scripts come from these
  libfreetype-dev fonts-dejavu-core fonts-droid-fallback
  # graphics: OpenGL 4.5 through Mesa, headless through EGL
  libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri
  # the display's DPI on X11
  libx11-dev
  # compute: OpenCL through PoCL
  pocl-opencl-icd ocl-icd-opencl-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool
  # the vector-graphics tests draw the same shapes with Cairo
  libcairo2-dev
  # resource data
  liblensfun-data-v1 rawtran-doc
  # screenshots in window tests, GLES headers, X utilities
  imagemagick libgles-dev xauth x11-utils
  # real photographs, mosaiced by the demosaic benchmarks and training the denoiser
  lomiri-wallpapers-16.04
  # real photographs outside the denoiser's training: its benchmark, and the tuning of the
  # non-local means it is compared with
  plasma-workspace-wallpapers mate-backgrounds
  # EXIF and lens-correction test oracles (never linked into the program),
  # and real camera JPEGs with EXIF
  libimage-exiftool-perl liblensfun-dev golang-github-rwcarlsen-goexif-dev
  # non-local means beside the learned denoiser (its benchmark)
  python3-opencv
  # exported JPEGs opened by a second decoder
  python3-pil
  # the detector networks run through OpenCV's DNN module; their one-time conversion to ONNX
  libopencv-dnn-dev libopencv-imgproc-dev python3-numpy python3-onnx python3-flatbuffers
  # the fuzz targets: clang with its libFuzzer and sanitizer run-times, the OpenMP the
  # raw decoders link, and the symbolizer of their stack traces
  clang-16 libclang-rt-16-dev libomp-16-dev llvm-16
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

for f in scripts/setup.d/*.sh; do
  [ -e "$f" ] && bash "$f"
done
exit 0
