#!/usr/bin/env bash
# Builds the host library and runs the sample burst (or a folder given as
# the first argument) through it on a real JVM.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
burst=${1:-$root/samples/burst}
"$root/tools/install_deps.sh" >/dev/null
cmake -S "$root" -B "$root/build/host" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/host" -j "$(nproc)" >/dev/null
jdk=$(dirname "$(dirname "$(readlink -f "$(command -v javac)")")")
exec "$jdk/bin/java" -Xcheck:jni -Djava.library.path="$root/build/host" \
  -cp "$root/build/host/java/optasnap.jar:$root/build/host/java/optasnap-demo.jar" \
  com.kelvora.optasnap.demo.OptasnapDemo "$burst"
