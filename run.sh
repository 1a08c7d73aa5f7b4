#!/usr/bin/env bash
# Sets up what is missing, builds the program and starts it from its output
# folder. Options are passed on to the program (see --help).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/tools/setup.sh"
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" -j"$(nproc)"
cd "$here/build/out"
exec ./TALO.EXE "$@"
