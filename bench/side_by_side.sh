#!/usr/bin/env bash
# The sound, the idle, the start-up and the headless runner's costs, in one
# run, beside Debian's dosbox, written as a table into docs/benchmarks.md
# (between the lines <!-- side-by-side --> and <!-- /side-by-side -->):
#
#  1. tones: 20 recordings through SDL's disk audio driver of the timing
#     probe's keyed-tones (the start-up tones, chimes 1 to 5, six clicks,
#     40 tones, each chime and click after a key read and a whole screen):
#     5 each in the window and the terminal, with the keys typed ahead (a
#     key script) and sent while the probe waits (XTest, tmux send-keys);
#     and a quiz's own chimes and answer animations (two stages, keys typed
#     ahead, bench/quiz_files ... sounds) recorded in the window and the
#     terminal, each run of sound against the headless trace of the same
#     keys (bench/sound-runs.py);
#  2. idle: CPU ticks of every thread over SECONDS at the main menu's key
#     wait, default options, window (Xvfb) and terminal (tmux), beside
#     dosbox in an INT 16h key wait;
#  3. start-up: start to the first key read (the trace's first screen line,
#     read from a FIFO by bench/first-read.py), median of 7, window and
#     terminal (on a pseudo-terminal) with and without sound (default
#     options, --mute), headless; dosbox to its key wait; the shared
#     libraries each has loaded;
#  4. a whole headless quiz (168 cards answered right): as a process
#     (median of 20, bench/first-read.py) and per run in one process (the
#     probe, 50 runs: the clock and the CPU time of each).
#
#   bench/side_by_side.sh [BUILD_DIR] [SECONDS] [DOC]
#                          (default: build, 60, docs/benchmarks.md)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-60}
doc=${3:-$root/docs/benchmarks.md}
exe=$build/out/TALO.EXE
probe=$build/tests/backend_bench
work=$(mktemp -d)
xvfb_pid=""
sock=talo-side-$$
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  tmux -L "$sock" kill-server 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
command -v dosbox > /dev/null || { echo "dosbox is not installed (apt-get install dosbox)" >&2; exit 1; }

n=90
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp > /dev/null 2>&1 &
xvfb_pid=$!
sleep 1
export DISPLAY=:$n
hz=$(getconf CLK_TCK)
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
out=$work/table.md
: > "$out"
say() { printf '%s\n' "$*" >> "$out"; }

# ---- 1. Tones ---------------------------------------------------------------
printf 'Enter %.0s' $(seq 1 11) > "$work/ahead.keys"
in_tmux_bg() {  # SESSION COMMAND: run in a new 80 x 25 tmux session
  tmux -u -L "$sock" -f /dev/null new-session -d -x 80 -y 25 -s "$1" \
    "cd '$build/out' && exec env -u DISPLAY TERM=tmux-256color LANG=C.UTF-8 $2"
}
record() {  # BACKEND MODE I: one recording; prints the probe's result line
  local backend=$1 mode=$2 i=$3 raw=$work/$1-$2-$3.raw res=$work/$1-$2-$3.txt keys=""
  [ "$mode" = ahead ] && keys="--keys=$work/ahead.keys"
  rm -f "$res.done"
  if [ "$backend" = window ]; then
    (cd "$build/out" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$raw "$probe" keyed-tones --video=window \
      --drive-c="$work/C" $keys > "$res" 2> /dev/null; touch "$res.done") &
  else
    in_tmux_bg "t$mode$i" "sh -c \"SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$raw '$probe' keyed-tones --video=terminal --drive-c='$work/C' $keys > '$res' 2> /dev/null; touch '$res.done'\""
  fi
  local sent=0
  while [ ! -e "$res.done" ]; do
    sleep 0.6
    if [ "$mode" = sent ] && [ $sent -lt 30 ]; then
      if [ "$backend" = window ]; then "$root/bench/x11-key.py" Return 2> /dev/null || true
      else tmux -L "$sock" send-keys -t "t$mode$i" Enter 2> /dev/null || true; fi
      sent=$((sent + 1))
    fi
  done
  wait 2> /dev/null || true
  cat "$res"
  rm -f "$raw"
}
say "### Tones exact under any key timing"
say ""
say "20 recordings of 40 tones (16 runs of sound) each through SDL's disk audio driver, 48 kHz; a run"
say "that follows a key found queued, with no pause since the one before, sounds together with it, and"
say "is measured as one with it:"
say ""
say "| backend, keys | recordings | largest length error of a run | runs of a wrong length | runs missing |"
say "|---|---|---|---|---|"
for backend in window terminal; do
  for mode in ahead sent; do
    worst=0 wrong=0 missing=0
    for i in 1 2 3 4 5; do
      line=$(record "$backend" "$mode" "$i")
      echo "tones $backend $mode $i: $line" >&2
      if [[ $line =~ largest\ length\ error\ ([0-9]+).*wrong\ length\ ([0-9]+) ]]; then
        [ "${BASH_REMATCH[1]}" -gt "$worst" ] && worst=${BASH_REMATCH[1]}
        wrong=$((wrong + BASH_REMATCH[2]))
      elif [[ $line =~ ([0-9]+)\ expected\ runs\ missing ]]; then
        missing=$((missing + BASH_REMATCH[1]))
      else
        missing=$((missing + 16))
      fi
    done
    [ "$mode" = ahead ] && what="typed ahead" || what="sent while waiting"
    say "| $backend, keys $what | 5 | $worst samples | $wrong | $missing |"
  done
