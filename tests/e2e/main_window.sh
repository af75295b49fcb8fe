#!/usr/bin/env bash
# The real player under X with a window manager: the main window's frame, its
# name for the desktop, and Alt+F4 and the end of the session (SIGTERM, SIGHUP)
# ending the program with exit code 0.
set -uo pipefail
player=$1
. "$(dirname "$0")/common.bash"
e2e_begin
cd "$work"

e2e_start_player

geometry=$(xwininfo -id "$wid")
echo "$geometry" | grep -q 'Width: 561' || e2e_fail "client width: $geometry"
echo "$geometry" | grep -q 'Height: 343' || e2e_fail "client height: $geometry"
xprop -id "$wid" WM_CLASS | grep -q '"sonvel"' || e2e_fail "window class: $(xprop -id "$wid" WM_CLASS)"
# Only a close box: the window manager is told the size is fixed.
xprop -id "$wid" WM_NORMAL_HINTS | grep -q 'program specified minimum size: 561 by 343' \
  || e2e_fail "size hints: $(xprop -id "$wid" WM_NORMAL_HINTS)"

e2e_activate "$wid" || e2e_fail "the main window did not become active"
xdotool key alt+F4
e2e_wait_exit "$pid" || e2e_fail "Alt+F4 did not end the program"
code=$E2E_EXIT_CODE
[ "$code" = 0 ] || e2e_fail "exit code $code after Alt+F4"

# The end of the session ends the program as a quit request does, also while
# the error report's box is open, and the media host goes with it.
printf 'not a song\n' > bad.mp3
for signal in TERM HUP; do
  e2e_start_player
  e2e_activate "$wid" || e2e_fail "the main window did not become active"
  xdotool key Down
  e2e_wait_window 'Sonvel 7.07 KZ' >/dev/null || e2e_fail "no error report for bad.mp3"
  host=$(pgrep -P "$pid" -f sonvel-mediahost | head -n 1)
  [ -n "$host" ] || e2e_fail "no media host while the error box is open"
  kill -"$signal" "$pid"
  e2e_wait_exit "$pid" || e2e_fail "SIG$signal did not end the program"
  code=$E2E_EXIT_CODE
  [ "$code" = 0 ] || e2e_fail "exit code $code after SIG$signal"
  for _ in $(seq 100); do kill -0 "$host" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$host" 2>/dev/null && e2e_fail "the media host outlived the player after SIG$signal"
done
rm bad.mp3

# Started with SIGHUP ignored (nohup), the player leaves it so and goes on.
(trap '' HUP; exec "$player") &
pid=$!
wid=$(e2e_wait_window 'Sonvel 7.07 "KZ"') || e2e_fail "no main window with SIGHUP ignored"
status=$(cat "/proc/$pid/status")
ignored=$(echo "$status" | awk '/^SigIgn/ {print $2}')
caught=$(echo "$status" | awk '/^SigCgt/ {print $2}')
(( 0x$ignored & 0x1 )) || e2e_fail "SIGHUP is no longer ignored (SigIgn $ignored)"
(( 0x$caught & 0x4000 )) || e2e_fail "SIGTERM is not caught (SigCgt $caught)"
kill -HUP "$pid"
kill -TERM "$pid"
e2e_wait_exit "$pid" || e2e_fail "SIGTERM did not end the program"
[ "$E2E_EXIT_CODE" = 0 ] || e2e_fail "exit code $E2E_EXIT_CODE after an ignored SIGHUP and SIGTERM"

# While the start-up error box waits (the start folder is gone), SIGTERM
# closes it and the failed start ends with exit code 1.
mkdir gone
(cd gone && rmdir ../gone && exec "$player") &
pid=$!
e2e_wait_window 'Application Error' >/dev/null || e2e_fail "no start-up error box in a folder that is gone"
kill -TERM "$pid"
e2e_wait_exit "$pid" || e2e_fail "SIGTERM did not close the start-up error box"
[ "$E2E_EXIT_CODE" = 1 ] || e2e_fail "exit code $E2E_EXIT_CODE after SIGTERM at the start-up error box"

# At 144 dpi the toolkit scales its coordinates by 1.5; the window still asks
# for its place in the screen's own pixels.
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$(printf 'Xft.dpi:\t144\n')"
e2e_start_player
hints=$(xprop -id "$wid" WM_NORMAL_HINTS)
echo "$hints" | grep -q 'user specified location: 311, 200' || e2e_fail "place at 144 dpi: $hints"
kill "$pid"
wait "$pid" 2>/dev/null
echo "ok"
