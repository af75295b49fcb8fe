#!/bin/bash
# a11y-session.sh [--own-display] PROGRAM [ARGS...]: runs the program on a
# session bus and an accessibility bus of its own, in a temporary runtime
# folder, with Qt's AT-SPI bridge on (QT_LINUX_ACCESSIBILITY_ALWAYS_ON), as on
# a desktop where a screen reader runs. With --own-display it gets an X server
# of its own as well (the display number is the one the server finds free);
# otherwise it uses $DISPLAY. Everything started here ends with the program,
# whose exit code is this script's.
set -u
own_display=0
if [ "${1:-}" = --own-display ]; then
  own_display=1
  shift
fi
dir=$(mktemp -d)
chmod 700 "$dir"
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  rm -rf "$dir"
}
trap cleanup EXIT

# wait_for TEST: up to 30 s for the command to succeed.
wait_for() {
  for _ in $(seq 300); do
    eval "$1" && return 0
    sleep 0.1
  done
  echo "a11y-session: timed out waiting for: $1" >&2
  exit 1
}

if [ "$own_display" = 1 ]; then
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$dir/display" 2>/dev/null &
  pids+=($!)
  wait_for '[ -s "$dir/display" ]'
  export DISPLAY=":$(head -n 1 "$dir/display")"
fi

export XDG_RUNTIME_DIR="$dir"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/bus"
dbus-daemon --session --nofork --address="$DBUS_SESSION_BUS_ADDRESS" 2>/dev/null &
pids+=($!)
wait_for '[ -S "$dir/bus" ]'
# The toolkit only looks for an accessibility bus that is already there.
/usr/libexec/at-spi-bus-launcher --launch-immediately 2>/dev/null &
pids+=($!)
wait_for 'dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1'

export QT_QPA_PLATFORM=xcb
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$@"
