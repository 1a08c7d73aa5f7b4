#!/usr/bin/env bash
# The window's drawing path: memory, threads and start-up of the window
# backend at its main menu when SDL puts the window's pixels on the screen
# natively (the backend's choice: no renderer behind the window surface),
# through SDL's software renderer, or through Mesa's OpenGL renderer
# (SDL_FRAMEBUFFER_ACCELERATION, which overrides the backend's choice).
#   bench/drawpath.sh [BUILD_DIR]    (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
exe=$build/out/TALO.EXE
work=$(mktemp -d)
xvfb_pid=""
run_pid=""
cleanup() {
  [ -n "$run_pid" ] && kill "$run_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

n=90
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp > /dev/null 2>&1 &
xvfb_pid=$!
sleep 1

printf '%-28s %10s %8s %12s %10s\n' "drawing path" "RSS" "threads" "GL mappings" "to menu"
for path in native software opengl; do
  fifo=$work/trace-$path
  mkfifo "$fifo"
  acc=$path
  [ "$path" = native ] && acc=0
  t0=$(date +%s%N)
  (cd "$build/out" && DISPLAY=:$n SDL_FRAMEBUFFER_ACCELERATION=$acc exec "$exe" --mute --drive-c="$work/C" \
     --trace="$fifo" 2> /dev/null) &
  run_pid=$!
  exec 3< "$fifo"
  grep -m1 -q '"ev":"screen"' <&3
  t1=$(date +%s%N)
  sleep 2
  printf '%-28s %7s kB %8s %12s %7d ms\n' "$path" \
    "$(awk '$1 == "VmRSS:" {print $2}' "/proc/$run_pid/status")" \
    "$(awk '$1 == "Threads:" {print $2}' "/proc/$run_pid/status")" \
    "$(grep -c -i -E 'libGL|mesa|dri' "/proc/$run_pid/maps" || true)" $(( (t1 - t0) / 1000000 ))
  kill "$run_pid"
  wait "$run_pid" 2>/dev/null || true
  run_pid=""
  exec 3<&-
done
