#!/usr/bin/env bash
# Installs what a fresh machine lacks for the build and every test lane:
# the AArch64 cross compiler and qemu, clang with its sanitizer and fuzzer
# runtimes, the JDK, GoogleTest and Google Benchmark, and the test-only
# oracles (libjpeg-turbo tools, exiftool, exiv2, OpenCV, libyuv, ffmpeg,
# ImageMagick). Nothing here links into the product.
set -euo pipefail

packages=(
  cmake g++ googletest libgtest-dev libgmock-dev libbenchmark-dev
  g++-aarch64-linux-gnu qemu-user clang-14 libclang-rt-14-dev
  openjdk-17-jdk-headless
  libjpeg-turbo-progs libjpeg62-turbo-dev libturbojpeg0-dev libimage-exiftool-perl exiv2
  python3-opencv opencv-data python3-numpy libyuv-dev ffmpeg imagemagick
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install_deps: everything is installed"
  exit 0
fi
echo "install_deps: installing ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
