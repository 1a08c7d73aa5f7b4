#!/usr/bin/env bash
# Sets up what is missing, then builds and runs every test: in the normal
# build (the browser build's tests included), in the AddressSanitizer +
# UndefinedBehaviorSanitizer build, and a short run of every fuzz target in
# a clang build.  This is what CI runs.
#
#   ./test.sh --quick   the normal build and its tests only, without the
#                       browser's setup, the sanitizer build and the fuzzing:
#                       the loop of a day's editing
set -euo pipefail
quick=0
[ $# -le 1 ] || { echo "usage: $0 [--quick]" >&2; exit 2; }
case "${1-}" in
  "") ;;
  --quick) quick=1 ;;
  -h | --help) sed -n '2,10s/^# \{0,1\}//p' "$0"; exit 0 ;;
  *) echo "usage: $0 [--quick]" >&2; exit 2 ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
"$here/tools/setup.sh"
[ "$quick" = 1 ] || "$here/tools/setup-web.sh"
jobs=$(nproc)

echo "== normal build"
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALO_WERROR=ON -DTALO_TESTS=ON
cmake --build "$here/build" -j"$jobs"
ctest --test-dir "$here/build" --output-on-failure -j"$jobs"
[ "$quick" = 1 ] && exit 0

echo "== sanitizer build"
cmake -S "$here" -B "$here/build-asan" -DCMAKE_BUILD_TYPE=Debug -DTALO_SANITIZE=ON
cmake --build "$here/build-asan" -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$here/build-asan" --output-on-failure -j"$jobs"

echo "== fuzzing (short runs)"
CC=clang CXX=clang++ cmake -S "$here" -B "$here/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALO_TESTS=ON
cmake --build "$here/build-fuzz" --target talo_fuzz_all -j"$jobs"
ctest --test-dir "$here/build-fuzz" -L fuzz --output-on-failure
