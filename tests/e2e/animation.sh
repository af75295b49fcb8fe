#!/usr/bin/env bash
# The animation on a real X server: its frames change on screen at its place in
# the window, the same pictures come back after the window was minimised and
# shown again, Ctrl+Z leaves the window's own background there for good, and
# Ctrl+S sets it going again, also where the keyboard layout is Ukrainian.
set -uo pipefail
player=$1
. "$(dirname "$0")/common.bash"
e2e_begin
cd "$work"

e2e_start_player
e2e_activate "$wid" || e2e_fail "the main window did not become active"

# The control's 16 x 16 pixels on the screen, as a checksum.
info=$(xwininfo -id "$wid")
left=$(echo "$info" | awk '/Absolute upper-left X/ {print $4}')
top=$(echo "$info" | awk '/Absolute upper-left Y/ {print $4}')
shot() {
  import -window root -crop "16x16+$((left + 5))+$((top + 270))" -depth 8 rgb:- 2>/dev/null | md5sum | cut -c1-32
}

# Pictures seen until `want` different ones have shown (up to `limit` seconds).
declare -A frames=()
collect() {
  local want=$1 limit=$2 end=$((SECONDS + $2)) s
  frames=()
  while [ "${#frames[@]}" -lt "$want" ] && [ "$SECONDS" -lt "$end" ]; do
    s=$(shot)
    frames[$s]=1
  done
}

# From start-up the clip loops over its frames 1 to 8.
collect 8 20
[ "${#frames[@]}" -ge 8 ] || e2e_fail "only ${#frames[@]} different pictures where the animation plays"
declare -A playing=()
for s in "${!frames[@]}"; do playing[$s]=1; done

# Minimised and shown again: the window is exposed anew, and every picture
# there is one of the clip's frames as they showed before.
xdotool windowminimize --sync "$wid" || e2e_fail "could not minimise the window"
e2e_activate "$wid" || e2e_fail "the main window did not come back"
# Until the toolkit has painted the mapped window again the X server shows
# no picture of ours there; from its first frame on, only frames may show.
for _ in $(seq 50); do
  [ -n "${playing[$(shot)]:-}" ] && break
  sleep 0.1
done
for _ in $(seq 20); do
  s=$(shot)
  [ -n "${playing[$s]:-}" ] || e2e_fail "after the window came back the animation shows a picture it never showed"
done

# Ctrl+Z: hidden; what shows is steady and none of the frames.
xdotool key ctrl+z
sleep 0.5
still=$(shot)
[ -z "${playing[$still]:-}" ] || e2e_fail "a frame still shows after Ctrl+Z"
for _ in $(seq 10); do
  [ "$(shot)" = "$still" ] || e2e_fail "the place of the stopped animation changes"
done

# Ctrl+S: it plays again.
xdotool key ctrl+s
collect 4 20
[ "${#frames[@]}" -ge 4 ] || e2e_fail "the animation did not play again after Ctrl+S"
[ -z "${frames[$still]:-}" ] || e2e_fail "the background still shows after Ctrl+S"

# With a layout that has no Latin letters the same keys are the shortcuts:
# Ctrl with the Ukrainian Я (on the Z key) stops it, with І (on the S key)
# it plays again.
setxkbmap -layout ua || e2e_fail "could not switch to the Ukrainian layout"
sleep 0.5
xdotool key ctrl+Cyrillic_ya
sleep 0.5
for _ in $(seq 10); do
  [ "$(shot)" = "$still" ] || e2e_fail "Ctrl+Я on the Ukrainian layout did not stop the animation"
done
xdotool key ctrl+Ukrainian_i
collect 4 20
[ "${#frames[@]}" -ge 4 ] || e2e_fail "Ctrl+І on the Ukrainian layout did not set the animation going"

kill "$pid"
wait "$pid" 2>/dev/null
echo "ok"
