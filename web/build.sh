#!/usr/bin/env bash
# Builds the program for the browser into build-web/site/ (index.html,
# talo.js, talo.wasm, talo.data and the page's scripts).
#
# The generated sources (display texts, font table, font program) and the
# content file come from a native build in build-webhost, whose host tools
# make them; only the program and the platform core are compiled with em++.
# The native build also gives the headless program the browser tests
# compare the page with.
#
#   web/build.sh            build (incremental)
#   web/build.sh --serve    build, then serve the page on http://127.0.0.1:8000/
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
host="$root/build-webhost"
web="$root/build-web"
jobs=$(nproc)

# Debian's node does not search Debian's own modules; emscripten needs acorn.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

cmake -S "$root" -B "$host" -DCMAKE_BUILD_TYPE=Release -DTALO_TESTS=OFF >/dev/null
cmake --build "$host" -j"$jobs" --target talo_texts talo_font_files velor_txt talo_exe

emcmake cmake -S "$root/web" -B "$web" -DCMAKE_BUILD_TYPE=Release -DTALO_HOST_BUILD="$host" >/dev/null
cmake --build "$web" -j"$jobs"

echo "The page: $web/site/"
if [ "${1:-}" = "--serve" ]; then
  cd "$web/site"
  exec python3 -m http.server --bind 127.0.0.1 8000
fi
