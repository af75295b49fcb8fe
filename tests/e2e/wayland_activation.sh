#!/usr/bin/env bash
# The real player on a compositor with the activation protocol (sway,
# headless, which gives each new toplevel the keyboard and hands it to a
# window that asks with a token): an AVI chosen from the file list (by a
# screen reader's action: the headless compositor has no keyboard) plays in
# the media host's toplevel, which hands the keyboard straight back, so that
# the main window has it while the video plays. No X display for the player.
set -uo pipefail
player=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.bash"
command -v sway >/dev/null || e2e_skip "no sway here (packages/test.txt)"
work=$(mktemp -d)
# Sway refuses to run as root: it runs as nobody, in a folder of its own
# that the player reaches by the socket's path.
swaydir=$(mktemp -d)
trap 'e2e_stop_session; [ -n "${sway_pid:-}" ] && kill "$sway_pid" 2>/dev/null; rm -rf "$work" "$swaydir"' EXIT
chmod 755 "$swaydir"
mkdir "$swaydir/run"
chmod 700 "$swaydir/run"
printf 'focus_on_window_activation focus\n' >"$swaydir/config"
chown -R nobody "$swaydir/run"
e2e_start_session
env -i PATH="$PATH" XDG_RUNTIME_DIR="$swaydir/run" HOME="$swaydir" WLR_BACKENDS=headless WLR_RENDERER=pixman \
  WLR_LIBINPUT_NO_DEVICES=1 setpriv --reuid=nobody --regid=nogroup --clear-groups \
  sway -c "$swaydir/config" >"$work/sway.log" 2>&1 &
sway_pid=$!
e2e_until 30 sh -c 'ls "$0"/run/wayland-* "$0"/run/sway-ipc.* >/dev/null' "$swaydir" \
  || { cat "$work/sway.log" >&2; e2e_fail "sway did not start"; }
export SWAYSOCK=$(ls "$swaydir"/run/sway-ipc.*.sock)
wayland=$(ls "$swaydir"/run/wayland-? | head -n 1)
# The player runs as root, but its media host drops every capability, root's
# right to pass any folder among them: it reaches the socket as others do.
chmod 711 "$swaydir/run"
chmod 666 "$wayland"

# sway_focused: the name of the window that has the keyboard; sway_shown
# NAME: whether a window of that name is up.
sway_windows() {
  swaymsg -t get_tree | /usr/bin/python3 -c '
import json, sys
def walk(node):
    if node.get("type") in ("con", "floating_con") and node.get("name") is not None:
        print(("* " if node.get("focused") else "  ") + node["name"])
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))'
}
sway_focused() { sway_windows | sed -n 's/^\* //p'; }
sway_shown() { sway_windows | cut -c3- | grep -qxF "$1"; }
sway_focus_is() { [ "$(sway_focused)" = "$1" ]; }

cd "$work"
cp "$SONVEL_SOURCE_DIR/tests/fixtures/tone.wav" a.wav
cp "$SONVEL_SOURCE_DIR/tests/fixtures/clip.avi" b.avi
(unset DISPLAY QT_QPA_PLATFORM; export WAYLAND_DISPLAY=$wayland QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1; exec "$player") &
pid=$!
e2e_until 30 sway_focus_is 'Sonvel 7.07 "KZ"' || e2e_fail "the main window did not come up with the keyboard: $(sway_windows)"

PYTHONPATH=$here /usr/bin/python3 - <<'PY' || e2e_fail "b.avi could not be chosen through the file list's accessible action"
from atspi import application, find, find_all, press, wait_for
app = wait_for("the player on the accessibility bus", application)
frame = wait_for("the main window", lambda: find_all(app, "frame", 'Sonvel 7.07 "KZ"'))[0]
press(find(find(frame, "list", "Для вибору файла чолкніть на ньому два рази"), "list item", "b.avi"))
PY
e2e_until 30 sway_shown b.avi || e2e_fail "no window for b.avi: $(sway_windows)"
e2e_until 10 sway_focus_is 'Sonvel 7.07 "KZ"' || e2e_fail "the main window did not take the keyboard back: $(sway_windows)"
sway_shown b.avi || e2e_fail "b.avi's window went: $(sway_windows)"

kill -TERM "$pid"
e2e_wait_exit "$pid" 30 || e2e_fail "SIGTERM did not end the program"
[ "$E2E_EXIT_CODE" = 0 ] || e2e_fail "exit code $E2E_EXIT_CODE"
echo "ok"
