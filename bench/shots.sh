#!/usr/bin/env bash
# Screenshots of the main window in the window and the terminal backends,
# each checked against a headless picture of the same moment:
#
#   docs/shot-window.png     the default window (4:3, 960 x 720 on a 1280 x 800
#                            screen) under Xvfb, captured with import
#   docs/shot-terminal.txt   the terminal under tmux (capture-pane -e, 24-bit colour)
#   docs/shot-terminal.png   that capture drawn with Unifont (bench/term-png.py)
#
# Checks: the window at --scale=1 is pixel for pixel the headless PNG; the
# default window is the headless PNG scaled the sharp way by ImageMagick
# (-sample to the whole multiple, then -filter Triangle -resize: linear)
# within 1 % in every pixel; every cell of the terminal capture has the
# headless screen's colours and characters.  Usage: bench/shots.sh [BUILD_DIR]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
exe=$build/out/TALO.EXE
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  tmux -L "talo-shots-$$" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Wait until the trace file holds its first screen line: the main menu.
wait_screen() {
  for _ in $(seq 100); do
    grep -q '"ev":"screen"' "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "shots: no screen in $1" >&2
  return 1
}

cd "$build/out"

# Headless: the reference picture and screen.
"$exe" --video=headless --drive-c="$work/C" --trace="$work/headless.jsonl" --png-dir="$work/headless"
ref=$work/headless/000001.png

# A display of our own.
n=90
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=:$n
for _ in $(seq 50); do xdpyinfo > /dev/null 2>&1 && break; [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
sleep 0.5

# The window: the default run, as ./run.sh starts it, and one at --scale=1.
window_shot() {  # NAME OUT.png [OPTIONS]
  local name=$1 out=$2
  shift 2
  "$exe" --drive-c="$work/C" --trace="$work/$name.jsonl" "$@" 2> "$work/$name.err" &
  local pid=$!
  wait_screen "$work/$name.jsonl"
  sleep 0.5
  local info id X Y WIDTH HEIGHT
  info=$(xwininfo -name TALO)
  id=$(awk '/Window id:/ {print $4}' <<< "$info")
  X=$(awk '/Absolute upper-left X:/ {print $4}' <<< "$info")
  Y=$(awk '/Absolute upper-left Y:/ {print $4}' <<< "$info")
  WIDTH=$(awk '/Width:/ {print $2}' <<< "$info")
  HEIGHT=$(awk '/Height:/ {print $2}' <<< "$info")
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out"
  python3 "$root/bench/x11-close.py" "$id"
  local status=0
  wait "$pid" || status=$?
  echo "shots: $name window ${WIDTH}x${HEIGHT}, closed with status $status"
  [ "$status" = 0 ]
}
window_shot window "$root/docs/shot-window.png"
window_shot window1 "$work/window1.png" --scale=1
diff_pixels=$(compare -metric AE "$work/window1.png" "$ref" null: 2>&1 || true)
echo "shots: the window at --scale=1 differs from the headless picture in $diff_pixels pixels"
[ "$diff_pixels" = 0 ]
# The 4:3 window, 960 x 720: whole multiples 1 x 1 (640 x 400), then linear.
convert "$ref" -sample 640x400\! -filter Triangle -resize 960x720\! "$work/ref43.png"
diff_pixels=$(compare -fuzz 1% -metric AE "$root/docs/shot-window.png" "$work/ref43.png" null: 2>&1 || true)
echo "shots: the 4:3 window differs from the headless picture scaled the sharp way by more than 1 % in $diff_pixels pixels"
[ "$diff_pixels" = 0 ]
unset DISPLAY

# The terminal: tmux, 80 x 25, 24-bit colour.
sock=talo-shots-$$
tmux -u -L "$sock" -f /dev/null new-session -d -x 80 -y 25 -s shot \
  "cd '$build/out' && env -u DISPLAY TERM=tmux-256color COLORTERM=truecolor LANG=C.UTF-8 '$exe' --drive-c='$work/C' --trace='$work/terminal.jsonl' 2> '$work/terminal.err'; sleep 60"
wait_screen "$work/terminal.jsonl"
sleep 0.5
tmux -L "$sock" capture-pane -p -e -t shot > "$root/docs/shot-terminal.txt"
tmux -L "$sock" kill-server
python3 "$root/bench/term-png.py" "$root/docs/shot-terminal.txt" "$root/docs/shot-terminal.png" \
  --trace "$work/headless.jsonl" --root "$root"
echo "shots: docs/shot-window.png, docs/shot-terminal.txt, docs/shot-terminal.png"
