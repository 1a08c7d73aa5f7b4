#!/usr/bin/env bash
# CPU and memory while the program waits for a key, in one run, side by
# side: the window backend (main menu, under Xvfb), the terminal backend
# (main menu, under tmux), and Debian's dosbox running a DOS text-mode
# program that waits for a key (INT 16h), on the same X server.
#
# CPU is the process's user + system time over the same interval (from
# /proc/PID/stat), as a share of one core; memory is the resident set
# (VmRSS) and its peak (VmHWM) from /proc/PID/status.
#
#   bench/idle.sh [BUILD_DIR] [SECONDS]    (default: build, 20)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-20}
exe=$build/out/TALO.EXE
work=$(mktemp -d)
pids=()
xvfb_pid=""
sock=talo-idle-$$
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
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

# The window backend at the main menu.
(cd "$build/out" && DISPLAY=:$n exec "$exe" --drive-c="$work/C" 2> "$work/window.err") &
window_pid=$!
pids+=("$window_pid")

# The terminal backend at the main menu.
tmux -u -L "$sock" -f /dev/null new-session -d -x 80 -y 25 -s idle \
  "cd '$build/out' && exec env -u DISPLAY TERM=tmux-256color LANG=C.UTF-8 '$exe' --drive-c='$work/C' 2> '$work/terminal.err'"
terminal_pid=$(tmux -L "$sock" display -p -t idle '#{pane_pid}')

# DOSBox waiting for a key in a DOS program: MOV AH,0 / INT 16h / RET.
mkdir -p "$work/dos" "$work/home"
printf '\xb4\x00\xcd\x16\xc3' > "$work/dos/WAITKEY.COM"
cat > "$work/dosbox.conf" <<EOF
[sdl]
output=surface
[render]
aspect=false
scaler=none
[cpu]
cycles=auto
[autoexec]
mount c $work/dos
c:
WAITKEY.COM
EOF
HOME=$work/home SDL_AUDIODRIVER=dummy DISPLAY=:$n dosbox -conf "$work/dosbox.conf" > "$work/dosbox.log" 2>&1 &
dosbox_pid=$!
pids+=("$dosbox_pid")

sleep 4  # all three started and waiting

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
status() { awk -v k="$2:" '$1 == k {print $2}' "/proc/$1/status"; }
hz=$(getconf CLK_TCK)
declare -A before
for p in "$window_pid" "$terminal_pid" "$dosbox_pid"; do before[$p]=$(ticks "$p"); done
sleep "$seconds"
printf '%-34s %8s %10s %10s %8s\n' "waiting for a key ($seconds s)" "CPU" "RSS" "peak RSS" "threads"
row() {  # NAME PID
  local used
  used=$(( $(ticks "$2") - before[$2] ))
  printf '%-34s %7.2f%% %7d kB %7d kB %8d\n' "$1" "$(echo "100 * $used / ($hz * $seconds)" | bc -l)" \
    "$(status "$2" VmRSS)" "$(status "$2" VmHWM)" "$(status "$2" Threads)"
}
row "TALO, window backend (Xvfb)" "$window_pid"
row "TALO, terminal backend (tmux)" "$terminal_pid"
row "dosbox 0.74, INT 16h key wait" "$dosbox_pid"
