#!/usr/bin/env bash
# Type-ahead in the real player's file list under X: the pause between two
# keys is the time between their typing, not between their handling. The
# player is stopped for a second between "b" and "a", as a long handler would
# hold it; "a", typed right after "b", still makes the prefix "ba".
set -uo pipefail
player=$1
. "$(dirname "$0")/common.bash"
e2e_begin
cd "$work"
fixtures=$(cd "$(dirname "$0")/../fixtures" && pwd)
cp "$fixtures/tone.wav" a.wav
cp "$fixtures/tone.wav" b.wav
cp "$fixtures/clip.avi" ba.avi

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# An attempt in which the two keys were typed 400 ms or more apart (a loaded
# machine) proves nothing, and is made again.
for attempt in 1 2 3 4 5; do
  e2e_start_player
  e2e_activate "$wid" || e2e_fail "the main window did not become active"
  typed_b=$(now_ms)
  xdotool key b
  # "b" is being handled once the first open has started the media host.
  for _ in $(seq 300); do pgrep -P "$pid" -f sonvel-mediahost >/dev/null && break; sleep 0.01; done
  kill -STOP "$pid"
  xdotool key a
  typed_a=$(now_ms)
  sleep 1
  kill -CONT "$pid"
  if [ $(( typed_a - typed_b )) -lt 400 ]; then
    video=$(e2e_wait_window 'ba.avi' 30) || e2e_fail "\"b\" then \"a\" did not select ba.avi"
    kill "$pid"
    e2e_wait_exit "$pid" || e2e_fail "the player did not end"
    echo "ok"
    exit 0
  fi
  kill "$pid"
  e2e_wait_exit "$pid" || e2e_fail "the player did not end"
done
e2e_fail "the keys were never typed within 400 ms of each other"
