#!/usr/bin/env bash
# A video under a window manager: its picture window appears, named after the
# file, while the keyboard stays with the player, so the arrow keys go on
# stepping through the folder; the next file takes the window away.
set -uo pipefail
player=$1
. "$(dirname "$0")/common.bash"
e2e_begin
cd "$work"
fixtures=$SONVEL_SOURCE_DIR/tests/fixtures
cp "$fixtures/tone.wav" a.wav
cp "$fixtures/clip.avi" b.avi
cp "$fixtures/tone.wav" c.wav
cp "$fixtures/clip.mpg" d.mpg

# keeps_focus WHAT: the main window stays the active one for 2 s.
keeps_focus() {
  for _ in $(seq 20); do
    [ "$(xdotool getactivewindow)" = "$wid" ] \
      || e2e_fail "the video window took the focus for $1: $(xdotool getactivewindow getwindowname)"
    sleep 0.1
  done
}

# wait_gone NAME: up to 5 s for no visible window named NAME.
wait_gone() {
  for _ in $(seq 50); do
    [ -z "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)" ] && return 0
    sleep 0.1
  done
  return 1
}

e2e_start_player
e2e_activate "$wid" || e2e_fail "the main window did not become active"
# The file list's first row: a.wav plays (its open starts the media host)
# and the list has the focus.
e2e_click "$wid" 300 42
for _ in $(seq 100); do pgrep -P "$pid" -f sonvel-mediahost >/dev/null && break; sleep 0.1; done
pgrep -P "$pid" -f sonvel-mediahost >/dev/null || e2e_fail "a click on a.wav started no media host"

xdotool key Down   # b.avi
video=$(e2e_wait_window b.avi 20) || e2e_fail "no video window for b.avi"
keeps_focus b.avi

xdotool key Down   # c.wav: the device closes, and its window goes
wait_gone b.avi || e2e_fail "the Down key did not reach the file list while b.avi played"

xdotool key Down   # d.mpg: the window comes back for the next video
e2e_wait_window d.mpg 20 >/dev/null || e2e_fail "no video window for d.mpg"
keeps_focus d.mpg

xdotool key Up     # c.wav again
wait_gone d.mpg || e2e_fail "the Up key did not reach the file list while d.mpg played"

xdotool key alt+F4
e2e_wait_exit "$pid" 30 || e2e_fail "Alt+F4 did not end the program"
[ "$E2E_EXIT_CODE" = 0 ] || e2e_fail "exit code $E2E_EXIT_CODE"
echo "ok"
