# Weston for the end-to-end scripts: a compositor of the script's own (its
# headless backend, or its X11 backend in a window on the script's X display
# where keys must be sent), the player started on it with no X display, and
# what the compositor shows, read from its scene graph (weston-debug).
# Every wait has a bound only so that a script cannot hang.

# The compositor's output: its X11 backend's window, at the origin of the
# test's X screen.
WL_WIDTH=1024
WL_HEIGHT=768

# wl_start_weston BACKEND: starts weston with BACKEND (headless or x11) on a
# runtime folder of its own; exports XDG_RUNTIME_DIR and WAYLAND_DISPLAY.
# Stopped, and the folder removed, when the script ends.
wl_start_weston() {
  local backend=$1
  WL_RUNTIME=$(mktemp -d)
  chmod 700 "$WL_RUNTIME"
  export XDG_RUNTIME_DIR=$WL_RUNTIME WAYLAND_DISPLAY=wayland-e2e
  weston --backend="$backend-backend.so" --socket="$WAYLAND_DISPLAY" --idle-time=0 --debug --no-config \
    --width="$WL_WIDTH" --height="$WL_HEIGHT" >"$WL_RUNTIME/weston.log" 2>&1 &
  WL_WESTON=$!
  trap 'kill "$WL_WESTON" 2>/dev/null; rm -rf "$WL_RUNTIME" "${work:-}"' EXIT
  # Ready once its shell has put up the background (up to 30 s).
  for _ in $(seq 300); do
    wl_scene | grep -q 'background for output' && return 0
    kill -0 "$WL_WESTON" 2>/dev/null || break
    sleep 0.1
  done
  cat "$WL_RUNTIME/weston.log" >&2
  e2e_fail "weston ($backend) did not start"
}

# wl_scene: weston's scene graph as weston-debug prints it.
wl_scene() {
  timeout 10 weston-debug scene-graph 2>/dev/null
}

# wl_toplevel TITLE: "PID APP-ID X0 Y0 X1 Y1" of the shown toplevel named
# exactly TITLE (weston's view position: from the top-left corner to the
# bottom-right one); nothing when there is none.
wl_toplevel() {
  wl_scene | awk -v title="$1" '
    /role xdg_toplevel, PID / {
      found = 0
      open = index($0, "top-level window '\''")
      of = index($0, "'\'' of ")
      if (open > 0 && substr($0, open + 18, of - open - 18) == title) {
        found = 1
        pid = $0; sub(/.*PID /, "", pid); sub(/,.*/, "", pid)
        app = substr($0, of + 5); sub(/, 0x[0-9a-f]*\):$/, "", app)
      }
      next
    }
    found && /position:/ {
      gsub(/[(),>-]/, " ")
      print pid, app, $2, $3, $4, $5
      exit
    }'
}

# wl_wait_toplevel TITLE [SECONDS]: waits for the toplevel and prints what
# wl_toplevel does.
wl_wait_toplevel() {
  local title=$1 limit=${2:-30} found
  for _ in $(seq $((limit * 10))); do
    found=$(wl_toplevel "$title")
    if [ -n "$found" ]; then echo "$found"; return 0; fi
    sleep 0.1
  done
  echo "toplevel '$title' did not appear" >&2
  return 1
}

wl_no_toplevel() {
  [ -z "$(wl_toplevel "$1")" ]
}

# wl_wait_gone TITLE [SECONDS]: waits until no toplevel is named TITLE.
wl_wait_gone() {
  e2e_until "${2:-10}" wl_no_toplevel "$1"
}

# wl_top: the title of the topmost toplevel (the first one in the scene graph,
# which lists the views from the top down).
wl_top() {
  wl_scene | awk '/role xdg_toplevel, PID / {
      open = index($0, "top-level window '\''")
      of = index($0, "'\'' of ")
      print substr($0, open + 18, of - open - 18)
      exit
    }'
}

# wl_toplevel_count: how many toplevels are shown.
wl_toplevel_count() {
  wl_scene | grep -c 'role xdg_toplevel, PID '
}

# wl_wait_toplevels N [SECONDS]: waits until N toplevels are shown (a
# destroyed toplevel's surface stays in the scene while weston fades it out).
wl_wait_toplevels() {
  e2e_until "${2:-5}" wl_toplevels_are "$1"
}

wl_toplevels_are() {
  [ "$(wl_toplevel_count)" = "$1" ]
}

# wl_start_player: starts "$player" on the compositor, as a Wayland session
# starts it: WAYLAND_DISPLAY set, no DISPLAY, no platform named. Leaves its
# process id in pid once its main window shows.
wl_start_player() {
  (unset DISPLAY QT_QPA_PLATFORM; exec "$player") &
  pid=$!
  local main
  main=$(wl_wait_toplevel 'Sonvel 7.07 "KZ"' 30) || e2e_fail "no main window on the compositor"
  [ "${main%% *}" = "$pid" ] || e2e_fail "the main window is not the player's: $main"
}

# wl_host: the process id of the player's media host; empty when none runs.
wl_host() {
  pgrep -P "$pid" -f sonvel-mediahost | head -n 1
}

# wl_wait_host [SECONDS]: waits for the player's media host and prints its id.
wl_wait_host() {
  local limit=${1:-10} host
  for _ in $(seq $((limit * 10))); do
    host=$(wl_host)
    if [ -n "$host" ]; then echo "$host"; return 0; fi
    sleep 0.1
  done
  return 1
}
