#!/bin/bash
# Runs the font program QLX.COM on a real DOS (DOSBox under a virtual X
# display), types a file of display bytes with the new font and takes a
# screenshot of the DOSBox window.
#
#   tools/font/dosbox-check.sh [QLX.COM] [OUT.png]
#
# Defaults: build/gen/qlx.com and docs/dosbox-font.png.  Needs dosbox, Xvfb,
# xdotool and imagemagick's import and convert.
set -euo pipefail
export LC_ALL=C  # printf and wc work on bytes

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
com=${1:-$root/build/gen/qlx.com}
out=${2:-$root/docs/dosbox-font.png}
[ -f "$com" ] || { echo "no font program at $com (build first)" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=
dosbox_pid=
cleanup() {
  [ -n "$dosbox_pid" ] && kill "$dosbox_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/c" "$work/home"
cp "$com" "$work/c/QLX.COM"

# The sample text in display bytes, visual order, CR LF line ends: a double
# frame around Persian lines (as the text converter gives them, flush right),
# the emblem rows, the ornament, digits, arrows and blocks, and the backdrop
# texture.
width=44
frame_row() {  # corner, corner
  printf "$1"; for _ in $(seq $width); do printf '\xCD'; done; printf "$2"'\r\n'
}
text_row() {  # the bytes of one line, as printf escapes
  local s n
  s=$(printf "$1")
  n=$((width - 1 - $(printf %s "$s" | wc -c)))
  printf '\xBA%*s%s \xBA\r\n' "$n" '' "$s"
}
{
  frame_row '\xC9' '\xBB'
  text_row '\xF4\x93\x97\xA4\x93\x98\xA7\x20\xF5\x20\xF9\x93\xF1\x20\x8A\xA3\xFB\xA9\xA4\xF5\xA0'
  text_row '\xFC\xA7\xF1\xA9\x20\xFA\xF1\xF5\x91\xF3\xF1\x20\xF5\x20\xFE\xA4\xFB\xA9\x20\xF9\x92\xA4\x20\xF4\x93\xA9\xEC\xF8\xEC'
  text_row '\xFC\x9E\xAD\x20\x8A\x9F\x96\xAB\x20\x8A\x8E\x96\xA9\x20\x8A\xA4\xF7\x91\x20\x8A\xE3\xF5\xEF\x94\x20\x8A\x8E\x96\xF5\xA4\xE5'
  text_row '\xB7\x31\x33\x37\x32\xB8\x20\x8D\xA3\xF3\x98\xA7\xF7\x20\xFA\x9C\x20\x93\xF7\x8E\xEC\xA4\x93\xFB\xA7'
  text_row '\x21\x8E\x98\xA7\x92\x20\x8E\xE9\xA4\x8C\x20\xF5\x20\xF9\xA3\xFB\x9C\xFB\xED\x20\xF4\x93\xF8\x9A'
  frame_row '\xC8' '\xBC'
  printf '\r\n  \x81\x82\x83\x81\x82\x83\x81\x82\x83   \x80\x80 0123456789 \xB4 \xB5 \xDB\xDC\xDF\r\n'
  printf '     \x87\x88\x89\r\n'
  printf '  \x84\x85\x86\x84\x85\x86\x84\x85\x86\r\n\r\n'
  for _ in 1 2; do for _ in $(seq 46); do printf '\xB6'; done; printf '\r\n'; done
} > "$work/c/SAMPLE.TXT"

cat > "$work/dosbox.conf" <<EOF
[sdl]
output=surface
[render]
aspect=false
scaler=none
[cpu]
cycles=auto
[autoexec]
mount c "$work/c"
c:
QLX.COM
TYPE SAMPLE.TXT
EOF

# A free X display number.
display=
for n in $(seq 91 120); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "no free X display" >&2; exit 1; }

Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
sleep 1

HOME="$work/home" SDL_AUDIODRIVER=dummy DISPLAY=":$display" \
  dosbox -conf "$work/dosbox.conf" >"$work/dosbox.log" 2>&1 &
dosbox_pid=$!

# Wait for the window, then for DOS to run the two commands.
win=
for _ in $(seq 50); do
  win=$(DISPLAY=":$display" xdotool search --name DOSBox 2>/dev/null | head -1 || true)
  [ -n "$win" ] && break
  sleep 0.2
done
[ -n "$win" ] || { echo "no DOSBox window; its log:" >&2; cat "$work/dosbox.log" >&2; exit 1; }
sleep 4

eval "$(DISPLAY=":$display" xdotool getwindowgeometry --shell "$win")"
DISPLAY=":$display" import -window root "$work/root.png"
convert "$work/root.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out"
echo "wrote $out (${WIDTH}x${HEIGHT})"
