#!/usr/bin/env bash
# The main window's first picture on screen: from the moment the server maps it
# to the moment it has settled, every picture the probe reads of it is whole
# (each pixel as in one of the settled pictures; the animation changes some by
# itself), the first one read with the server held right after the map. No
# window manager here: the probe takes that part itself, so that it is the one
# that maps the window.
set -uo pipefail
player=$1
. "$(dirname "$0")/common.bash"
probe=${SONVEL_XPROBE:?the X probe (SONVEL_XPROBE)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Files in the start folder, so that the file list has rows to show.
cp "$SONVEL_SOURCE_DIR/tests/fixtures/tone.wav" "$SONVEL_SOURCE_DIR/tests/fixtures/tune.mid" "$work"/
cd "$work"

report=$("$probe" firstframe --name 'Sonvel 7.07 "KZ"' "$player") || e2e_fail "the probe failed"
echo "$report"
python3 - "$report" <<'PY' || e2e_fail "the window was not whole from its map on: $report"
import json, sys
r = json.loads(sys.argv[1])
sys.exit(0 if r["complete_at_map"] and r["worst"] == 0 and r["pictures"] >= 1 else 1)
PY
echo "PASS"
