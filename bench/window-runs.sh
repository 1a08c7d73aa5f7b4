#!/usr/bin/env bash
# Whole runs of the window backend, timed: the walk of bench/walk.keys
# (every kind of screen, the animations' real waits included) under Xvfb
# 1280x1024, the program ending by itself, at three window sizes:
#
#   --scale=1   640 x 400, the picture copied one to one
#   --scale=2   1280 x 800, a whole multiple: repeated pixels
#   default     1152 x 864, 4:3, scaled the sharp way (whole multiples,
#               then a linear resample)
#
# For each, RUNS runs (default 5) under /usr/bin/time: the median of the
# wall-clock time, of the CPU time (user + system) and of the largest
# resident size.
#   bench/window-runs.sh [BUILD_DIR] [RUNS]     (default: build 5)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-5}
exe=$build/out/TALO.EXE
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

n=90
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp > /dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

printf '%-10s %10s %10s %12s\n' "window" "wall s" "CPU s" "max RSS kB"
for mode in scale1 scale2 default; do
  opts=()
  [ "$mode" = scale1 ] && opts=(--scale=1)
  [ "$mode" = scale2 ] && opts=(--scale=2)
  : > "$work/times"
  for _ in $(seq "$runs"); do
    rm -rf "$work/C"
    (cd "$build/out" && DISPLAY=:$n /usr/bin/time -f '%e %U %S %M' -a -o "$work/times" \
       "$exe" --mute --drive-c="$work/C" --keys="$root/bench/walk.keys" "${opts[@]}" 2> /dev/null)
  done
  grep -v '^Command' "$work/times" > "$work/t"
  printf '%-10s %10s %10s %12s\n' "$mode" \
    "$(awk '{print $1}' "$work/t" | median)" \
    "$(awk '{printf "%.2f\n", $2 + $3}' "$work/t" | median)" \
    "$(awk '{print $4}' "$work/t" | median)"
done
