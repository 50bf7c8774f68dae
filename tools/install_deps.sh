#!/usr/bin/env bash
# Installs what a fresh machine lacks for the build and every test lane:
# the AArch64 cross compiler and qemu, clang with its sanitizer and fuzzer
# runtimes, the JDK, GoogleTest and Google Benchmark, and the test-only
# oracles (libjpeg-turbo tools, exiftool, exiv2 with its library for the
# benchmarks, OpenCV, libyuv, ffmpeg, ImageMagick). Nothing here links
# into the product.
# Usage: install_deps.sh [--only PACKAGE...]  (--only: just these packages,
# as tools/demo.sh asks for the host build's own)
set -euo pipefail
only=()
if [ "${1:-}" = --only ]; then
  shift
  only=("$@")
fi

packages=(
  cmake g++ googletest libgtest-dev libgmock-dev libbenchmark-dev
  g++-aarch64-linux-gnu qemu-user clang-14 libclang-rt-14-dev
  openjdk-17-jdk-headless
  libjpeg-turbo-progs libjpeg62-turbo-dev libturbojpeg0-dev libimage-exiftool-perl exiv2 libexiv2-dev
  python3-opencv opencv-data python3-numpy libyuv-dev ffmpeg imagemagick
)
[ ${#only[@]} -eq 0 ] || packages=("${only[@]}")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi
if [ ${#missing[@]} -eq 0 ]; then
  echo "install_deps: every package is installed"
else
  echo "install_deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Debian's arm64 JRE, unpacked into a private folder (not installed into
# dpkg), so the Java tests also run against the AArch64 library under qemu.
[ ${#only[@]} -eq 0 ] || exit 0

jre_root=/opt/optasnap/jre-arm64
if [ ! -x "$jre_root/usr/lib/jvm/java-17-openjdk-arm64/bin/java" ]; then
  echo "install_deps: unpacking Debian's arm64 JRE into $jre_root"
  work=$(mktemp -d)
  mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/debs"
  cat > "$work/sources.list" <<'LIST'
deb [arch=arm64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
deb [arch=arm64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security bookworm-security main
LIST
  apt_opts=(-o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o "Dir::Etc::SourceList=$work/sources.list"
            -o "Dir::Etc::SourceParts=/nonexistent" -o "APT::Architecture=arm64" -o "APT::Architectures=arm64"
            -o "Dir::State::status=/dev/null")
  if apt-get "${apt_opts[@]}" update -qq &&
     (cd "$work/debs" && apt-get "${apt_opts[@]}" download openjdk-17-jre-headless libc6 libstdc++6 libgcc-s1 zlib1g \
        libjpeg62-turbo >/dev/null); then
    $SUDO mkdir -p "$jre_root"
    for deb in "$work"/debs/*.deb; do $SUDO dpkg-deb -x "$deb" "$jre_root"; done
  else
    echo "install_deps: the arm64 JRE could not be fetched; the AArch64 Java lane is left out"
  fi
  rm -rf "$work"
fi
