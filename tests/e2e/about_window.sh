#!/usr/bin/env bash
# The about window in the real player under X with a window manager: "Автор"
# opens it centred; Alt+F4 only hides it and it comes back where it was left;
# "Закрити" hides it and puts "Вихід" where "Автор" was; "Вихід" ends the
# program with exit code 0 while the about window is open. Closing the main
# window while the about window is open also ends it with exit code 0.
set -uo pipefail
player=$1
. "$(dirname "$0")/common.bash"
e2e_begin
cd "$work"

about_name='Автор\\Дата'      # a regular expression: one literal backslash
author_x=518 author_y=279      # middle of "Автор" (and of "Вихід") in the main window
close_x=174 close_y=123        # middle of "Закрити" in the about window

# The toolkit destroys the native window when the window manager closes it and
# makes a new one at the next showing, so the about window is found by name.
about_id() { xdotool search --onlyvisible --name "^${about_name}\$" 2>/dev/null | head -n 1; }

# wait_about shown|hidden: up to 10 s.
wait_about() {
  for _ in $(seq 100); do
    if [ "$1" = shown ] && [ -n "$(about_id)" ]; then return 0; fi
    if [ "$1" = hidden ] && [ -z "$(about_id)" ]; then return 0; fi
    sleep 0.1
  done
  return 1
}

# Absolute position of a window's client area: "X Y".
position() { e2e_client_origin "$1"; }

click() { e2e_click "$@"; }   # click WINDOW X Y: a left click at client coordinates

close_by_keyboard() {   # Alt+F4 to the window, as the user presses it
  e2e_activate "$1" || e2e_fail "the window to close did not become active"
  xdotool key alt+F4
}

screen_w=$(xwininfo -root | awk '/Width:/ {print $2}')
screen_h=$(xwininfo -root | awk '/Height:/ {print $2}')

# --- Run 1: show, hide with Alt+F4, show again, "Закрити", "Вихід". ----------
e2e_start_player
main=$wid
e2e_activate "$main" || e2e_fail "the main window did not become active"

click "$main" $author_x $author_y
about=$(e2e_wait_window "$about_name") || e2e_fail "\"Автор\" did not show the about window"
read -r x y < <(position "$about")
# Centred with its frame: the frame the window manager put around the client
# area (left, right, top, bottom) is centred on the screen.
read -r left right top bottom < <(xprop -id "$about" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,/ /g')
[ -n "$bottom" ] || e2e_fail "no frame extents on the about window"
fx=$(( x - left )) fy=$(( y - top ))
cx=$(( (screen_w - 430 - left - right) / 2 )) cy=$(( (screen_h - 175 - top - bottom) / 2 ))
[ $(( fx > cx ? fx - cx : cx - fx )) -le 1 ] && [ $(( fy > cy ? fy - cy : cy - fy )) -le 1 ] \
  || e2e_fail "about window's frame at $fx,$fy, not centred at $cx,$cy"
[ "$(xdotool search --onlyvisible --name "^${about_name}\$" | wc -l)" = 1 ] || e2e_fail "more than one about window"

# The user drags it elsewhere, then closes it with Alt+F4: it only hides.
# The window manager has put it elsewhere once its position differs from the
# centred one and holds between two looks (up to 20 s).
centred_x=$x centred_y=$y
xdotool windowmove "$about" 40 60
last=
for _ in $(seq 200); do
  read -r moved_x moved_y < <(position "$about")
  [ "$moved_x $moved_y" != "$centred_x $centred_y" ] && [ "$moved_x $moved_y" = "$last" ] && break
  last="$moved_x $moved_y"
  sleep 0.1
done
[ "$moved_x $moved_y" != "$centred_x $centred_y" ] \
  || e2e_fail "the about window did not move from its centred place $centred_x,$centred_y"
close_by_keyboard "$about"
wait_about hidden || e2e_fail "Alt+F4 did not hide the about window"
kill -0 "$pid" 2>/dev/null || e2e_fail "Alt+F4 on the about window ended the program"

# "Автор" is still there (a click on "Вихід" would end the program instead).
click "$main" $author_x $author_y
wait_about shown || e2e_fail "\"Автор\" did not show the about window again"
about=$(about_id)
kill -0 "$pid" 2>/dev/null || e2e_fail "the main window switched after Alt+F4"
read -r x y < <(position "$about")
[ "$x $y" = "$moved_x $moved_y" ] || e2e_fail "about window came back at $x,$y, not where it was left ($moved_x,$moved_y; centred: $centred_x,$centred_y)"

click "$about" $close_x $close_y
wait_about hidden || e2e_fail "\"Закрити\" did not hide the about window"
kill -0 "$pid" 2>/dev/null || e2e_fail "\"Закрити\" ended the program"

# The context menu's shortcut still opens the about window; "Вихід", which now
# stands where "Автор" was, ends the program while it is open.
e2e_activate "$main" || e2e_fail "the main window did not become active"
xdotool key ctrl+a
wait_about shown || e2e_fail "Ctrl+A did not show the about window"
click "$main" $author_x $author_y
e2e_wait_exit "$pid" || e2e_fail "\"Вихід\" did not end the program"
code=$E2E_EXIT_CODE
[ "$code" = 0 ] || e2e_fail "exit code $code after \"Вихід\""

# --- Run 2: closing the main window while the about window is open. ----------
e2e_start_player
main=$wid
e2e_activate "$main" || e2e_fail "the main window did not become active"
click "$main" $author_x $author_y
about=$(e2e_wait_window "$about_name") || e2e_fail "no about window (second run)"
close_by_keyboard "$main"
e2e_wait_exit "$pid" || e2e_fail "closing the main window with the about window open did not end the program"
code=$E2E_EXIT_CODE
[ "$code" = 0 ] || e2e_fail "exit code $code after closing the main window"
echo "ok"
