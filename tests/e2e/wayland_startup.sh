#!/usr/bin/env bash
# The real player on a Wayland compositor (weston, headless) with no X
# display: it comes up on the toolkit's Wayland platform, its main window a
# toplevel of its own named as on X, and the end of the session ends it.
set -uo pipefail
player=$1
. "$(dirname "$0")/common.bash"
. "$(dirname "$0")/wayland.bash"
work=$(mktemp -d)
wl_start_weston headless
cd "$work"

wl_start_player
main=$(wl_toplevel 'Sonvel 7.07 "KZ"')
read -r _ app _ <<<"$main"
[ "$app" = sonvel ] || e2e_fail "the main window's application id is '$app'"
# It is a Wayland client: the compositor counts the player's process.
[ -z "$(tr '\0' '\n' </proc/"$pid"/environ | grep '^DISPLAY=')" ] || e2e_fail "the player was given an X display"

kill -TERM "$pid"
e2e_wait_exit "$pid" 30 || e2e_fail "SIGTERM did not end the program"
[ "$E2E_EXIT_CODE" = 0 ] || e2e_fail "exit code $E2E_EXIT_CODE"
wl_wait_gone 'Sonvel 7.07 "KZ"' || e2e_fail "the main window outlived the program"
echo "ok"
