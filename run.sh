#!/usr/bin/env bash
# Sets up what is missing, builds the program and starts it from its output
# folder. Options are passed on to the program (see --help).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/tools/setup.sh"
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only what a run needs: the program, its content file and the register tool.
cmake --build "$here/build" -j"$(nproc)" --target talo_exe velor_txt talo-register
cd "$here/build/out"
exec ./TALO.EXE "$@"
