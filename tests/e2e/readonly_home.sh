#!/usr/bin/env bash
# The real player with a read-only home folder and a read-only media folder,
# started in the media folder: files are selected by type-ahead in the file
# list and play (audio, MIDI, video in the sink's own window), a file that
# cannot play shows its error, a subfolder opens from the directory list, and
# the program ends with exit code 0. The script has a desktop session of its
# own (common.bash), which this run hides from the player as on a machine
# without one: no session bus, no sound server, no sound card (the host plays
# to its clock-driven fake output). Neither the player nor its media host
# creates or changes a file:
#  - find -newer finds nothing new or changed in the home, media (= start)
#    and runtime folders, but for the session's daemons' own files in the
#    runtime folder (its buses' and sound server's sockets);
#  - strace of both processes finds no call anywhere that created, changed,
#    renamed or removed a file, nor a network socket or connection. This is
#    what covers /tmp, which the other tests running at the same time share,
#    so find there could not tell their files from ours.
# Root ignores file modes, so the two folders are read-only mounts in a mount
# namespace of the player's own.
#
# A second, shorter run with a writable home, in the desktop session (the host
# plays to the session's sound server, the toolkit talks to the session and
# accessibility buses), shows the one thing the media layer keeps there:
# GStreamer's plugin registry under ~/.cache/gstreamer-1.0, the library's own
# cache (without it the host rescans the plugins at start). The session's
# daemons' own files in the runtime folder (its buses' and sound server's
# sockets) are not the player's: find leaves them out, strace does not.
set -uo pipefail
player=$1
. "$(dirname "$0")/common.bash"
src=${SONVEL_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
command -v strace >/dev/null || e2e_fail "strace is not installed (packages/test.txt)"
command -v unshare >/dev/null || e2e_fail "unshare is not installed"

# The session's daemons share the player's empty home, as on a desktop: the
# sound server's cookie is there before the player starts.
e2e_begin own-home

home=$HOME media=$work/media run=$XDG_RUNTIME_DIR
mkdir -p "$media/sub"
# Each name has a first letter of its own, so that one key selects it
# whatever the time between keys.
copy() { cp "$src/tests/fixtures/$1" "$media/$2" || e2e_fail "fixture $1"; }
copy tone.wav alpha.wav
copy tune.mid bravo.mid
copy tone.mp3 charlie.mp3
copy tone.wma delta.wma
copy clip.mpg echo.mpg
copy clip.avi foxtrot.avi
copy tone.wav sub/inner.wav
copy notmedia.mp3 sub/golf.mp3

main_name='Sonvel 7.07 "KZ"'
box_name='Sonvel 7.07 KZ'      # the error report's caption
calls=open,openat,openat2,creat,mkdir,mkdirat,rename,renameat,renameat2,unlink,unlinkat,rmdir,link,linkat,symlink,symlinkat,truncate,ftruncate,mknod,mknodat,chmod,fchmod,fchmodat,chown,fchown,fchownat,lchown,utimensat,utimes,futimesat,setxattr,lsetxattr,fsetxattr,removexattr,socket,connect

# start_player TRACE_PREFIX READONLY(1|0) bare|desktop: the player in its own
# mount namespace, under strace, with HOME and the media folder read-only when
# asked, the desktop session hidden from it when bare.
start_player() {
  local hide=""
  [ "$3" = bare ] && hide=$(e2e_bare_env)
  unshare -m -- sh -c '
    if [ "$6" = 1 ]; then
      for d in "$1" "$2"; do
        mount --bind "$d" "$d" && mount -o remount,bind,ro "$d" || exit 97
      done
    fi
    cd "$2" || exit 98
    exec env HOME="$1" XDG_RUNTIME_DIR="$3" $8 \
      strace -f -qq --seccomp-bpf -e trace="$7" -ff -o "$4" "$5"
  ' sh "$home" "$media" "$run" "$1" "$player" "$2" "$calls" "$hide" &
  pid=$!
}

# opened NAME: true once one of the processes has opened NAME in the media
# folder for reading.
opened() {
  grep -l -E "open(at)?\(.*\"$media/$1\", O_RDONLY.*\) = [0-9]+" "$trace".* >/dev/null 2>&1
}

wait_opened() {   # up to 60 s
  local end=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$end" ]; do opened "$1" && return 0; sleep 0.1; done
  opened "$1"
}

box_shown() { [ -n "$(xdotool search --onlyvisible --name "^${box_name}\$" 2>/dev/null | head -n 1)" ]; }

# Pictures of parts of the main window, as checksums: the gauge with the
# percentage played (27,270, 294 x 17), the folder's label (16,11, 529 x 16)
# and the file list (225,35, 328 x 214). find_main leaves the client area's
# place on the screen in main_x and main_y.
find_main() { read -r main_x main_y < <(e2e_client_origin "$wid"); }
gauge() { e2e_shot $((main_x + 27)) $((main_y + 270)) 294 17; }
dir_label() { e2e_shot $((main_x + 16)) $((main_y + 11)) 529 16; }
file_list() { e2e_shot $((main_x + 225)) $((main_y + 35)) 328 214; }

# gauge_at_rest WHAT: up to 60 s for the gauge to hold one picture for a
# second, which it does once the file before has played to its end (or before
# any has played); leaves the picture in resting. An error box while waiting
# fails, naming WHAT.
gauge_at_rest() {
  local end=$((SECONDS + 60)) a b
  b=$(gauge)
  while [ "$SECONDS" -lt "$end" ]; do
    box_shown && e2e_fail "an error box appeared for $1"
    a=$b
    sleep 1
    b=$(gauge)
    if [ "$a" = "$b" ]; then resting=$b; return 0; fi
  done
  e2e_fail "the gauge did not come to rest ($1)"
}

# play KEY NAME: with the gauge at rest (gauge_at_rest has run since anything
# last played), types KEY into the file list, then waits (up to 60 s) until
# NAME in the media folder has been opened and the gauge has shown two
# pictures other than the resting one: it went back for the new file and then
# moved on with its playing. An error box fails, at any time up to the end of
# the playing.
play() {
  local key=$1 name=$2 end s was_opened=
  local -A seen=()
  select_by_typing "$key"
  end=$((SECONDS + 60))
  while :; do
    box_shown && e2e_fail "an error box appeared for $name"
    s=$(gauge)
    [ "$s" = "$resting" ] || seen[$s]=1
    [ -n "$was_opened" ] || { opened "$name" && was_opened=1; }
    [ -n "$was_opened" ] && [ "${#seen[@]}" -ge 2 ] && break
    [ "$SECONDS" -lt "$end" ] || break
  done
  [ -n "$was_opened" ] || e2e_fail "$name was not opened after typing '$key'"
  [ "${#seen[@]}" -ge 2 ] || e2e_fail "$name did not play: the gauge showed ${#seen[@]} new pictures"
  gauge_at_rest "$name"
}

# select_by_typing TEXT: type-ahead in the focused file list.
select_by_typing() {
  e2e_activate "$wid" || e2e_fail "the main window did not become active"
  sleep 0.7   # a pause of half a second starts a new prefix
  xdotool type --delay 40 "$1"
}

# writes TRACE_PREFIX: every successful call that created, changed or removed
# a file, outside the devices. Calls on a descriptor (ftruncate of a memfd,
# say) are left out: a file descriptor open for writing shows in its open.
writes() {
  cat "$1".* 2>/dev/null | grep -v ' = -1 ' | grep -E \
    -e '^(open|openat|openat2)\(.*(O_WRONLY|O_RDWR|O_CREAT|O_TRUNC)' \
    -e '^(creat|mkdir|mkdirat|rename|renameat|renameat2|unlink|unlinkat|rmdir|link|linkat|symlink|symlinkat|truncate|mknod|mknodat|chmod|fchmodat|chown|fchownat|lchown|utimensat|utimes|futimesat|setxattr|lsetxattr|fsetxattr|removexattr)\(' \
    | grep -v -E '"/dev/(null|snd/[^"]*)"' || true
}

# network TRACE_PREFIX: every socket of a network family and every connection
# to a network address that went through. (The toolkit's netlink socket for
# device hot-plug notices from the kernel is no network.)
network() {
  cat "$1".* 2>/dev/null | grep -v ' = -1 E[A-Z]* ' | grep -E \
    -e '^socket\(AF_(INET|INET6|PACKET)' -e '^connect\(.*sa_family=AF_INET' || true
}

# ---- read-only home and media folder ----
marker=$work/marker
touch "$marker"
sleep 0.05
trace=$work/ro-trace
start_player "$trace" 1 bare
wid=$(e2e_wait_window "$main_name" 30) || e2e_fail "no main window"
e2e_activate "$wid" || e2e_fail "the main window did not become active"
find_main
sleep 1
gauge_at_rest "nothing played yet"

inputs=0
for name in alpha.wav bravo.mid charlie.mp3 delta.wma echo.mpg foxtrot.avi; do
  play "${name:0:1}" "$name"
  inputs=$((inputs + 1))
done

# The picture of the video (96x72) shows in the media layer's own window.
video=""
for _ in $(seq 300); do
  video=$(xwininfo -root -tree 2>/dev/null | grep -E ' 96x72\+' | head -n 1)
  [ -n "$video" ] && break
  sleep 0.1
done
[ -n "$video" ] || e2e_fail "no video window for foxtrot.avi"

# Browsing: the directory list opens the subfolder, whose file then plays.
# The folder has changed once the label above the lists shows another folder
# and the file list another picture (up to 60 s).
e2e_activate "$wid" || e2e_fail "the main window did not become active"
label_before=$(dir_label) list_before=$(file_list)
e2e_click "$wid" 90 95   # into the directory list
xdotool key End          # its last entry is the subfolder
xdotool key Return
changed=
for _ in $(seq 300); do
  [ "$(dir_label)" != "$label_before" ] && [ "$(file_list)" != "$list_before" ] && { changed=1; break; }
  sleep 0.2
done
[ -n "$changed" ] || e2e_fail "Return in the directory list did not open the subfolder"
xdotool key shift+Tab    # back to the file list
play i sub/inner.wav
inputs=$((inputs + 1))

# A file the media layer cannot play: its error, then the program goes on.
select_by_typing g
wait_opened sub/golf.mp3 || e2e_fail "sub/golf.mp3 was not opened"
for _ in $(seq 300); do box_shown && break; sleep 0.1; done
box_shown || e2e_fail "no error box for golf.mp3, a text file"
box=$(xdotool search --onlyvisible --name "^${box_name}\$" | head -n 1)
e2e_activate "$box" || e2e_fail "the error box did not become active"
xdotool key Return
for _ in $(seq 300); do box_shown || break; sleep 0.1; done
box_shown && e2e_fail "the error box did not close"
inputs=$((inputs + 1))

e2e_activate "$wid" || e2e_fail "the main window did not become active"
xdotool key alt+F4
e2e_wait_exit "$pid" 30 || e2e_fail "Alt+F4 did not end the program"
[ "$E2E_EXIT_CODE" = 0 ] || e2e_fail "exit code $E2E_EXIT_CODE"

# new_files: what is new or changed since the marker in the three folders,
# without the session's daemons' files, followed by find's further tests.
new_files() {
  local not_session=() p
  for p in "${E2E_SESSION_PATHS[@]}"; do not_session+=(! -path "$p" ! -path "$p/*"); done
  find "$home" "$media" "$run" -newer "$marker" "${not_session[@]}" "$@" 2>/dev/null
}

grep -q -E "^connect\(.*\"$run/pulse/native\"" "$trace".* \
  && e2e_fail "the hidden sound server was reached"
changed=$(new_files)
[ -z "$changed" ] || e2e_fail "created or changed: $changed"
w=$(writes "$trace")
[ -z "$w" ] || e2e_fail "file writes: $w"
n=$(network "$trace")
[ -z "$n" ] || e2e_fail "network use: $n"
echo "robustness figures: group=e2e.readonly inputs=$inputs files_written=0 connections=0"

# ---- writable home, desktop session: only GStreamer's registry cache ----
touch "$marker"
sleep 0.05
trace=$work/rw-trace
start_player "$trace" 0 desktop
wid=$(e2e_wait_window "$main_name" 30) || e2e_fail "no main window (writable home)"
e2e_activate "$wid" || e2e_fail "the main window did not become active (writable home)"
find_main
sleep 1
gauge_at_rest "nothing played yet (writable home)"
play a alpha.wav
e2e_activate "$wid" || e2e_fail "the main window did not become active"
xdotool key alt+F4
e2e_wait_exit "$pid" 30 || e2e_fail "Alt+F4 did not end the program (writable home)"
[ "$E2E_EXIT_CODE" = 0 ] || e2e_fail "exit code $E2E_EXIT_CODE (writable home)"
grep -q -E "^connect\(.*\"$run/pulse/native\".* = 0" "$trace".* \
  || e2e_fail "the media host did not connect to the session's sound server"
others=$(new_files ! -path "$home" ! -path "$home/.cache" ! -path "$home/.cache/gstreamer-1.0" \
  ! -path "$home/.cache/gstreamer-1.0/*")
[ -z "$others" ] || e2e_fail "with a writable home, also created or changed: $others"
w=$(writes "$trace" | grep -v -E "\"$home/.cache/gstreamer-1.0(/[^\"]*)?\"")
[ -z "$w" ] || e2e_fail "file writes with a writable home: $w"
echo "ok"
