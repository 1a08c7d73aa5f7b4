#!/usr/bin/env bash
# The real program on a desktop (Xvfb with openbox) and in tmux.
#
# Every key of the standard Persian keyboard (the X layout "ir", both
# levels) typed into the name entry of the real program, in the window
# (xdotool under Xvfb with openbox: the layout alone, and us,ir switched in
# the middle of a name) and in the terminal (tmux, the layout's characters
# as UTF-8): the keys the program reads (its --record) must be those the
# program's own key table gives for each character, the same in both.
#
# The window's close (Alt+F4) during a quiz stage asks in a system dialog:
# Stay keeps the program, Leave ends it; and a refusal at start without a
# terminal shows its words in a system dialog as well as on standard error.
#
# Skips (77) when a tool is missing (tools/setup.sh installs them).
#   tests/desktop_session_test.sh OUT_DIR   (the folder of TALO.EXE)
set -u
out=$(cd "$1" && pwd)
for tool in Xvfb openbox xdotool setxkbmap tmux; do
  if ! command -v "$tool" > /dev/null 2>&1; then
    echo "desktop_session_test: $tool is not installed; skipped" >&2
    exit 77
  fi
done
if [ ! -f /usr/share/X11/xkb/symbols/ir ]; then
  echo "desktop_session_test: the X layout ir (xkb-data) is not installed; skipped" >&2
  exit 77
fi

work=$(mktemp -d)
xvfb_pid="" wm_pid="" talo_pid="" socket="talo-layout-$$"
cleanup() {
  [ -n "$talo_pid" ] && kill "$talo_pid" 2> /dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2> /dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null
  tmux -L "$socket" kill-server 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0

# The layout, key by key (the X key code, its level, its character, the
# key code wanted): the fixture shared with the page's tests.

keys_file=$work/keys
here=$(cd "$(dirname "$0")" && pwd)
grep -v '^#' "$here/fixtures/persian_layout.txt" | awk 'NF { print $1, $3, $4, $5 }' > "$keys_file"

# The codes a record holds after the first five keys (Down Down Down Enter
# Enter: the name entry), one a line; the names a record uses for them.
read_codes() {
  sed 's/#.*//' "$1" | awk 'NF {
      t = $1
      if (t ~ /^".*"$/) { printf "%d\n", ord[substr(t, 2, 1)]; next }
      if (t == "Space") { print 32; next }
      if (t == "Enter") { print 13; next }
      if (t == "Esc") { print 27; next }
      if (t == "Backspace") { print 8; next }
      print t
    }
    BEGIN { for (i = 33; i < 127; ++i) ord[sprintf("%c", i)] = i }' | tail -n +6
}

# Compares what the program read with what it should have: $1 the record,
# $2 a file of the codes wanted, $3 what was typed.
check() {
  read_codes "$1" > "$work/got"
  if ! diff -u "$2" "$work/got" > "$work/diff"; then
    echo "FAIL: $3: the keys the program read differ from the key table's (- wanted, + read):"
    cat "$work/diff"
    failures=$((failures + 1))
  else
    echo "ok: $3 ($(wc -l < "$2") keys read)"
  fi
}

# Each key is followed by a Backspace, so that the field never fills (a
# full field beeps at every key, in real time).
awk '$4 != "-" { print $4 } { print 8 }' "$keys_file" > "$work/want_all"

# ---- The window -----------------------------------------------------------
n=90
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
export DISPLAY=:$n
HOME=$work openbox --sm-disable > "$work/openbox.log" 2>&1 &
wm_pid=$!
sleep 1

# Starts the program in a window and brings it to the name entry.
start_window() {
  rm -rf "$work/c"
  (cd "$out" && SDL_AUDIODRIVER=dummy exec ./TALO.EXE --video=window --drive-c="$work/c" --record="$1") \
    > "$work/talo.log" 2>&1 &
  talo_pid=$!
  local w=""
  for _ in $(seq 50); do
    w=$(xdotool search --name TALO 2> /dev/null | head -1)
    [ -n "$w" ] && break
    sleep 0.1
  done
  xdotool windowactivate --sync "$w" > /dev/null 2>&1 || xdotool windowfocus "$w"
  sleep 0.3
  xdotool key Down Down Down Return Return
  sleep 1.5
}
stop_window() {
  sleep 2
  kill "$talo_pid" 2> /dev/null
  wait "$talo_pid" 2> /dev/null
  talo_pid=""
}

# The layout alone: each key by its key code, Shift for level 2.
setxkbmap ir
start_window "$work/rec_window"
while read -r code level _ _; do
  if [ "$level" = 2 ]; then xdotool key "shift+$code" BackSpace; else xdotool key "$code" BackSpace; fi
done < "$keys_file"
stop_window
check "$work/rec_window" "$work/want_all" "the window, layout ir, every key of both levels"

