#!/usr/bin/env bash
# Installs every Debian package that the build, the programs and the tests need.
# Idempotent: checks what is there first and runs apt-get update at most once.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config git ccache
  # tests and benchmarks; the formatting check; clang and its fuzzer runtime for the fuzz targets
  libgtest-dev libgmock-dev libbenchmark-dev clang-format clang libclang-rt-dev
  # platform base
  uuid-dev zlib1g-dev
  # drawing
  libcairo2-dev libpango1.0-dev libfontconfig-dev libpng-dev libjpeg-dev libgif-dev libtiff-dev
  fonts-dejavu-core fonts-wqy-microhei
  # windows and sound
  libsdl2-dev
  # the display tests: an X server of their own, window managers (icewm and fluxbox with their
  # taskbars, xfwm4 with xfce4-panel in a session bus of its own), real input and the screen read back
  xvfb openbox metacity icewm fluxbox xfwm4 xfce4-panel dbus-x11 libx11-dev libxtst-dev x11-utils
  # media
  libavformat-dev libavcodec-dev libavutil-dev libavfilter-dev libavdevice-dev
  libswscale-dev libswresample-dev libpostproc-dev
  libmp3lame-dev libmad0-dev libid3tag0-dev
  # xml and network
  libpugixml-dev libcurl4-openssl-dev
  # disc tools: DVD authoring and subpicture multiplexing, ISO images (isoinfo too), burning
  dvdauthor genisoimage wodim
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