done
say ""

# The quiz's own sounds: two stages with lost questions (the answer
# animation's run of 20 ms tones, then the chime of the next card with no
# pause between), recorded and compared run by run with the headless trace.
mkdir -p "$work/qs"
"$build/tests/quiz_files" "$work/qs/VELOR.TXT" "$work/qs/sounds.keys" sounds
cp "$exe" "$build"/out/*.so "$work/qs/"
(cd "$work/qs" && ./TALO.EXE --video=headless --keys=sounds.keys --drive-c="$work/QS" --trace="$work/qs/h.trace" \
  > /dev/null 2>&1)
quiz_keys=$(grep -c '"ev":"key"' "$work/qs/h.trace")
quiz_sounds() {  # BACKEND: one recording; prints sound-runs.py's line
  local raw=$work/qs/$1.raw trace=$work/qs/$1.trace pid=""
  if [ "$1" = window ]; then
    (cd "$work/qs" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$raw exec ./TALO.EXE --video=window --keys=sounds.keys \
      --drive-c="$work/QS-$1" --trace="$trace" 2> /dev/null) &
    pid=$!
  else
    tmux -u -L "$sock" -f /dev/null new-session -d -x 80 -y 25 -s qs \
      "cd '$work/qs' && exec env -u DISPLAY TERM=tmux-256color LANG=C.UTF-8 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='$raw' ./TALO.EXE --video=terminal --keys=sounds.keys --drive-c='$work/QS-$1' --trace='$trace' 2> /dev/null"
  fi
  until [ -e "$trace" ] && [ "$(grep -c '"ev":"key"' "$trace")" -ge "$quiz_keys" ]; do sleep 0.5; done
  sleep 3  # the last chime and its pause
  if [ -n "$pid" ]; then kill "$pid"; wait "$pid" 2> /dev/null || true
  else tmux -L "$sock" kill-session -t qs 2> /dev/null || true; fi
  "$root/bench/sound-runs.py" "$raw" "$work/qs/h.trace" || true
}
say "The quiz's own chimes and answer animations: two stages with four lost questions (the answer"
say "animation's last 41 tones of 20 ms and the tone after the keys that follow, with no pause between"
say "them in the headless trace), $quiz_keys keys typed ahead, about 80 s of sound, each run of sound in"
say "the recording against the headless trace of the same keys (\`bench/sound-runs.py\`):"
say ""
say "| backend | runs of sound |"
say "|---|---|"
for backend in window terminal; do
  line=$(quiz_sounds "$backend")
  echo "quiz sounds $backend: $line" >&2
  say "| $backend | $line |"
done
say ""

# ---- 2. Idle ------------------------------------------------------------------
mkdir -p "$work/dos" "$work/home"
printf '\xb4\x00\xcd\x16\xc3' > "$work/dos/WAITKEY.COM"  # MOV AH,0 / INT 16h / RET
dosbox_conf() {  # CONF: a dosbox that marks when it reaches the key wait
  cat > "$1" <<CONF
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
echo ready> READY.TXT
WAITKEY.COM
CONF
}
dosbox_conf "$work/dosbox.conf"
(cd "$build/out" && exec "$exe" --drive-c="$work/C" 2> "$work/window.err") &
window_pid=$!
pids+=("$window_pid")
in_tmux_bg idle "'$exe' --drive-c='$work/C' 2> '$work/terminal.err'"
terminal_pid=$(tmux -L "$sock" display -p -t idle '#{pane_pid}')
HOME=$work/home SDL_AUDIODRIVER=dummy dosbox -conf "$work/dosbox.conf" > "$work/dosbox.log" 2>&1 &
dosbox_pid=$!
pids+=("$dosbox_pid")
sleep 4
declare -A before
thread_ticks() {  # PID: "TID NAME TICKS" for each thread
  for t in /proc/"$1"/task/*; do
    awk -v tid="${t##*/}" '{sub(/^[0-9]+ \(/, ""); n = $0; sub(/\).*/, "", n); gsub(/ /, "_", n);
      sub(/^[^)]*\) /, ""); print tid, n, $12 + $13}' "$t/stat" 2> /dev/null || true
  done
}
for p in "$window_pid" "$terminal_pid" "$dosbox_pid"; do
  while read -r tid name t; do before[$tid]=$t; done < <(thread_ticks "$p")
