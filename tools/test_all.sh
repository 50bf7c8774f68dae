#!/usr/bin/env bash
# Builds and tests every lane:
#   host     x86-64, Release, unit tests, Java tests on a real JVM, benchmarks built
#   asan     clang with AddressSanitizer + UndefinedBehaviorSanitizer, unit tests
#            and bounded fuzz runs
#   aarch64  cross build, NEON code paths, tests under qemu-aarch64
#   tsan     clang with ThreadSanitizer, unit tests (no Java, fuzzers or benchmarks)
# Usage: tools/test_all.sh [lane...]   (default: all lanes)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)
lanes=("$@")
[ ${#lanes[@]} -gt 0 ] || lanes=(host asan aarch64 tsan)

"$root/tools/install_deps.sh"

configure() {  # dir, extra cmake args...
  local dir=$1; shift
  cmake -S "$root" -B "$root/build/$dir" -G "Unix Makefiles" "$@" > "$root/build/$dir.configure.log" 2>&1 ||
    { cat "$root/build/$dir.configure.log"; return 1; }
}

run_lane() {
  local lane=$1
  echo "=== lane $lane ==="
  case $lane in
    host)
      configure host -DCMAKE_BUILD_TYPE=Release ;;
    asan)
      configure asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
        -DCMAKE_C_FLAGS=-O1 -DCMAKE_CXX_FLAGS=-O1 \
        -DOPTASNAP_SANITIZE=ON -DOPTASNAP_FUZZ=ON -DOPTASNAP_BENCH=OFF ;;
    aarch64)
      configure aarch64 -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-aarch64.cmake" -DOPTASNAP_BENCH=OFF ;;
    tsan)
      configure tsan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
        -DCMAKE_C_FLAGS=-O1 -DCMAKE_CXX_FLAGS=-O1 \
        -DOPTASNAP_TSAN=ON -DOPTASNAP_JAVA=OFF -DOPTASNAP_BENCH=OFF ;;
    *) echo "unknown lane $lane"; return 2 ;;
  esac || { echo "lane $lane: configure failed"; return 1; }
  cmake --build "$root/build/$lane" -j "$jobs" || { echo "lane $lane: build failed"; return 1; }
  local env=()
  if [ "$lane" = asan ]; then
    env=(ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
         UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)
  elif [ "$lane" = tsan ]; then
    # A report makes the program exit 66 when it ends: its test fails.
    env=(TSAN_OPTIONS=exitcode=66:second_deadlock_stack=1)
  fi
  env "${env[@]}" ctest --test-dir "$root/build/$lane" -j "$jobs" --output-on-failure --timeout 900 || { echo "lane $lane: tests failed"; return 1; }
}

mkdir -p "$root/build"
status=0
for lane in "${lanes[@]}"; do
  run_lane "$lane" || status=1
done
if [ $status -ne 0 ]; then
  echo "=== some lane failed ==="
fi
exit $status
