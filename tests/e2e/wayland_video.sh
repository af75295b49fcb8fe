#!/usr/bin/env bash
# The real player on a Wayland compositor (weston's X11 backend in the test's
# X server, which passes the keys sent there on to the focused client) with
# no X display for the player: a WAV plays from the file list, the arrow key
# goes on to an AVI, which plays in a toplevel of the media host's own, named
# after the file and at the picture's size, and the WAV after it still plays
# from the keyboard, on the same media host, with the AVI's toplevel still
# holding the compositor's keyboard. Then a held Down key steps through a
# folder of videos to the WAV at its end.
set -uo pipefail
player=$1
. "$(dirname "$0")/common.bash"
. "$(dirname "$0")/wayland.bash"
work=$(mktemp -d)
wl_start_weston x11
cd "$work"
fixtures=$SONVEL_SOURCE_DIR/tests/fixtures
cp "$fixtures/tone.wav" a.wav
cp "$fixtures/clip.avi" b.avi
cp "$fixtures/tone.wav" c.wav

# wl_moves TITLE: whether what the toplevel named TITLE shows changes within
# 10 s (a checksum of the compositor's pixels there: its output is the only
# window on the X server, at its origin).
wl_moves() {
  local x0 y0 x1 y1 first
  read -r _ _ x0 y0 x1 y1 <<<"$(wl_toplevel "$1")"
  [ -n "$y1" ] || return 1
  first=$(e2e_shot "$x0" "$y0" $((x1 - x0)) $((y1 - y0)))
  for _ in $(seq 100); do
    [ "$(e2e_shot "$x0" "$y0" $((x1 - x0)) $((y1 - y0)))" != "$first" ] && return 0
    sleep 0.1
  done
  return 1
}

wl_start_player
# The compositor gave the new main window the keyboard; the file list has
# the focus in it. Down selects a.wav, whose open starts the media host.
xdotool key Down
host=$(wl_wait_host 20) || e2e_fail "Down on the file list started no media host"

xdotool key Down   # b.avi
video=$(wl_wait_toplevel b.avi 20) || e2e_fail "no toplevel for b.avi"
read -r owner app x0 y0 x1 y1 <<<"$video"
[ "$owner" = "$host" ] || e2e_fail "b.avi's toplevel is not the media host's ($owner, host $host)"
[ "$app" = sonvel ] || e2e_fail "b.avi's toplevel has the application id '$app'"
[ "$((x1 - x0))x$((y1 - y0))" = 96x72 ] || e2e_fail "b.avi's toplevel is $((x1 - x0))x$((y1 - y0)), not 96x72"
# The picture moves on: its pixels change as the clip plays.
wl_moves b.avi || e2e_fail "the picture of b.avi did not change"
[ "$(wl_host)" = "$host" ] || e2e_fail "the media host was replaced while b.avi played"

# Weston gives every toplevel it maps the keyboard, and offers no protocol
# to hand it back: b.avi's toplevel has it now. The key typed there still
# reaches the file list.
[ "$(wl_top)" = b.avi ] || e2e_fail "b.avi's toplevel did not come up on top: $(wl_top)"
xdotool key Down   # c.wav: the device of b.avi closes, its toplevel goes
wl_wait_gone b.avi 10 || e2e_fail "the Down key did not reach the file list after b.avi"
[ "$(wl_host)" = "$host" ] || e2e_fail "the media host was replaced after b.avi"
# c.wav plays: the main window's gauge moves on (nothing else in it moves),
# and no error box came up.
wl_moves 'Sonvel 7.07 "KZ"' || e2e_fail "nothing moved in the main window while c.wav should play"
wl_wait_toplevels 1 || e2e_fail "a window came up for c.wav: $(wl_scene | grep 'top-level window')"
# The keyboard came back to the main window as b.avi's toplevel went: Up
# goes back to b.avi.
xdotool key Up
wl_wait_toplevel b.avi 20 >/dev/null || e2e_fail "Up after b.avi's toplevel went did not reach the file list"
[ "$(wl_host)" = "$host" ] || e2e_fail "the media host was replaced after c.wav"

# A held Down key steps through a folder of videos and stops at the WAV at
# its end: each video's toplevel takes the keyboard as it comes up and gives
# it back as it goes, and the key held all along goes on stepping.
mkdir "$work/held"
for n in 1 2 3 4 5; do cp "$fixtures/clip.avi" "$work/held/v$n.avi"; done
cp "$fixtures/tone.wav" "$work/held/z.wav"
kill -TERM "$pid"
e2e_wait_exit "$pid" 30 || e2e_fail "SIGTERM did not end the program"
cd "$work/held"
wl_start_player
host=
xdotool keydown Down
# Done once a video has come up and none has been up for a second (a
# second is long enough for the next video's toplevel to come up).
seen=
gone=0
for _ in $(seq 300); do
  [ -z "$host" ] && host=$(wl_host)
  shown=$(wl_scene | grep -o "top-level window 'v[0-9].avi'" | head -n 1)
  if [ -n "$shown" ]; then seen=$shown; gone=0; else gone=$((gone + 1)); fi
  [ -n "$seen" ] && [ "$gone" -ge 10 ] && break
  sleep 0.1
done
xdotool keyup Down
[ -n "$seen" ] || e2e_fail "no video came up while Down was held"
[ -z "$(wl_scene | grep "top-level window 'v[0-9].avi'")" ] \
  || e2e_fail "the held Down key stopped at a video: $(wl_scene | grep -o "top-level window 'v[0-9].avi'")"
[ "$(wl_host)" = "$host" ] || e2e_fail "the media host was replaced while Down was held"
wl_moves 'Sonvel 7.07 "KZ"' || e2e_fail "nothing moved in the main window while z.wav should play"
xdotool key Up
wl_wait_toplevel v5.avi 20 >/dev/null || e2e_fail "Up after the held Down key did not reach the file list"

kill -TERM "$pid"
e2e_wait_exit "$pid" 30 || e2e_fail "SIGTERM did not end the program"
[ "$E2E_EXIT_CODE" = 0 ] || e2e_fail "exit code $E2E_EXIT_CODE"
echo "ok"