done
sleep "$seconds"
say "### Idle at a key wait"
say ""
say "CPU ticks ($hz a second) of each thread over $seconds s at the main menu's key wait, default options, in one run:"
say ""
say "| process | threads: ticks in $seconds s | CPU (one core) |"
say "|---|---|---|"
idle_row() {  # NAME PID
  local total=0 list=""
  while read -r tid name t; do
    local used=$((t - ${before[$tid]:-0}))
    total=$((total + used))
    list+="${list:+, }$name $used"
  done < <(thread_ticks "$2")
  say "| $1 | $list | $(echo "scale=2; 100 * $total / ($hz * $seconds)" | bc -l) % |"
}
idle_row "TALO, window (Xvfb)" "$window_pid"
idle_row "TALO, terminal (tmux)" "$terminal_pid"
idle_row "dosbox, INT 16h key wait" "$dosbox_pid"
say ""
libs_of() { awk '$6 ~ /\.so/ {print $6}' "/proc/$1/maps" | sort -u | wc -l; }
window_libs=$(libs_of "$window_pid")
terminal_libs=$(libs_of "$terminal_pid")
dosbox_libs=$(libs_of "$dosbox_pid")
sound_note=$(head -1 "$work/window.err" || true)
kill "$window_pid" "$dosbox_pid" 2> /dev/null || true
tmux -L "$sock" kill-session -t idle 2> /dev/null || true

# ---- 3. Start-up ----------------------------------------------------------------
# Each start timed by bench/first-read.py (a process started from Python,
# its trace read from a FIFO): a shell's own forks would add milliseconds.
first_read="$root/bench/first-read.py"
w_sound=$("$first_read" 7 "$build/out" --trace -- "$exe" --video=window --drive-c="$work/C" | cut -d. -f1)
w_mute=$("$first_read" 7 "$build/out" --trace -- "$exe" --video=window --mute --drive-c="$work/C" | cut -d. -f1)
t_sound=$(env -u DISPLAY TERM=xterm-256color LANG=C.UTF-8 "$first_read" 7 "$build/out" --pty --trace -- \
  "$exe" --video=terminal --drive-c="$work/C" | cut -d. -f1)
t_mute=$(env -u DISPLAY TERM=xterm-256color LANG=C.UTF-8 "$first_read" 7 "$build/out" --pty --trace -- \
  "$exe" --video=terminal --mute --drive-c="$work/C" | cut -d. -f1)
h=$("$first_read" 7 "$build/out" --trace -- "$exe" --video=headless --drive-c="$work/C" | cut -d. -f1)
# dosbox has no trace: the time until the file its autoexec writes before
# the key wait appears, median of 5.
d_times=()
for i in 1 2 3 4 5; do
  rm -f "$work/dos/READY.TXT"
  t0=$(date +%s%N)
  (HOME=$work/home SDL_AUDIODRIVER=dummy exec dosbox -conf "$work/dosbox.conf" > /dev/null 2>&1) &
  run_pid=$!
  while [ ! -s "$work/dos/READY.TXT" ] && [ $(( $(date +%s%N) - t0 )) -lt 10000000000 ]; do sleep 0.002; done
  t1=$(date +%s%N)
  [ -s "$work/dos/READY.TXT" ] && d_times+=($(( (t1 - t0) / 1000000 )))
  kill "$run_pid" 2> /dev/null || true
  wait "$run_pid" 2> /dev/null || true
