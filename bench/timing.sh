#!/usr/bin/env bash
# Timing of the window and terminal backends, on whole runs:
#
#  1. waits: 20 sequences of 50 waits of 6 ms (the curtain's sweep, a
#     column drawn at each step), measured on the microsecond clock;
#  2. tones: the start-up tones, chimes 1, 2 and 5 and the warning click
#     through SDL's disk audio driver, their lengths and starts measured in
#     the samples written;
#  3. start-up: from starting TALO.EXE to its main menu (the first key
#     read, seen as the first screen line of its trace, read from a FIFO),
#     beyond the fixed waits of the start-up (the seven 20 ms tones);
#  4. where the start-up goes: medians of 7 of the process to its first key
#     read and of the program's own clock there (the difference is the time
#     before the backend was ready), of --help (the process and its
#     libraries) and of a headless run, and the window's start call by call
#     (backend_bench window-phases).
#
# The window runs under its own Xvfb, the terminal in its own tmux.
#   bench/timing.sh [BUILD_DIR]    (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
exe=$build/out/TALO.EXE
bench=$build/tests/backend_bench
work=$(mktemp -d)
xvfb_pid=""
sock=talo-timing-$$
cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

n=90
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp > /dev/null 2>&1 &
xvfb_pid=$!
sleep 1

# Run a command in tmux (80 x 25) and wait for it to end; its standard
# output goes to FILE.
in_tmux() {  # FILE COMMAND...
  local out=$1
  shift
  rm -f "$work/done"
  tmux -u -L "$sock" -f /dev/null new-session -d -x 80 -y 25 -s t \
    "cd '$build/out' && env -u DISPLAY TERM=tmux-256color LANG=C.UTF-8 $* > '$out' 2> '$out.err'; touch '$work/done'"
  while [ ! -e "$work/done" ]; do sleep 0.1; done
  tmux -L "$sock" kill-server 2>/dev/null || true
}

echo "== waits: 50 x 6 ms"
(cd "$build/out" && DISPLAY=:$n "$bench" waits 20 --video=window --mute --drive-c="$work/C" 2>/dev/null) |
  sed 's/^/window:   /'
in_tmux "$work/waits-terminal.txt" "'$bench' waits 20 --video=terminal --mute --drive-c='$work/C'"
sed 's/^/terminal: /' "$work/waits-terminal.txt"

echo "== tones: lengths in samples at 48 kHz (SDL disk audio driver)"
(cd "$build/out" && DISPLAY=:$n SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/window.raw" \
  "$bench" tones --video=window --drive-c="$work/C" 2>/dev/null) | sed 's/^/window:   /'
in_tmux "$work/tones-terminal.txt" \
  "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='$work/terminal.raw' '$bench' tones --video=terminal --drive-c='$work/C'"
sed 's/^/terminal: /' "$work/tones-terminal.txt"

echo "== start-up: start to main menu, beyond the fixed waits (median of 5 runs)"
startup() {  # NAME START_FUNCTION: starts TALO.EXE in the background with the FIFO as its trace
  local name=$1 start=$2 times=() program=()
  for i in 1 2 3 4 5; do
    local fifo=$work/trace-$name-$i t0 first t_screen
    mkfifo "$fifo"
    t0=$(date +%s%N)
    "$start" "$fifo"
    exec 3< "$fifo"  # held open until the run is stopped, so that its trace writes never fail
    first=$(grep -m1 '"ev":"screen"' <&3 || true)
    t_screen=$(date +%s%N)
    times+=($(( (t_screen - t0) / 1000000 )))
    program+=("$(echo "$first" | sed -n 's/^{"ev":"screen","t":\([0-9]*\),.*/\1/p')")
    cleanup_run "$name"
    exec 3<&-
  done
  printf '%s: start to main menu %s ms (runs: %s); the program clock at the main menu: %s ms; fixed waits: 140 ms\n' \
    "$name" "$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p)" "${times[*]}" "${program[*]}"
}
cleanup_run() {
  case $1 in
    window) [ -n "${run_pid:-}" ] && kill "$run_pid" 2>/dev/null || true; wait "${run_pid:-}" 2>/dev/null || true ;;
    terminal) tmux -L "$sock" kill-server 2>/dev/null || true ;;
    headless) wait "${run_pid:-}" 2>/dev/null || true ;;
  esac
}
start_window() {
  (cd "$build/out" && DISPLAY=:$n exec "$exe" --mute --drive-c="$work/C" --trace="$1" 2>/dev/null) &
  run_pid=$!
}
start_terminal() {
  tmux -u -L "$sock" -f /dev/null new-session -d -x 80 -y 25 -s s \
    "cd '$build/out' && exec env -u DISPLAY TERM=tmux-256color LANG=C.UTF-8 '$exe' --mute --drive-c='$work/C' --trace='$1' 2>/dev/null"
}
start_headless() {
  (cd "$build/out" && exec "$exe" --video=headless --drive-c="$work/C" --trace="$1" > /dev/null 2>&1) &
  run_pid=$!
}
startup window start_window
startup terminal start_terminal
startup headless start_headless

echo "== start-up: where it goes (medians of 7)"
first_read="$root/bench/first-read.py"
export DISPLAY=:$n
mkdir -p "$work/S"
for run in "window" "window --mute" "terminal" "terminal --mute" "headless"; do
  set -- $run
  if [ "$1" = terminal ]; then
    r=$(env -u DISPLAY TERM=xterm-256color LANG=C.UTF-8 "$first_read" 7 "$build/out" --pty --trace --clock -- \
      "$exe" --video=$run --drive-c="$work/S")
  else
    r=$("$first_read" 7 "$build/out" --trace --clock -- "$exe" --video=$run --drive-c="$work/S")
  fi
  set -- $r
  printf '%-16s start to first key read %s ms; the program clock then %s ms; before the backend was ready %.1f ms\n' \
    "$run:" "$1" "$2" "$(echo "$1 - $2" | bc -l)"
done
echo "--help (the process, its libraries, no backend): $("$first_read" 7 "$build/out" -- "$exe" --help) ms"
for i in 1 2 3 4 5 6 7; do "$bench" window-phases 2> /dev/null; done | python3 -c '
import re, statistics, sys
phases = {}
for line in sys.stdin:
    m = re.match(r"window-phases: (.*?) +([0-9.]+) ms$", line.rstrip())
    if m:
        phases.setdefault(m.group(1), []).append(float(m.group(2)))
for name, values in phases.items():
    print(f"window: {name:58} median {statistics.median(values):6.2f} ms")'
