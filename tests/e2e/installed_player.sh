#!/usr/bin/env bash
# The player installed into a prefix other than the one the build was
# configured for (cmake --install --prefix, as into ~/.local or a staging
# tree) and started from there: it finds its media host in the prefix's
# libexec, and a WAV and a video play through it. While each plays, the
# session's sound server (common.bash) shows the stream under the program's
# name and icon, with the role of what plays: music, or video for a file with
# a picture.
set -uo pipefail
built=$1
. "$(dirname "$0")/common.bash"
src=${SONVEL_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
build=${SONVEL_BINARY_DIR:-$(cd "$(dirname "$built")/.." && pwd)}
e2e_begin

prefix=$work/prefix
configured=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
[ -n "$configured" ] && [ "$configured" != "$prefix" ] || e2e_fail "the build's own prefix: '$configured'"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 \
  || e2e_fail "cmake --install: $(cat "$work/install.log")"
host_path=$prefix/libexec/sonvel/sonvel-mediahost
[ -x "$host_path" ] || e2e_fail "no media host installed at $host_path"
[ -e "$prefix/bin/sonvel-mediahost" ] && e2e_fail "a media host beside the installed program"

media=$work/media
mkdir -p "$media"
cp "$src/tests/fixtures/tone.wav" "$media/alpha.wav" && cp "$src/tests/fixtures/clip.avi" "$media/bravo.avi" \
  || e2e_fail "fixtures"
cd "$media"
player=$prefix/bin/sonvel
e2e_start_player

box_shown() { [ -n "$(xdotool search --onlyvisible --name '^Sonvel 7.07 KZ$' 2>/dev/null | head -n 1)" ]; }

# stream_role: the media.role of the sound server's stream named after the
# program, with its icon name; empty while there is none.
stream_role() {
  pactl list sink-inputs 2>/dev/null | awk '
    /^Sink Input #/ { if (name == "Sonvel 7.07 KZ" && icon == "sonvel") print role; name = icon = role = "" }
    /^\t\tapplication.name = /      { name = $0; sub(/^[^"]*"/, "", name); sub(/"$/, "", name) }
    /^\t\tapplication.icon_name = / { icon = $0; sub(/^[^"]*"/, "", icon); sub(/"$/, "", icon) }
    /^\t\tmedia.role = /            { role = $0; sub(/^[^"]*"/, "", role); sub(/"$/, "", role) }
    END { if (name == "Sonvel 7.07 KZ" && icon == "sonvel") print role }'
}

# play KEY NAME ROLE: types KEY into the file list and waits (up to 60 s) for
# the stream of NAME with ROLE. An error box fails.
play() {
  local key=$1 name=$2 role=$3 end
  e2e_activate "$wid" || e2e_fail "the main window did not become active"
  sleep 0.7   # a pause of half a second starts a new prefix
  xdotool type --delay 40 "$key"
  end=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$end" ]; do
    box_shown && e2e_fail "an error box appeared for $name"
    stream_role | grep -qx "$role" && return 0
    sleep 0.1
  done
  e2e_fail "no stream of the program with role '$role' for $name: $(pactl list sink-inputs 2>&1)"
}

play a alpha.wav music
host=$(pgrep -P "$pid" -f sonvel-mediahost | head -n 1)
[ -n "$host" ] || e2e_fail "no media host"
[ "$(readlink "/proc/$host/exe")" = "$host_path" ] \
  || e2e_fail "the media host that runs: $(readlink "/proc/$host/exe"), not $host_path"
play b bravo.avi video

e2e_activate "$wid" || e2e_fail "the main window did not become active"
xdotool key alt+F4
e2e_wait_exit "$pid" || e2e_fail "Alt+F4 did not end the program"
[ "$E2E_EXIT_CODE" = 0 ] || e2e_fail "exit code $E2E_EXIT_CODE"
echo ok
