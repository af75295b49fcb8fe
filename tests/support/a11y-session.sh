#!/bin/bash
# a11y-session.sh [--own-display] PROGRAM [ARGS...]: runs the program in a
# desktop session of its own (the end-to-end scripts' e2e_start_session: a
# session bus, the accessibility bus and a sound server, in a temporary
# runtime folder), with Qt's AT-SPI bridge on (QT_LINUX_ACCESSIBILITY_ALWAYS_ON),
# as on a desktop where a screen reader runs. With --own-display it gets an X
# server of its own as well (the display number is the one the server finds
# free); otherwise it uses $DISPLAY. Everything started here ends with the
# program, whose exit code is this script's.
set -u
own_display=0
if [ "${1:-}" = --own-display ]; then
  own_display=1
  shift
fi
work=$(mktemp -d)
. "$(dirname "$0")/../e2e/common.bash"
xvfb=
trap 'e2e_stop_session; [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT

if [ "$own_display" = 1 ]; then
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$work/display" 2>/dev/null &
  xvfb=$!
  e2e_until 30 test -s "$work/display" || e2e_fail "a11y-session: the X server did not start"
  export DISPLAY=":$(head -n 1 "$work/display")"
fi

e2e_start_session
export QT_QPA_PLATFORM=xcb
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$@"
