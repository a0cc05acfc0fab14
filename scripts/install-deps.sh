#!/usr/bin/env bash
# Installs every Debian 12 package the project builds, runs and tests with.
# Idempotent: quiet when all are present; runs 'apt-get update' only when
# something is missing.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config ccache
  mold  # links the many test executables in a fraction of ld's time
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-multimedia-dev qt6-qpa-plugins
  qt6-image-formats-plugins  # TIFF pictures
  qt6-webengine-dev  # the promotion window's campaign page (a module of its own, loaded when it opens)
  libgl-dev
  libxcb1-dev  # whether a compositor runs, for windows that animate transparently
  # media
  libavformat-dev libavcodec-dev libavfilter-dev libavutil-dev
  libswscale-dev libswresample-dev ffmpeg
  # DVD structure, images, discs
  dvdauthor genisoimage xorriso lsdvd libdvdread-dev
  libdvdnav-dev  # tests: a player's navigation machine over the discs we author
  libburn-dev libisoburn-dev libisofs-dev
  # data formats
  libplist-dev libzip-dev libuchardet-dev libtag1-dev
  libxml2-dev  # the video effect list, with its tidying second parse
  # desktop services (power-save inhibit, shutdown, file manager) over D-Bus;
  # the tests start private buses
  dbus-daemon
  # tests that need a real X server (pop-up grabs, the program as a user starts it)
  xvfb xauth
  # the accessibility test: the AT-SPI bus and registry, read from Debian's python3
  at-spi2-core python3-pyatspi
  desktop-file-utils  # desktop-file-validate checks the installed menu entry
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev python3 mpv
  libplist-utils  # plistutil reads the property lists we write
  clang  # libFuzzer for the fuzz pass of test.sh
  # fonts
  fonts-dejavu-core fonts-noto-core
  fonts-wqy-zenhei  # Chinese and Japanese subtitles (Noto covers Cyrillic)
  fonts-cantarell fonts-comfortaa  # the menu templates ship copies with their copyright files
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  SUDO=(sudo)
fi

echo "Installing missing packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
