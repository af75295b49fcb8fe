# Shared by the end-to-end scripts: a window manager on the test's display, a
# desktop session (buses, sound server) of the script's own, waiting for windows of the player, clicks, and pictures of the screen.
# Every wait has a bound only so that a script cannot hang; the bounds are
# generous, as a loaded machine may take many seconds for any step.
e2e_start_wm() {
  local attempt
  # Ready once it has put its check window on the root window (up to 30 s).
  # One that ends before that (it did once, with nothing said, on a loaded
  # machine) is started again; what it said goes to $work/wm.log.
  for attempt in 1 2 3; do
    openbox --sm-disable >>"$work/wm.log" 2>&1 &
    E2E_WM=$!
    for _ in $(seq 300); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
      kill -0 "$E2E_WM" 2>/dev/null || break
      sleep 0.1
    done
    kill -0 "$E2E_WM" 2>/dev/null && break
    echo "the window manager ended (attempt $attempt): $(tail -n 3 "$work/wm.log")" >&2
  done
  echo "the window manager did not start: $(tail -n 5 "$work/wm.log")" >&2
  return 1
}

e2e_stop_wm() {
  kill "$E2E_WM" 2>/dev/null || true
}

# e2e_begin [own-home]: a scratch folder in $work, the window manager and a
# desktop session of the script's own (e2e_start_session), all gone when the
# script ends. With own-home, HOME is an empty folder, $work/home, for the
# session and the player alike.
e2e_begin() {
  work=$(mktemp -d)
  trap 'e2e_stop_session; e2e_stop_wm; rm -rf "$work"' EXIT
  if [ "${1:-}" = own-home ]; then
    mkdir -p "$work/home"
    export HOME=$work/home
  fi
  e2e_start_wm || e2e_fail "no window manager"
  e2e_start_session
}

# e2e_start_session: what a desktop session gives its programs, started for
# the script alone in a runtime folder of its own ($work/run, which
# XDG_RUNTIME_DIR names): a session bus, the accessibility bus and a sound
# server whose one output is a null sink. Programs started afterwards find
# them as they would on a desktop. E2E_SESSION_PATHS lists what the
# session's daemons keep in the runtime folder (sockets, their folders).
E2E_SESSION_PIDS=()
E2E_SESSION_PATHS=()
e2e_start_session() {
  local tool
  for tool in dbus-daemon dbus-send pulseaudio pactl /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null || e2e_skip "no $tool here (packages/test.txt)"
  done
  unset PULSE_SERVER PULSE_SINK AT_SPI_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS
  export XDG_RUNTIME_DIR=$work/run
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  local run=$XDG_RUNTIME_DIR
  E2E_SESSION_PATHS=("$run/bus" "$run/dbus-1" "$run/at-spi" "$run/pulse")

  dbus-daemon --session --nofork --nopidfile --address="unix:path=$run/bus" >"$work/session-bus.log" 2>&1 &
  E2E_SESSION_PIDS+=($!)
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$run/bus
  e2e_until 30 dbus-send --session --dest=org.freedesktop.DBus --type=method_call --print-reply \
    /org/freedesktop/DBus org.freedesktop.DBus.GetId || e2e_fail "the session bus did not start"

  # Started here rather than by the bus on the first request, so that the
  # script knows its process and ends it.
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/a11y-bus.log" 2>&1 &
  E2E_SESSION_PIDS+=($!)
  e2e_until 30 e2e_has_a11y_bus || e2e_fail "the accessibility bus did not start"

  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disallow-module-loading \
    -L "module-null-sink sink_name=e2e_null" -L "module-native-protocol-unix auth-anonymous=1" \
    --log-target=file:"$work/pulseaudio.log" >/dev/null 2>&1 &
  E2E_SESSION_PIDS+=($!)
  # The server named, so that a client run before it listens does not start
  # one of its own.
  e2e_until 30 env PULSE_SERVER="unix:$run/pulse/native" pactl info || e2e_fail "the sound server did not start"
}

e2e_has_a11y_bus() {
  dbus-send --session --dest=org.freedesktop.DBus --type=method_call --print-reply \
    /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true' \
  && dbus-send --session --dest=org.a11y.Bus --type=method_call --print-reply \
    /org/a11y/bus org.a11y.Bus.GetAddress 2>/dev/null | grep -q 'unix:'
}

# e2e_stop_session: ends the session's daemons, last started first, and waits
# for them.
e2e_stop_session() {
  local i pid
  for ((i = ${#E2E_SESSION_PIDS[@]} - 1; i >= 0; i--)); do
    pid=${E2E_SESSION_PIDS[i]}
    kill "$pid" 2>/dev/null || continue
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  E2E_SESSION_PIDS=()
}

# e2e_bare_env: NAME=VALUE words for env(1) that hide the session from a
# program, as on a machine without a session bus, a sound server or a sound
# card: the addresses point at nothing (an empty bus address would have the
# bus library start a bus of its own) and the sound library's configuration
# names no device.
e2e_bare_env() {
  : >"$work/no-alsa.conf"
  echo "DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus PULSE_SERVER=unix:$work/no-sound" \
    "ALSA_CONFIG_PATH=$work/no-alsa.conf AT_SPI_BUS_ADDRESS=unix:path=$work/no-a11y-bus"
}

# e2e_until SECONDS COMMAND...: runs COMMAND (quietly) every tenth of a second
# until it succeeds; false when it has not within SECONDS.
e2e_until() {
  local limit=$1
  shift
  for _ in $(seq $((limit * 10))); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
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

# e2e_skip REASON: the script cannot run here; CTest reports it skipped.
e2e_skip() {
  echo "SKIP: $*" >&2
  exit 77
}
