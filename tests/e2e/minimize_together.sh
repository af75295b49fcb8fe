#!/usr/bin/env bash
# Minimising the main window under a window manager takes the open about
# window with it, and restoring it brings both back as they were. The program
# has one task-bar entry: the about window asks the manager to leave it out of
# the task bar and the pager.
set -uo pipefail
player=$1
. "$(dirname "$0")/common.bash"
e2e_begin
cd "$work"

about_name='Автор\\Дата'      # a regular expression: one literal backslash

# map_state WID: IsViewable, IsUnMapped or IsUnviewable.
map_state() { xwininfo -id "$1" 2>/dev/null | awk '/Map State:/ {print $NF}'; }
# wm_state WID: Normal, Iconic or Withdrawn, as the window manager set it.
wm_state() { xprop -id "$1" WM_STATE 2>/dev/null | awk '/window state:/ {print $NF}'; }

# wait_for WHAT CMD...: runs CMD until it succeeds, up to 20 s.
wait_for() {
  local what=$1; shift
  for _ in $(seq 200); do
    "$@" && return 0
    sleep 0.1
  done
  e2e_fail "$what"
}
is() { [ "$("$1" "$2")" = "$3" ]; }   # is FUNCTION WID VALUE

# out_of_task_bar WID: both skip states in force on the window.
out_of_task_bar() {
  local states
  states=$(xprop -id "$1" _NET_WM_STATE 2>/dev/null)
  [[ $states == *_NET_WM_STATE_SKIP_TASKBAR* && $states == *_NET_WM_STATE_SKIP_PAGER* ]]
}

e2e_start_player
main=$wid
e2e_activate "$main" || e2e_fail "the main window did not become active"
xdotool key ctrl+a
about=$(e2e_wait_window "$about_name") || e2e_fail "Ctrl+A did not show the about window"
wait_for "the about window is in the task bar or the pager: $(xprop -id "$about" _NET_WM_STATE)" \
  out_of_task_bar "$about"
! out_of_task_bar "$main" || e2e_fail "the main window left the task bar"
read -r about_x about_y < <(e2e_client_origin "$about")

for round in 1 2; do
  # The window manager's Iconify, as its title-bar button or menu does it.
  xdotool windowminimize "$main"
  wait_for "round $round: the main window was not iconified" is wm_state "$main" Iconic
  wait_for "round $round: the about window stayed on the screen" is map_state "$about" IsUnMapped
  kill -0 "$pid" 2>/dev/null || e2e_fail "minimising ended the program"

  # Restored through the task bar: the window manager activates it.
  e2e_activate "$main" || e2e_fail "round $round: the main window was not restored"
  wait_for "round $round: the main window is not back" is map_state "$main" IsViewable
  wait_for "round $round: the about window did not come back" is map_state "$about" IsViewable
  read -r x y < <(e2e_client_origin "$about")
  [ "$x $y" = "$about_x $about_y" ] \
    || e2e_fail "round $round: the about window came back at $x,$y, not at $about_x,$about_y"
  wait_for "round $round: the about window came back into the task bar" out_of_task_bar "$about"
done

# A hidden about window stays hidden across a minimise and a restore. (The
# toolkit destroys the native window that the manager closes.)
about_gone() { [ -z "$(xdotool search --onlyvisible --name "^${about_name}\$" 2>/dev/null)" ]; }
e2e_activate "$about" || e2e_fail "the about window did not become active"
xdotool key alt+F4
wait_for "Alt+F4 did not hide the about window" about_gone
xdotool windowminimize "$main"
wait_for "the main window was not iconified" is wm_state "$main" Iconic
e2e_activate "$main" || e2e_fail "the main window was not restored"
wait_for "the main window is not back" is map_state "$main" IsViewable
# The restore is done once the main window has the focus; nothing more comes.
about_gone || e2e_fail "a hidden about window came back with the main window"

e2e_activate "$main" || e2e_fail "the main window did not become active"
xdotool key alt+F4
e2e_wait_exit "$pid" || e2e_fail "closing the main window did not end the program"
[ "$E2E_EXIT_CODE" = 0 ] || e2e_fail "exit code $E2E_EXIT_CODE"
echo "ok"
