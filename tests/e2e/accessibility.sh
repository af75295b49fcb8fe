#!/usr/bin/env bash
# A screen reader's view of the real player over AT-SPI: its own session bus
# and accessibility bus, the tree read with pyatspi, a file played and paused
# through accessible actions alone, another chosen by a reader's selection
# (accessibility_tree.py).
set -uo pipefail
player=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.bash"
# The script's desktop session (e2e_begin) has the accessibility bus; the
# toolkit's bridge is on as where a screen reader runs.
e2e_begin
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
cd "$work"
# A tone long enough to be paused while it plays: 20 s at 8 kHz.
/usr/bin/python3 - <<'PY'
import math, struct, wave
with wave.open("long.wav", "wb") as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(8000)
    w.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(i * 2 * math.pi * 440 / 8000)))
                           for i in range(8000 * 20)))
PY
cp long.wav other.wav

e2e_start_player
/usr/bin/python3 "$here/accessibility_tree.py" || e2e_fail "the accessible tree or its actions"
kill -TERM "$pid"
e2e_wait_exit "$pid" || e2e_fail "SIGTERM did not end the program"
[ "$E2E_EXIT_CODE" = 0 ] || e2e_fail "exit code $E2E_EXIT_CODE"
