# Shared by the end-to-end scripts: a window manager on the test's display,
# waiting for windows of the player, clicks, and pictures of the screen.
# Every wait has a bound only so that a script cannot hang; the bounds are
# generous, as a loaded machine may take many seconds for any step.
e2e_start_wm() {
  openbox --sm-disable >/dev/null 2>&1 &
  E2E_WM=$!
  # Ready once it has put its check window on the root window (up to 30 s).
  for _ in $(seq 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  echo "the window manager did not start" >&2
  return 1
}

e2e_stop_wm() {
  kill "$E2E_WM" 2>/dev/null || true
}

# e2e_begin: the window manager and a scratch folder in $work, both gone when
# the script ends.
e2e_begin() {
  e2e_start_wm || e2e_fail "no window manager"
  work=$(mktemp -d)
  trap 'e2e_stop_wm; rm -rf "$work"' EXIT
}

# e2e_start_player: starts "$player" in the background; leaves its process id
# in pid and, once it shows, its main window's id in wid.
e2e_start_player() {
  "$player" &
  pid=$!
  wid=$(e2e_wait_window 'Sonvel 7.07 "KZ"') || e2e_fail "no main window"
}

# e2e_wait_window NAME [SECONDS]: prints the id of the first visible window whose
# name is exactly NAME.
e2e_wait_window() {
  local name=$1 limit=${2:-30} id
  for _ in $(seq $((limit * 10))); do
    id=$(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  echo "window '$name' did not appear" >&2
  return 1
}

# e2e_wait_exit PID [SECONDS]: waits for the process (a child of this shell: do
# not call it in a subshell) and leaves its exit code in E2E_EXIT_CODE.
e2e_wait_exit() {
  local pid=$1 limit=${2:-30}
  E2E_EXIT_CODE=
  for _ in $(seq $((limit * 10))); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      E2E_EXIT_CODE=$?
      return 0
    fi
    sleep 0.1
  done
  echo "process $pid did not end" >&2
  kill -9 "$pid" 2>/dev/null || true
  return 1
}

# e2e_activate WID [SECONDS]: asks the window manager to activate the window
# until it is the active one. Keys typed afterwards go to it through the X
# server as a user's would (xdotool sends them to a window that is not focused
# as synthetic events, which the window manager never sees).
e2e_activate() {
  local wid=$1 limit=${2:-20}
  for _ in $(seq $((limit * 5))); do
    xdotool windowactivate "$wid" >/dev/null 2>&1
    for _ in 1 2; do
      [ "$(xdotool getactivewindow 2>/dev/null)" = "$wid" ] && return 0
      sleep 0.1
    done
  done
  echo "window $wid did not become active" >&2
  return 1
}

# e2e_click WID X Y: a left click at the window's client coordinates. The
# pointer's move and the button go through XTEST on one connection, so the
# server handles them in that order. (xdotool's --sync is left out: this
# version of it waits some 15 s when the pointer is already at the place.)
e2e_click() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
}

# e2e_shot X Y W H: a checksum of the screen's pixels in that rectangle.
e2e_shot() {
  import -window root -crop "$3x$4+$1+$2" -depth 8 rgb:- 2>/dev/null | md5sum | cut -c1-32
}

# e2e_client_origin WID: "X Y", the absolute position of the window's client area.
e2e_client_origin() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}'
}

e2e_fail() {
  echo "FAIL: $*" >&2
  exit 1
}