done
d=$( [ ${#d_times[@]} -gt 0 ] && printf '%s\n' "${d_times[@]}" | median || echo "no start in 10 s:")
help_libs=$(LD_DEBUG=libs "$exe" --help 2>&1 > /dev/null | grep -c 'calling init' || true)
headless_libs=$(cd "$build/out" && LD_DEBUG=libs "$exe" --video=headless --drive-c="$work/C" 2>&1 > /dev/null |
  grep -c 'calling init' || true)
over() { echo $(($1 - 140)); }
say "### Start-up"
say ""
say "Start to the first key read (the main menu), median of 7; the window on Xvfb, the terminal on an"
say "80 × 25 pseudo-terminal; the fixed waits of the start-up (the seven 20 ms opening tones) are 140 ms."
say "\"With sound\" is the default, which looks for a sound device (none here: \"${sound_note:-no line}\");"
say "shared libraries are those mapped at the key wait (\`--help\` and headless: those loaded):"
say ""
say "| run | start to first key read | beyond the 140 ms | goal | shared libraries |"
say "|---|---|---|---|---|"
goal() {  # VALUE LIMIT
  if [ "$1" -le "$2" ]; then echo "≤ $2 ms: met"; else echo "≤ $2 ms: missed by $(($1 - $2)) ms"; fi
}
say "| TALO, window, with sound | $w_sound ms | $(over "$w_sound") ms | $(goal "$(over "$w_sound")" 15) | $window_libs |"
say "| TALO, window, \`--mute\` | $w_mute ms | $(over "$w_mute") ms | $(goal "$(over "$w_mute")" 15) | |"
say "| TALO, terminal, with sound | $t_sound ms | $(over "$t_sound") ms | $(goal "$(over "$t_sound")" 10) | $terminal_libs |"
say "| TALO, terminal, \`--mute\` | $t_mute ms | $(over "$t_mute") ms | $(goal "$(over "$t_mute")" 10) | |"
say "| TALO, headless (no real waits) | $h ms | — | $(goal "$h" 10) | $headless_libs |"
say "| TALO, \`--help\` | — | — | — | $help_libs |"
say "| dosbox to its INT 16h key wait | $d ms | — | — | $dosbox_libs |"
say ""

# ---- 4. Headless quiz ----------------------------------------------------------
mkdir -p "$work/quiz"
"$build/tests/quiz_files" "$work/quiz/VELOR.TXT" "$work/quiz.keys"
cp "$exe" "$work/quiz/TALO.EXE"
(cd "$work/quiz" && "$exe" --video=headless --keys="$work/quiz.keys" --drive-c="$work/QC" > /dev/null 2>&1)
sleep 1.5  # folders a second old, as a user's are
proc_ms=$("$first_read" 20 "$work/quiz" -- ./TALO.EXE --video=headless --keys="$work/quiz.keys" --drive-c="$work/QC")
true_ms=$("$first_read" 20 "$work/quiz" -- /bin/true)
in_one=$(cd "$work/quiz" && "$probe" quiz 50 --video=headless --keys="$work/quiz.keys" --drive-c="$work/QC")
later_ms=$(echo "$in_one" | sed -n 's/.*later ones \([0-9.]*\) ms.*/\1/p')
later_cpu_ms=$(echo "$in_one" | sed -n 's/.*CPU \([0-9.]*\) ms.*/\1/p')
goal_f() {  # VALUE LIMIT
  if [ "$(echo "$1 <= $2" | bc -l)" = 1 ]; then echo "≤ $2 ms: met"
  else echo "≤ $2 ms: missed by $(printf "%.2f" "$(echo "$1 - $2" | bc -l)") ms"; fi
}
say "### A whole headless quiz"
say ""
say "168 cards answered right, 187 key reads, no trace:"
say ""
say "| run | time | goal |"
say "|---|---|---|"
say "| as a process (median of 20; \`/bin/true\` takes $true_ms ms) | $proc_ms ms | $(goal_f "$proc_ms" 6) |"
say "| one more quiz in one process (mean of 49), CPU | $later_cpu_ms ms | $(goal_f "$later_cpu_ms" 1) |"
say "| one more quiz in one process (mean of 49), clock (the register's fsync included) | $later_ms ms | — |"
say ""
say "Measured $(date -u +%Y-%m-%d) (load average then: $(cut -d' ' -f1-3 /proc/loadavg), shared with other builds) on $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), $(dosbox --version 2>/dev/null | grep -m1 -o 'version [0-9.]*' || echo dosbox)."

# ---- The table into the document ----------------------------------------------
cat "$out"
if grep -q '^<!-- side-by-side -->$' "$doc"; then
  awk -v table="$out" '
    /^<!-- side-by-side -->$/ {print; while ((getline l < table) > 0) print l; skip = 1; next}
    /^<!-- \/side-by-side -->$/ {skip = 0}
    !skip {print}' "$doc" > "$work/doc.md"
  cp "$work/doc.md" "$doc"
  echo "written into $doc" >&2
else
  echo "no <!-- side-by-side --> section in $doc: the table is above" >&2
fi
