#!/usr/bin/env bash
# Sets up what is missing, builds the program and starts it from its output
# folder. Options are passed on to the program (see --help). The build is
# quiet; its messages are shown only when it fails.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/tools/setup.sh" --run
log=$here/build/run-build.log
mkdir -p "$here/build"
# A new build folder is made without the tests (their tools are not needed
# to run) and without warnings as errors (a newer compiler's new warnings
# do not stop a run); one that exists keeps its settings, so a developer's
# tests stay.
tests=()
[ -f "$here/build/CMakeCache.txt" ] || tests=(-DTALO_TESTS=OFF -DTALO_WERROR=OFF)
# Only what a run needs: the program, its content file and the register tool.
if ! { cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${tests[@]}" &&
       cmake --build "$here/build" -j"$(nproc)" --target talo_exe velor_txt talo-register talo-class talo_report; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "run.sh: the build failed (its messages are above, and in $log)" >&2
  exit 1
fi
cd "$here/build/out"
exec ./TALO.EXE "$@"
