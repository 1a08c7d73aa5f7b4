#!/bin/sh
# Runs the window tests that need a real X server and a window manager
# (backend_window_wm_test) on a display of their own: Xvfb at 1280 x 1024
# with openbox.  Skips (77) when either is not installed.
#   tests/window_wm_test.sh TEST_BINARY
set -u
test_binary=$1
for tool in Xvfb openbox; do
  if ! command -v "$tool" > /dev/null 2>&1; then
    echo "window_wm_test: $tool is not installed; skipped" >&2
    exit 77
  fi
done
work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2> /dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT

n=90
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
DISPLAY=:$n HOME=$work openbox --sm-disable > "$work/openbox.log" 2>&1 &
wm_pid=$!
sleep 1
DISPLAY=:$n SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$test_binary"
