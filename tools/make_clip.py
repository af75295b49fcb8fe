#!/usr/bin/env python3
"""Writes resources/findfile.avi: the animation control's looping clip.

A magnifying glass circles over a page sticking out of a folder, 16 x 16
pixels, 12 frames at 10 frames a second, stored as a RIFF AVI with one video
stream of uncompressed 8-bit DIB frames (bottom-up rows, 16-colour palette)
and an idx1 index. 10 frames a second is the rate at which the main window's
indicators refresh, so the frames come in the same wake-ups of the player as
the indicators' ticks instead of waking it 15 more times a second. The
top-left pixel of the first frame is the background, which the control
replaces by its own colour when it draws transparently.

Usage: tools/make_clip.py [output path]
"""
import math
import os
import struct
import sys

SIZE = 16
FRAMES = 12
RATE = 10

PALETTE = [
    (192, 192, 192),  # 0 background
    (0, 0, 0),        # 1 outline
    (255, 204, 0),    # 2 folder
    (192, 128, 0),    # 3 folder shade
    (255, 255, 255),  # 4 page
    (128, 128, 128),  # 5 text on the page
    (0, 0, 128),      # 6 lens rim
    (160, 224, 255),  # 7 glass
    (96, 48, 0),      # 8 handle
    (0, 0, 192),      # 9 text seen through the glass
]
BG, OUTLINE, FOLDER, SHADE, PAGE, TEXT, RIM, GLASS, HANDLE, LENS_TEXT = range(10)


def scene():
    """The still picture under the glass, rows top to bottom."""
    img = [[BG] * SIZE for _ in range(SIZE)]

    def rect(x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                img[y][x] = c

    # back of the folder with its tab
    rect(1, 5, 5, 6, SHADE)
    rect(1, 6, 14, 14, SHADE)
    # the page, standing in the folder
    rect(3, 2, 11, 10, OUTLINE)
    rect(4, 3, 10, 10, PAGE)
    for y in (4, 6, 8):
        rect(5, y, 9, y, TEXT)
    # front of the folder
    rect(0, 9, 14, 14, OUTLINE)
    rect(1, 10, 13, 13, FOLDER)
    return img


def frame(index):
    img = [row[:] for row in scene()]
    angle = 2 * math.pi * index / FRAMES
    cx = 7 + 3 * math.cos(angle)
    cy = 6 + 2 * math.sin(angle)
    # handle first, so the rim covers its end
    for step in range(5):
        for dx, dy in ((0, 0), (1, 0)):
            x = int(round(cx + 2 + step * 0.7)) + dx
            y = int(round(cy + 2 + step * 0.7)) + dy
            if 0 <= x < SIZE and 0 <= y < SIZE:
                img[y][x] = HANDLE
    for y in range(SIZE):
        for x in range(SIZE):
            d = math.hypot(x - cx, y - cy)
            if d <= 2.0:
                img[y][x] = LENS_TEXT if img[y][x] == TEXT else GLASS
            elif d <= 3.0:
                img[y][x] = RIM
    assert img[0][0] == BG
    return img


def chunk(fourcc, data):
    pad = b"\0" if len(data) % 2 else b""
    return fourcc + struct.pack("<I", len(data)) + data + pad


def riff_list(kind, fourcc, body):
    return chunk(kind, fourcc + body)


def build():
    frame_bytes = SIZE * SIZE  # 16 pixels a row is already a multiple of 4
    avih = struct.pack("<14I",
                       1000000 // RATE,         # microseconds per frame
                       frame_bytes * RATE,      # max bytes per second
                       0,                       # padding granularity
                       0x10,                    # AVIF_HASINDEX
                       FRAMES,                  # total frames
                       0,                       # initial frames
                       1,                       # streams
                       frame_bytes,             # suggested buffer size
                       SIZE, SIZE,
                       0, 0, 0, 0)
    strh = b"vids" + b"DIB " + struct.pack("<IHHIIIIIIIi4h",
                                           0, 0, 0,        # flags, priority, language
                                           0,              # initial frames
                                           1, RATE,        # scale, rate
                                           0, FRAMES,      # start, length
                                           frame_bytes,    # suggested buffer size
                                           0xFFFFFFFF,     # quality: default
                                           0,              # sample size
                                           0, 0, SIZE, SIZE)
    bih = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 8, 0, frame_bytes, 0, 0,
                      len(PALETTE), len(PALETTE))
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    strl = riff_list(b"LIST", b"strl", chunk(b"strh", strh) + chunk(b"strf", bih + palette))
    hdrl = riff_list(b"LIST", b"hdrl", chunk(b"avih", avih) + strl)

    movi_body = b""
    index = b""
    for i in range(FRAMES):
        img = frame(i)
        data = bytes(c for row in reversed(img) for c in row)  # bottom-up
        offset = 4 + len(movi_body)  # from the 'movi' type code
        movi_body += chunk(b"00db", data)
        index += b"00db" + struct.pack("<III", 0x10, offset, len(data))
    movi = riff_list(b"LIST", b"movi", movi_body)
    return riff_list(b"RIFF", b"AVI ", hdrl + movi + chunk(b"idx1", index))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "findfile.avi")
    with open(out, "wb") as f:
        f.write(build())


if __name__ == "__main__":
    main()