# us,ir: a Latin letter, the layout switched (xdotool types a key of the
# other group as the switched layout gives it), a name, back to us.  SDL's
# key symbols stay those of the first layout; the text is the name's.
setxkbmap -layout us,ir -option grp:alt_shift_toggle
start_window "$work/rec_switch"
xdotool key 38 18  # a 9: the US layout, by place
xdotool key Arabic_jeh Arabic_alef Arabic_lam Arabic_heh space Arabic_meem Arabic_jeh Arabic_gaf Arabic_alef \
  Arabic_noon space Arabic_ra Arabic_hamzaonwaw Farsi_yeh Arabic_alef parenright U200C
xdotool key 38 shift+18
stop_window
printf '%s\n' 97 57 109 104 103 105 32 108 109 122 104 107 32 118 125 100 104 41 97 40 > "$work/want_switch"
check "$work/rec_switch" "$work/want_switch" "the window, us,ir switched in the middle of the name"
setxkbmap us

# ---- The dialogs -------------------------------------------------------------
# Waits for the active window to be one whose title (_NET_WM_NAME, as the
# window manager shows it) holds $1; its id on standard output.
window_named() {
  local w
  for _ in $(seq 50); do
    w=$(xdotool getactivewindow 2> /dev/null)
    if [ -n "$w" ] && xprop -id "$w" _NET_WM_NAME 2> /dev/null | grep -q "$1"; then
      echo "$w"
      return 0
    fi
    sleep 0.1
  done
  return 1
}
alive() { kill -0 "$talo_pid" 2> /dev/null; }

# Alt+F4 on a card of the first stage: the dialog; Enter is Stay.
start_window "$work/rec_close"
xdotool key a b c d e Return
sleep 1
xdotool key space
sleep 1
xdotool key alt+F4
if dialog=$(window_named "این مرحله"); then
  echo "ok: closing during a stage asks"
  import -window root "$work/close.png" 2> /dev/null
  xdotool key Return
  sleep 1
  if alive; then echo "ok: Stay keeps the program"; else echo "FAIL: Stay ended the program"; failures=$((failures + 1)); fi
  xdotool key alt+F4
  dialog=$(window_named "این مرحله")
  eval "$(xdotool getwindowgeometry --shell "$dialog")"
  # Leave: the right-hand one of the two buttons at the dialog's foot.
  xdotool mousemove $((X + WIDTH * 7 / 10)) $((Y + HEIGHT / 2)) click 1
  sleep 1.5
  if alive; then echo "FAIL: Leave did not end the program"; failures=$((failures + 1)); else echo "ok: Leave ends it"; fi
else
  echo "FAIL: no dialog when the window was closed during a stage"
  failures=$((failures + 1))
fi
stop_window

# Alt+F4 at the main menu closes at once.
start_window "$work/rec_menu"
xdotool key Escape Escape
sleep 0.5
xdotool key alt+F4
sleep 1.5
if alive; then echo "FAIL: the window did not close at the menu"; failures=$((failures + 1)); else echo "ok: no stage, no question"; fi
stop_window

# A refusal at start without a terminal: the words in a dialog too.
(cd "$out" && SDL_AUDIODRIVER=dummy exec ./TALO.EXE --drive-c=/proc < /dev/null 2> "$work/refusal") &
talo_pid=$!
if window_named "TALO" > /dev/null; then
  xdotool key Return
  wait "$talo_pid"
  status=$?
  talo_pid=""
  if [ "$status" = 2 ] && grep -q "cannot be written: /proc" "$work/refusal"; then
    echo "ok: a refusal at start shows its dialog and its words on standard error"
  else
    echo "FAIL: the refusal: status $status, standard error:"
    cat "$work/refusal"
    failures=$((failures + 1))
  fi
else
  echo "FAIL: no dialog for a refusal at start without a terminal"
  failures=$((failures + 1))
fi

# ---- The terminal -----------------------------------------------------------
chars=""
while read -r _ _ hex _; do chars+=$(printf "\\U$hex\\x7f"); done < "$keys_file"
tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -s layout \
  "cd '$out' && LANG=C.UTF-8 ./TALO.EXE --video=terminal --mute --drive-c='$work/tc' --record='$work/rec_term'"
sleep 1.5
tmux -L "$socket" send-keys -t layout Down Down Down Enter Enter
sleep 1.5
tmux -L "$socket" send-keys -t layout -l "$chars"
sleep 2
tmux -L "$socket" send-keys -t layout C-c
for _ in $(seq 30); do tmux -L "$socket" has-session -t layout 2> /dev/null || break; sleep 0.1; done
tmux -L "$socket" kill-server 2> /dev/null
check "$work/rec_term" "$work/want_all" "the terminal, every character of both levels"

[ "$failures" = 0 ] || exit 1

