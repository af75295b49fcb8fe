#!/bin/bash
# Regenerates the small media files the media tests play (tests/fixtures/).
# Uses GStreamer's own encoders, so the files match what the player's host can
# decode on the same system. Each clip is about 1.5 s long.
set -euo pipefail
out="${1:-$(cd "$(dirname "$0")/.." && pwd)/tests/fixtures}"
mkdir -p "$out"
cd "$out"
gl() { gst-launch-1.0 -q "$@" >/dev/null; }

# 1.5 s at 22.05 kHz mono.
tone="audiotestsrc num-buffers=33 samplesperbuffer=1000 freq=440 volume=0.3 ! audio/x-raw,rate=22050,channels=1"

gl $tone ! audioconvert ! audio/x-raw,format=S16LE ! wavenc ! filesink location=tone.wav
gl $tone ! audioconvert ! lamemp3enc target=bitrate bitrate=32 cbr=true ! xingmux ! id3v2mux ! filesink location=tone.mp3
# A rising sweep makes the VBR encoder vary its frame sizes.
gl audiotestsrc num-buffers=44 samplesperbuffer=1000 wave=white-noise volume=0.2 ! audio/x-raw,rate=22050,channels=1 \
   ! audioconvert ! lamemp3enc target=quality quality=2 ! filesink location=tone-vbr.mp3
gl $tone ! audioconvert ! audioresample ! avenc_wmav2 bitrate=32000 ! asfmux ! filesink location=tone.wma

video="videotestsrc num-buffers=15 pattern=ball ! video/x-raw,width=96,height=72,framerate=10/1"
gl avimux name=m ! filesink location=clip.avi \
   $video ! jpegenc quality=50 ! m. \
   $tone ! audioconvert ! audio/x-raw,format=S16LE ! m.
gl avmux_mpeg name=m ! filesink location=clip.mpg \
   videotestsrc num-buffers=38 pattern=ball ! video/x-raw,width=96,height=64,framerate=25/1 \
   ! videoconvert ! mpeg2enc format=0 bitrate=200 ! mpegvideoparse ! m. \
   $tone ! audioconvert ! audioresample ! audio/x-raw,rate=44100 ! lamemp3enc bitrate=32 ! mpegaudioparse ! m.

# A Standard MIDI File, format 0, 480 ticks a quarter at 120 bpm: four notes of
# a quarter each (2 s in all).
python3 - <<'PY'
import struct
def vlq(n):
    b = [n & 0x7F]
    n >>= 7
    while n:
        b.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(b)
ev = b''
ev += vlq(0) + b'\xff\x51\x03' + (500000).to_bytes(3, 'big')
ev += vlq(0) + b'\xc0\x00'
for note in (60, 64, 67, 72):
    ev += vlq(0) + bytes([0x90, note, 100])
    ev += vlq(480) + bytes([0x80, note, 0])
ev += vlq(0) + b'\xff\x2f\x00'
hdr = b'MThd' + struct.pack('>IHHH', 6, 0, 1, 480)
trk = b'MTrk' + struct.pack('>I', len(ev)) + ev
open('tune.mid', 'wb').write(hdr + trk)
PY

# Files that must fail to open.
printf 'This is a text file that only pretends to be music.\n' > notmedia.mp3
head -c 300 clip.avi > truncated.avi
head -c 2000 tone.wma > truncated.wma
# A video stream whose codec no plugin knows.
gl videotestsrc num-buffers=5 ! video/x-raw,width=32,height=32,framerate=10/1 ! jpegenc ! avimux ! filesink location=nocodec.avi
python3 -c "import sys; p='nocodec.avi'; d=open(p,'rb').read(); open(p,'wb').write(d.replace(b'MJPG', b'QZX1'))"
printf 'file:///etc/hostname\nhttp://127.0.0.1:9/x.mp3\n' > playlist.m3u
ls -l "$out"
