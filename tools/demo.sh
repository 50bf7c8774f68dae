#!/usr/bin/env bash
# Runs a burst of photos through liboptasnap on a real JVM, as an Android
# application would, and shows which photos the library picked and why.
# Builds what it needs first (the library and the two Java archives) in
# build/host; installs missing packages through tools/install_deps.sh.
#
# Usage: tools/demo.sh [--no-build] [--build-dir DIR] [FOLDER]
#   FOLDER       a folder of .jpg/.jpeg photos (default: samples/burst)
#   --no-build   use the build as it stands (neither install nor build)
#   --build-dir  the host build folder (default: build/host)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/host
do_build=1
burst=
while [ $# -gt 0 ]; do
  case $1 in
    --no-build) do_build=0 ;;
    --build-dir) build=$2; shift ;;
    -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "demo: unknown option $1 (see --help)" >&2; exit 2 ;;
    *) burst=$1 ;;
  esac
  shift
done
burst=${burst:-$root/samples/burst}

say() { echo "demo: $*"; }

progress() {
  local line last=-1
  while IFS= read -r line; do
    case $line in
      \[*%\]*) if [ "$SECONDS" != "$last" ]; then say "  $line"; last=$SECONDS; fi ;;
    esac
  done
}

# Java turns file names into bytes by the locale: a UTF-8 one keeps names
# outside ASCII (an emoji in a folder name) intact.
case "${LC_ALL:-${LC_CTYPE:-${LANG:-}}}" in
  *UTF-8*|*utf8*) ;;
  *) export LC_ALL=C.UTF-8 ;;
esac

if [ "$do_build" = 1 ]; then
  # A fresh machine (no host build yet, or no compiler or JDK) gets the
  # host build's packages first.
  if [ ! -f "$build/CMakeCache.txt" ] || ! command -v cmake >/dev/null || ! command -v g++ >/dev/null ||
     ! command -v javac >/dev/null; then
    say "installing what the host build needs and this machine lacks (cmake, g++, GoogleTest, Google Benchmark,"
    say "  JDK 17) through tools/install_deps.sh, as root or through sudo"
    "$root/tools/install_deps.sh" --only cmake g++ googletest libgtest-dev libgmock-dev libbenchmark-dev \
      openjdk-17-jdk-headless | sed 's/^/demo:   /'
  fi
  log=$build/demo-build.log
  mkdir -p "$build"
  if [ ! -f "$build/CMakeCache.txt" ]; then
    say "configuring the host build in ${build#$root/}"
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >"$log" 2>&1 || {
      tail -20 "$log"; say "configuring failed (whole log: $log)"; exit 1; }
  fi
  say "building liboptasnap.so and the Java archives (a first build takes a few minutes)"
  jobs=$(nproc 2>/dev/null || echo 2)
  # The build's own progress lines, one a second at most.
  set +e
  cmake --build "$build" -j "$jobs" --target opta_java_demo 2>&1 | tee -a "$log" | progress
  status=${PIPESTATUS[0]}
  set -e
  if [ "$status" != 0 ] || [ ! -f "$build/java/optasnap-demo.jar" ]; then
    tail -20 "$log"; say "the build failed (whole log: $log)"; exit 1
  fi
fi

for f in "$build/liboptasnap.so" "$build/java/optasnap.jar" "$build/java/optasnap-demo.jar"; do
  [ -f "$f" ] || { say "$f is missing: run tools/demo.sh without --no-build"; exit 1; }
done
java=java
if command -v javac >/dev/null; then
  java=$(dirname "$(readlink -f "$(command -v javac)")")/java
fi
# The library's log (its standard error) goes to a file the demo reads to
# name the photo that made a request fail.
liblog=$(mktemp)
trap 'rm -f "$liblog"' EXIT
set +e
"$java" -Xcheck:jni -Djava.library.path="$build" \
  -cp "$build/java/optasnap.jar:$build/java/optasnap-demo.jar" \
  com.kelvora.optasnap.demo.OptasnapDemo --library-log "$liblog" "$burst" 2>>"$liblog"
rc=$?
set -e
# Anything the JVM itself said (not the library's own lines) is shown.
grep -v '^[DIWE]/Kelvora_Optasnap_JNI: ' "$liblog" >&2 || true
exit $rc
