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
read -r left top < <(e2e_client_origin "$wid")
shot() { e2e_shot $((left + 5)) $((top + 270)) 16 16; }

# Pictures seen until `want` different ones have shown (up to `limit` seconds).
# A look takes a while of its own, which on a loaded machine can come to a
# whole number of frames or of rounds of the clip; a pause of a random part
# of a round (its 8 frames take 0.8 s) before each look makes the moment in
# the round at which it looks a random one, so no frame is skipped every time.
declare -A frames=()
collect() {
  local want=$1 limit=$2 end=$((SECONDS + $2)) s
  frames=()
  while [ "${#frames[@]}" -lt "$want" ] && [ "$SECONDS" -lt "$end" ]; do
    sleep "0.$(printf %03d $((RANDOM % 800)))"
    s=$(shot)
    frames[$s]=1
  done
}

# still_place: up to 60 s for the place of the animation to show one picture
# that is none of the frames, twice running; leaves it in still.
still_place() {
  local end=$((SECONDS + 60)) a b
  b=$(shot)
  while [ "$SECONDS" -lt "$end" ]; do
    a=$b
    sleep 0.2
    b=$(shot)
    if [ "$a" = "$b" ] && [ -z "${playing[$b]:-}" ]; then still=$b; return 0; fi
  done
  return 1
}

# From start-up the clip loops over its frames 1 to 8.
collect 8 120
[ "${#frames[@]}" -ge 8 ] || e2e_fail "only ${#frames[@]} different pictures where the animation plays"
declare -A playing=()
for s in "${!frames[@]}"; do playing[$s]=1; done

# Minimised and shown again: the window is exposed anew, and every picture
# there is one of the clip's frames as they showed before.
xdotool windowminimize --sync "$wid" || e2e_fail "could not minimise the window"
e2e_activate "$wid" || e2e_fail "the main window did not come back"
# Until the toolkit has painted the mapped window again the X server shows
# no picture of ours there; from its first frame on, only frames may show.
end=$((SECONDS + 60))
while [ "$SECONDS" -lt "$end" ]; do
  [ -n "${playing[$(shot)]:-}" ] && break
  sleep 0.1
done
for _ in $(seq 20); do
  s=$(shot)
  [ -n "${playing[$s]:-}" ] || e2e_fail "after the window came back the animation shows a picture it never showed"
done

# Ctrl+Z: hidden; what shows is steady and none of the frames.
xdotool key ctrl+z
still_place || e2e_fail "after Ctrl+Z the place of the animation does not come to show one picture that is none of its frames"
# The picture of the stopped animation's place stays as it is.
stays_still() {
  for _ in $(seq 10); do
    [ "$(shot)" = "$still" ] || e2e_fail "$1"
  done
}
stays_still "the place of the stopped animation changes"

# Ctrl+S: it plays again.
xdotool key ctrl+s
collect 4 60
[ "${#frames[@]}" -ge 4 ] || e2e_fail "the animation did not play again after Ctrl+S"
[ -z "${frames[$still]:-}" ] || e2e_fail "the background still shows after Ctrl+S"

# With a layout that has no Latin letters the same keys are the shortcuts:
# Ctrl with the Ukrainian Я (on the Z key) stops it, with І (on the S key)
# it plays again.
# xdotool sends a keysym that is nowhere in the keymap on a spare key of its
# own, so the keys are sent once the server's map has Я on the Z key (<AB01>)
# and І on the S key (<AC02>).
setxkbmap -layout ua || e2e_fail "could not switch to the Ukrainian layout"
ua_keys() {
  xkbcomp -w 0 -xkb "$DISPLAY" - 2>/dev/null | awk '
    /key <AB01>/ {k = "z"} /key <AC02>/ {k = "s"} /^ *};/ {k = ""}
    k == "z" && /symbols\[Group1\]/ && /Cyrillic_ya/ {z = 1}
    k == "s" && /symbols\[Group1\]/ && /Ukrainian_i/ {s = 1}
    END {exit !(z && s)}'
}
for _ in $(seq 100); do ua_keys && break; sleep 0.1; done
ua_keys || e2e_fail "the Ukrainian layout did not put Я on the Z key and І on the S key"
xdotool key ctrl+Cyrillic_ya
# The window's own background, as after Ctrl+Z, shows there again (up to 60 s)
# and stays.
end=$((SECONDS + 60))
while [ "$SECONDS" -lt "$end" ] && [ "$(shot)" != "$still" ]; do sleep 0.1; done
stays_still "Ctrl+Я on the Ukrainian layout did not stop the animation"
xdotool key ctrl+Ukrainian_i
collect 4 60
[ "${#frames[@]}" -ge 4 ] || e2e_fail "Ctrl+І on the Ukrainian layout did not set the animation going"

kill "$pid"
wait "$pid" 2>/dev/null
echo "ok"
