#!/usr/bin/env bash
# Builds the program for the browser into a site folder (index.html,
# talo.js, talo.wasm, talo.data and the page's scripts).
#
# The generated sources (display texts, font table, font program) and the
# content file come from a native build, whose host tools make them; only
# the program and the platform core are compiled with em++.  The native
# build's TALO.EXE is also the headless program the browser tests compare
# the page with.
#
#   web/build.sh [--host DIR] [--out DIR] [--serve]
#
#   --host DIR  use the native build in DIR as it is (it must have been
#               built); without it the native build folder build-webhost
#               is configured and the parts needed are built
#   --out DIR   the emscripten build folder (default build-web); the page
#               goes to DIR/site
#   --serve     then serve the page on http://127.0.0.1:8000/
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
host=""
web="$root/build-web"
serve=0
while [ $# -gt 0 ]; do
  case "$1" in
    --host) host=$(cd "$2" && pwd); shift 2 ;;
    --out) web=$2; shift 2 ;;
    --serve) serve=1; shift ;;
    *) echo "web/build.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
jobs=$(nproc)

# Debian's node does not search Debian's own modules; emscripten needs acorn.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

if [ -z "$host" ]; then
  host="$root/build-webhost"
  cmake -S "$root" -B "$host" -DCMAKE_BUILD_TYPE=Release -DTALO_TESTS=OFF >/dev/null
  cmake --build "$host" -j"$jobs" --target talo_texts talo_font_files velor_txt talo_exe
fi

emcmake cmake -S "$root/web" -B "$web" -DCMAKE_BUILD_TYPE=MinSizeRel -DTALO_HOST_BUILD="$host" >/dev/null
cmake --build "$web" -j"$jobs"

echo "The page: $web/site/"
if [ "$serve" = 1 ]; then
  cd "$web/site"
  exec python3 -m http.server --bind 127.0.0.1 8000
fi
