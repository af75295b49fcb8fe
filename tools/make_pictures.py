#!/usr/bin/env python3
"""Draws the player's own pictures and writes them under resources/.

  resources/background.jpg         main window background, baseline, 587 x 344
  resources/about.jpg              about window picture, progressive, 90 x 110
  resources/icons/mainicon-N.png   the application icon at 16 ... 256 pixels
  resources/menu/*.bmp             context-menu pictures, 24-bit bottom-up BMP

Everything is computed here (Python standard library only); the JPEGs are
compressed by cjpeg (libjpeg-turbo-progs). The output is deterministic, so
re-running the script on the same libjpeg gives the same files.

Usage: tools/make_pictures.py [resources-dir]
"""
import math
import os
import struct
import subprocess
import sys
import tempfile
import zlib

# --------------------------------------------------------------------------
# A small float RGBA canvas with anti-aliased shapes given as signed distance
# functions (negative inside, in pixels): coverage = clamp(0.5 - d).


class Canvas:
    def __init__(self, w, h, color=(0, 0, 0), alpha=1.0):
        self.w, self.h = w, h
        n = w * h
        self.r = [float(color[0])] * n
        self.g = [float(color[1])] * n
        self.b = [float(color[2])] * n
        self.a = [float(alpha)] * n

    def fill(self, fn):
        """fn(x, y) -> (r, g, b) for every pixel centre."""
        w = self.w
        for y in range(self.h):
            for x in range(w):
                c = fn(x + 0.5, y + 0.5)
                i = y * w + x
                self.r[i], self.g[i], self.b[i] = c[0], c[1], c[2]

    def blend(self, i, c, k):
        """Source-over of colour c with coverage k (0..1) at index i."""
        if k <= 0.0:
            return
        if k > 1.0:
            k = 1.0
        a0 = self.a[i]
        a1 = k + a0 * (1.0 - k)
        if a1 <= 0.0:
            return
        f0 = a0 * (1.0 - k) / a1
        f1 = k / a1
        self.r[i] = self.r[i] * f0 + c[0] * f1
        self.g[i] = self.g[i] * f0 + c[1] * f1
        self.b[i] = self.b[i] * f0 + c[2] * f1
        self.a[i] = a1

    def shape(self, sdf, bbox, color, alpha=1.0, hard=False, soft=1.0):
        """Draws the shape sdf(x, y) inside bbox (x0, y0, x1, y1).

        color is an (r, g, b) tuple or a function of (x, y), and so is
        alpha (0..1). soft widens the
        edge (for glows); hard gives aliased edges for key-coloured bitmaps.
        """
        x0, y0, x1, y1 = bbox
        x0 = max(0, int(math.floor(x0)))
        y0 = max(0, int(math.floor(y0)))
        x1 = min(self.w, int(math.ceil(x1)))
        y1 = min(self.h, int(math.ceil(y1)))
        fixed = None if callable(color) else color
        for y in range(y0, y1):
            py = y + 0.5
            for x in range(x0, x1):
                px = x + 0.5
                d = sdf(px, py)
                if hard:
                    k = 1.0 if d <= 0.0 else 0.0
                else:
                    k = 0.5 - d / soft
                    if k <= 0.0:
                        continue
                    if k > 1.0:
                        k = 1.0
                if k <= 0.0:
                    continue
                c = fixed if fixed is not None else color(px, py)
                self.blend(y * self.w + x, c, k * (alpha(px, py) if callable(alpha) else alpha))

    def rgb_bytes(self, top_down=True, pad=False):
        rows = []
        for y in (range(self.h) if top_down else range(self.h - 1, -1, -1)):
            row = bytearray()
            for x in range(self.w):
                i = y * self.w + x
                row += bytes((clamp8(self.r[i]), clamp8(self.g[i]), clamp8(self.b[i])))
            rows.append(row)
        return rows

    def rgba_rows(self):
        rows = []
        for y in range(self.h):
            row = bytearray()
            for x in range(self.w):
                i = y * self.w + x
                row += bytes((clamp8(self.r[i]), clamp8(self.g[i]), clamp8(self.b[i]),
                              clamp8(self.a[i] * 255.0)))
            rows.append(row)
        return rows


def clamp8(v):
    v = int(round(v))
    return 0 if v < 0 else 255 if v > 255 else v


def mix(c0, c1, t):
    t = 0.0 if t < 0.0 else 1.0 if t > 1.0 else t
    return (c0[0] + (c1[0] - c0[0]) * t,
            c0[1] + (c1[1] - c0[1]) * t,
            c0[2] + (c1[2] - c0[2]) * t)


def ramp(stops, t):
    """Piecewise linear colour ramp over [(t, colour), ...]."""
    if t <= stops[0][0]:
        return stops[0][1]
    for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
        if t <= t1:
            return mix(c0, c1, (t - t0) / (t1 - t0))
    return stops[-1][1]


class Lcg:
    """Deterministic noise, independent of Python's random module version."""

    def __init__(self, seed):
        self.s = seed & 0xffffffff

    def next(self):
        self.s = (self.s * 1664525 + 1013904223) & 0xffffffff
        return self.s / 4294967296.0


# --- signed distance functions -------------------------------------------

def sd_circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def sd_ring(cx, cy, r, half_width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - half_width


def sd_box(x0, y0, x1, y1, radius=0.0):
    cx, cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
    hx, hy = (x1 - x0) / 2.0 - radius, (y1 - y0) / 2.0 - radius

    def f(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        out = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return out + min(max(qx, qy), 0.0) - radius
    return f


def sd_ellipse(cx, cy, rx, ry, angle=0.0):
    ca, sa = math.cos(angle), math.sin(angle)
    m = min(rx, ry)

    def f(x, y):
        dx, dy = x - cx, y - cy
        u = dx * ca + dy * sa
        v = -dx * sa + dy * ca
        return (math.hypot(u / rx, v / ry) - 1.0) * m
    return f


def sd_segment(ax, ay, bx, by, half_width):
    dx, dy = bx - ax, by - ay
    ll = dx * dx + dy * dy

    def f(x, y):
        t = ((x - ax) * dx + (y - ay) * dy) / ll if ll else 0.0
        t = 0.0 if t < 0.0 else 1.0 if t > 1.0 else t
        return math.hypot(x - ax - t * dx, y - ay - t * dy) - half_width
    return f


def sd_polygon(points):
    """Convex or concave polygon (even-odd inside test)."""
    n = len(points)

    def f(x, y):
        d = float('inf')
        inside = False
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            ex, ey = bx - ax, by - ay
            ll = ex * ex + ey * ey
            t = ((x - ax) * ex + (y - ay) * ey) / ll if ll else 0.0
            t = 0.0 if t < 0.0 else 1.0 if t > 1.0 else t
            d = min(d, math.hypot(x - ax - t * ex, y - ay - t * ey))
            if (ay > y) != (by > y) and x < ax + (y - ay) * ex / (by - ay):
                inside = not inside
        return -d if inside else d
    return f


def sd_union(*fs):
    return lambda x, y: min(f(x, y) for f in fs)


def sd_subtract(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


def sd_intersect(a, b):
    return lambda x, y: max(a(x, y), b(x, y))


def sd_arc(cx, cy, r, half_width, a0, a1):
    """A ring sector between angles a0..a1 (radians, y down), round caps."""
    p0 = (cx + r * math.cos(a0), cy + r * math.sin(a0))
    p1 = (cx + r * math.cos(a1), cy + r * math.sin(a1))

    def f(x, y):
        ang = math.atan2(y - cy, x - cx)
        if a0 <= ang <= a1:
            return abs(math.hypot(x - cx, y - cy) - r) - half_width
        return min(math.hypot(x - p0[0], y - p0[1]), math.hypot(x - p1[0], y - p1[1])) - half_width
    return f


def eighth_pair(x0, y0, s, stem_w=None, beam_h=None):
    """Two beamed eighth notes in a box of size s at (x0, y0)."""
    hw = stem_w if stem_w is not None else max(0.6, 0.045 * s)
    bh = beam_h if beam_h is not None else 0.16 * s
    heads = [(x0 + 0.27 * s, y0 + 0.80 * s), (x0 + 0.73 * s, y0 + 0.70 * s)]
    rx, ry, ang = 0.15 * s, 0.105 * s, -0.35
    parts = []
    stems = []
    for hx, hy in heads:
        parts.append(sd_ellipse(hx, hy, rx, ry, ang))
        sx = hx + rx * 0.86 - hw
        stems.append(sx)
    top_l, top_r = y0 + 0.14 * s, y0 + 0.04 * s
    parts.append(sd_box(stems[0] - hw, top_l, stems[0] + hw, heads[0][1] - 0.02 * s))
    parts.append(sd_box(stems[1] - hw, top_r, stems[1] + hw, heads[1][1] - 0.02 * s))
    parts.append(sd_polygon([(stems[0] - hw, top_l), (stems[1] + hw, top_r),
                             (stems[1] + hw, top_r + bh), (stems[0] - hw, top_l + bh)]))
    return sd_union(*parts)


def single_eighth(x0, y0, s, stem_w):
    """One eighth note with a flag, for the smallest icon."""
    hx, hy = x0 + 0.36 * s, y0 + 0.76 * s
    rx, ry = 0.22 * s, 0.16 * s
    head = sd_ellipse(hx, hy, rx, ry, -0.35)
    sx = hx + rx * 0.82 - stem_w
    stem = sd_box(sx - stem_w, y0 + 0.06 * s, sx + stem_w, hy)
    flag = sd_polygon([(sx, y0 + 0.06 * s), (sx + 0.34 * s, y0 + 0.34 * s),
                       (sx + 0.30 * s, y0 + 0.50 * s), (sx, y0 + 0.28 * s)])
    return sd_union(head, stem, flag)


# --------------------------------------------------------------------------
# Writers


def write_ppm(path, canvas):
    with open(path, 'wb') as f:
        f.write(b'P6\n%d %d\n255\n' % (canvas.w, canvas.h))
        for row in canvas.rgb_bytes():
            f.write(row)


def cjpeg(canvas, out, quality, progressive=False):
    with tempfile.TemporaryDirectory() as tmp:
        ppm = os.path.join(tmp, 'in.ppm')
        write_ppm(ppm, canvas)
        args = ['cjpeg', '-quality', str(quality), '-sample', '2x2', '-optimize']
        args += ['-progressive'] if progressive else ['-baseline']
        args += ['-outfile', out, ppm]
        subprocess.run(args, check=True)
    return os.path.getsize(out)


def jpeg_of_size(canvas, out, target, lo, hi):
    """A file of exactly target bytes: the highest quality that leaves room for
    a comment segment (4 bytes and up) after the JFIF header, and that
    segment padding the file to the size."""
    best = None
    for q in range(lo, hi + 1):
        size = cjpeg(canvas, out, q)
        if size + 4 <= target:
            best = q
    assert best is not None, 'no quality gives a file below %d bytes' % target
    cjpeg(canvas, out, best)
    with open(out, 'rb') as f:
        data = f.read()
    # After the JFIF header, which must follow the start-of-image marker.
    assert data[:4] == b'\xff\xd8\xff\xe0'
    at = 4 + struct.unpack('>H', data[4:6])[0]
    pad = target - len(data) - 4
    comment = b'\xff\xfe' + struct.pack('>H', pad + 2) + b' ' * pad
    write(out, data[:at] + comment + data[at:])
    return best, os.path.getsize(out)


def png_bytes(canvas):
    def chunk(tag, data):
        body = tag + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)
    raw = b''.join(b'\x00' + bytes(row) for row in canvas.rgba_rows())
    ihdr = struct.pack('>IIBBBBB', canvas.w, canvas.h, 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def bmp_bytes(canvas):
    """Windows BMP: BITMAPINFOHEADER, 24 bits, BI_RGB, bottom-up rows."""
    stride = (canvas.w * 3 + 3) & ~3
    pixels = b''
    for row in canvas.rgb_bytes(top_down=False):
        bgr = bytearray()
        for x in range(canvas.w):
            r, g, b = row[3 * x], row[3 * x + 1], row[3 * x + 2]
            bgr += bytes((b, g, r))
        pixels += bytes(bgr) + b'\x00' * (stride - len(bgr))
    info = struct.pack('<IiiHHIIiiII', 40, canvas.w, canvas.h, 1, 24, 0, len(pixels),
                       3780, 3780, 0, 0)
    head = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return head + info + pixels


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)


# --------------------------------------------------------------------------
# The background: 587 x 344, stretched by the window to 561 x 345. Most of it
# lies under the lists; what shows is the band above the lists (the purple
# path label sits there), the bands between the lists and the bottom row of
# controls, and the corner right of the file-name box.

BG_W, BG_H = 587, 344
OLIVE = (128, 128, 0)


def background():
    c = Canvas(BG_W, BG_H)
    stops = [(0.0, (226, 212, 128)), (0.10, (204, 190, 92)), (0.22, (160, 154, 40)),
             (0.55, (128, 128, 0)), (0.72, (98, 100, 8)), (1.0, (46, 50, 6))]
    noise = Lcg(20240707)
    glow_x, glow_y = 470.0, 30.0

    def base(x, y):
        col = ramp(stops, y / BG_H)
        # warm light from the upper right, and a faint diagonal sheen
        g = max(0.0, 1.0 - math.hypot(x - glow_x, (y - glow_y) * 1.6) / 330.0)
        sheen = 0.5 + 0.5 * math.sin((x + y * 0.6) / 23.0)
        # faint sound ripples spreading from the speaker in the corner
        rip = math.hypot(x - 514.0, y - 313.0)
        ripple = 7.0 * math.sin(rip / 4.2) * max(0.0, 1.0 - rip / 560.0)
        lift = 34.0 * g * g + 4.0 * sheen + ripple
        n = (noise.next() - 0.5) * 9.0
        return (col[0] + lift + n, col[1] + lift * 0.9 + n, col[2] + lift * 0.3 + n * 0.6)
    c.fill(base)

    # A music staff across the top band, fading in towards the right where
    # the path label seldom reaches.
    staff = (112, 96, 24)
    for k in range(5):
        yy = 8.0 + 5.0 * k
        c.shape(sd_box(0, yy - 0.45, BG_W, yy + 0.45), (0, yy - 2, BG_W, yy + 2), staff,
                alpha=lambda x, y: 0.15 + 0.85 * min(1.0, x / 420.0))
    note = (72, 54, 22)
    heads = [(452, 28), (478, 23), (504, 18), (530, 25.5), (556, 20.5)]
    for i, (hx, hy) in enumerate(heads):
        c.shape(sd_ellipse(hx, hy, 3.6, 2.6, -0.35), (hx - 6, hy - 5, hx + 6, hy + 5), note)
        c.shape(sd_box(hx + 2.4, hy - 14, hx + 3.5, hy - 0.5), (hx, hy - 16, hx + 6, hy), note)
    c.shape(sd_polygon([(454.9, 14.0), (507.5, 4.0), (507.5, 7.2), (454.9, 17.2)]),
            (450, 2, 510, 19), note)
    c.shape(sd_polygon([(532.9, 11.5), (559.5, 6.5), (559.5, 9.7), (532.9, 14.7)]),
            (530, 4, 562, 16), note)

    # The waveform in the band below the lists; the played part is brighter.
    wc = 258.0
    played = 0.42 * BG_W

    def amp(x):
        env = 0.45 + 0.55 * abs(math.sin(x / 53.0)) * (0.6 + 0.4 * math.sin(x / 17.0 + 1.0))
        wob = abs(math.sin(x / 3.1) * 0.6 + math.sin(x / 1.7 + 0.5) * 0.4)
        return 1.5 + 8.5 * env * (0.35 + 0.65 * wob)
    amps = [amp(x + 0.5) for x in range(BG_W)]
    for y in range(int(wc - 12), int(wc + 12)):
        for x in range(BG_W):
            a = amps[x]
            d = abs(y + 0.5 - wc) - a
            k = 0.5 - d
            if x < played:
                col = mix((250, 236, 120), (255, 250, 200), 1.0 - abs(y + 0.5 - wc) / 10.0)
            else:
                col = mix((178, 172, 70), (214, 206, 120), 1.0 - abs(y + 0.5 - wc) / 10.0)
            if k > 0:
                c.blend(y * BG_W + x, col, min(1.0, k))
            elif d < 3.0:
                c.blend(y * BG_W + x, col, 0.18 * (1.0 - d / 3.0))
    c.shape(sd_box(played - 0.8, wc - 11, played + 0.8, wc + 11), (played - 3, wc - 12, played + 3, wc + 12),
            (255, 255, 230))

    # Spectrum bars (LED segments) in the band above the bottom row.
    base_y = 307.0
    bar_noise = Lcg(77)
    x = 4.0
    k = 0
    while x < 466.0:
        h = 6.0 + 13.0 * abs(math.sin(k * 0.37) * 0.7 + math.sin(k * 0.11 + 0.8) * 0.3) * (0.7 + 0.3 * bar_noise.next())
        segs = int(h / 3.0)
        for s in range(segs):
            y1 = base_y - s * 3.0
            t = s / 5.0
            col = ramp([(0.0, (196, 188, 52)), (0.6, (240, 226, 96)), (1.0, (255, 176, 70))], t)
            c.shape(sd_box(x, y1 - 2.0, x + 5.0, y1), (x - 1, y1 - 3, x + 6, y1 + 1), col, alpha=0.9)
        x += 7.0
        k += 1

    # A speaker with sound waves in the corner right of the file-name box.
    sp = (34, 36, 6)
    rim = (236, 226, 150)
    body = sd_union(sd_box(488, 305, 500, 321, 1.5),
                    sd_polygon([(498, 305.5), (514, 295), (514, 331), (498, 320.5)]))
    c.shape(lambda x, y: body(x, y) - 1.4, (484, 291, 518, 335), rim)
    c.shape(body, (484, 291, 518, 335), sp)
    for i, r in enumerate((10.0, 18.0, 26.0)):
        arc = sd_arc(514, 313, r, 1.5, -0.85, 0.85)
        c.shape(arc, (514, 313 - r - 3, 514 + r + 3, 313 + r + 3), (250, 240, 170), alpha=1.0 - 0.22 * i)
    return c


# --------------------------------------------------------------------------
# The about window's picture: 90 x 110, a record with a note over it.

def about_picture():
    W, H = 90, 110
    c = Canvas(W, H)

    def sky(x, y):
        col = ramp([(0.0, (40, 44, 10)), (0.45, (128, 128, 0)), (0.8, (214, 196, 96)), (1.0, (240, 222, 140))], y / H)
        v = 1.0 - 0.25 * abs(x - W / 2) / (W / 2)
        return (col[0] * v, col[1] * v, col[2] * v)
    c.fill(sky)
    # rays
    for i in range(9):
        a = math.pi * (0.08 + 0.84 * i / 8.0)
        dx, dy = math.cos(a), -math.sin(a)
        c.shape(sd_segment(45, 78, 45 + dx * 120, 78 + dy * 120, 1.2), (0, 0, W, H), (250, 240, 170), alpha=0.16)
    # record
    rx, ry, rr = 45.0, 78.0, 27.0
    c.shape(sd_circle(rx, ry, rr + 1.2), (rx - rr - 3, ry - rr - 3, rx + rr + 3, ry + rr + 3), (236, 226, 150))

    def grooves(x, y):
        d = math.hypot(x - rx, y - ry)
        shine = 0.5 + 0.5 * math.cos(2.0 * math.atan2(y - ry, x - rx) - 0.8)
        v = 22 + 10 * (0.5 + 0.5 * math.sin(d * 2.2)) + 26 * shine * shine
        return (v, v, v * 0.85)
    c.shape(sd_circle(rx, ry, rr), (rx - rr - 2, ry - rr - 2, rx + rr + 2, ry + rr + 2), grooves)
    c.shape(sd_circle(rx, ry, 9.0), (rx - 11, ry - 11, rx + 11, ry + 11), (150, 146, 20))
    c.shape(sd_circle(rx, ry, 9.0 - 0.1), (rx - 11, ry - 11, rx + 11, ry + 11),
            lambda x, y: mix((196, 188, 60), (128, 124, 0), (y - ry + 9) / 18.0))
    c.shape(sd_circle(rx, ry, 1.6), (rx - 3, ry - 3, rx + 3, ry + 3), (20, 20, 4))
    # note with a light outline
    notes = eighth_pair(24, 8, 42)
    c.shape(lambda x, y: notes(x, y) - 1.3, (18, 2, 72, 52), (40, 40, 6))
    c.shape(notes, (18, 2, 72, 52), lambda x, y: mix((255, 248, 200), (232, 210, 110), (y - 8) / 42.0))
    return c


# --------------------------------------------------------------------------
# The icon: a note on a round olive badge. Each size is drawn on its own,
# with stroke widths and detail chosen for that size.

def icon(size):
    s = float(size)
    c = Canvas(size, size, (0, 0, 0), 0.0)
    cx = cy = s / 2.0
    shadow = size >= 32
    r = s * (0.455 if shadow else 0.49)
    if shadow:
        off = s * 0.025
        sh = sd_circle(cx + off, cy + off * 1.6, r)
        c.shape(sh, (0, 0, s, s), (0, 0, 0), alpha=0.35, soft=max(1.0, s / 24.0))
    rim_w = max(1.0, s / 22.0)
    c.shape(sd_circle(cx, cy, r), (0, 0, s, s), (60, 62, 0))

    def face(x, y):
        t = ((x - cx) * -0.6 + (y - cy) * -0.8) / r   # light from the upper left
        return ramp([(-1.0, (92, 94, 0)), (0.0, (128, 128, 0)), (1.0, (184, 180, 40))], t)
    c.shape(sd_circle(cx, cy, r - rim_w), (0, 0, s, s), face)
    if size >= 48:
        hl = sd_intersect(sd_circle(cx, cy, r - rim_w * 1.8),
                          sd_circle(cx - r * 0.25, cy - r * 0.95, r * 1.05))
        c.shape(hl, (0, 0, s, s), (255, 255, 220), alpha=0.22)
    if size >= 32:
        inner = sd_ring(cx, cy, r - rim_w * 1.5, max(0.5, s / 96.0))
        c.shape(inner, (0, 0, s, s), (214, 204, 110), alpha=0.55)
    if size <= 16:
        note = single_eighth(cx - s * 0.30, cy - s * 0.33, s * 0.64, stem_w=0.75)
        c.shape(note, (0, 0, s, s), (255, 246, 200))
    else:
        box = s * 0.56
        x0, y0 = cx - box * 0.52, cy - box * 0.50
        stem = max(0.8, box * 0.045)
        note = eighth_pair(x0, y0, box, stem_w=stem, beam_h=max(2.0, box * 0.16))
        if size >= 32:
            c.shape(lambda x, y: note(x + s * 0.015, y - s * 0.02) , (0, 0, s, s), (40, 40, 0), alpha=0.45,
                    soft=max(1.0, s / 40.0))
        c.shape(note, (0, 0, s, s), lambda x, y: mix((255, 252, 222), (238, 220, 130), (y - y0) / box))
    return c


# --------------------------------------------------------------------------
# Menu pictures. The menu draws them with their bottom-left pixel's colour as
# the transparent colour, so that colour must stay off the drawing itself.

WHITE = (255, 255, 255)
EXIT_KEY = (61, 51, 170)


def film_strip():
    """37 x 46: a film strip (the animation entries)."""
    W, H = 37, 46
    c = Canvas(W, H, WHITE)
    c.shape(sd_box(5, 1, 32, 45, 2.0), (0, 0, W, H), (40, 40, 36))
    for k in range(7):
        y = 3.5 + k * 6.2
        for hx in (8.0, 29.0):
            c.shape(sd_box(hx - 1.4, y, hx + 1.4, y + 2.8, 0.6), (0, 0, W, H), (236, 232, 214))
    for k, (y0, y1) in enumerate(((4.0, 21.5), (24.5, 42.0))):
        c.shape(sd_box(11.5, y0, 25.5, y1, 1.0), (0, 0, W, H),
                lambda x, y, y0=y0, y1=y1: mix((214, 204, 96), (128, 128, 0), (y - y0) / (y1 - y0)))
    c.shape(sd_polygon([(15.5, 7.5), (23.0, 12.75), (15.5, 18.0)]), (0, 0, W, H), (250, 246, 226))
    c.shape(sd_box(14.5, 29.0, 22.5, 37.5, 0.6), (0, 0, W, H), (150, 24, 20))
    return c


def author():
    """128 x 128: a head-and-shoulders figure on an olive badge."""
    S = 128
    c = Canvas(S, S, WHITE)
    c.shape(sd_circle(64, 64, 60), (0, 0, S, S), (60, 62, 0))
    c.shape(sd_circle(64, 64, 56), (0, 0, S, S),
            lambda x, y: ramp([(-1.0, (92, 94, 0)), (0.0, (128, 128, 0)), (1.0, (186, 182, 44))],
                              ((x - 64) * -0.6 + (y - 64) * -0.8) / 56.0))
    figure = sd_intersect(sd_union(sd_circle(64, 50, 20), sd_ellipse(64, 112, 38, 36)),
                          sd_circle(64, 64, 56))
    c.shape(lambda x, y: figure(x, y) - 2.0, (0, 0, S, S), (46, 46, 0), alpha=0.6)
    c.shape(figure, (0, 0, S, S), lambda x, y: mix((252, 246, 214), (226, 206, 120), (y - 30) / 90.0))
    pen = sd_segment(86, 96, 110, 60, 3.2)
    c.shape(pen, (0, 0, S, S), (150, 24, 20))
    c.shape(sd_polygon([(83.3, 94.5), (88.7, 97.6), (83, 104)]), (0, 0, S, S), (40, 40, 36))
    return c


def exit_door():
    """26 x 26 on the key colour: an open door with an arrow leaving it."""
    S = 26
    c = Canvas(S, S, EXIT_KEY)
    c.shape(sd_box(3, 2, 15, 24), (0, 0, S, S), (52, 40, 28), hard=True)
    c.shape(sd_box(5, 4, 13, 24), (0, 0, S, S), (20, 16, 12), hard=True)
    c.shape(sd_polygon([(5, 4), (11, 6), (11, 25), (5, 24)]), (0, 0, S, S), (176, 150, 60), hard=True)
    c.shape(sd_box(9, 14, 10, 16), (0, 0, S, S), (250, 230, 120), hard=True)
    c.shape(sd_box(13, 11.5, 20, 15.5), (0, 0, S, S), (226, 30, 24), hard=True)
    c.shape(sd_polygon([(19, 8), (25, 13.5), (19, 19)]), (0, 0, S, S), (226, 30, 24), hard=True)
    return c


def check_key(canvas, key):
    """The key colour only where nothing was drawn; bottom-left is the key."""
    rows = canvas.rgb_bytes()
    assert tuple(rows[-1][0:3]) == key, 'bottom-left pixel is not the transparent colour'


# --------------------------------------------------------------------------

def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'resources')
    root = os.path.abspath(root)

    bg = background()
    q, size = jpeg_of_size(bg, os.path.join(root, 'background.jpg'), 19660, 60, 95)
    print('background.jpg: quality %d, %d bytes' % (q, size))

    ab = about_picture()
    size = cjpeg(ab, os.path.join(root, 'about.jpg'), 90, progressive=True)
    print('about.jpg: %d bytes' % size)

    sizes = (16, 32, 48, 64, 72, 96, 128, 256)
    for n in sizes:
        write(os.path.join(root, 'icons', 'mainicon-%d.png' % n), png_bytes(icon(n)))
    print('icons: %s' % ', '.join(str(n) for n in sizes))

    for name, canvas, key in (('stop.bmp', film_strip(), WHITE),
                              ('about.bmp', author(), WHITE),
                              ('exit.bmp', exit_door(), EXIT_KEY)):
        check_key(canvas, key)
        write(os.path.join(root, 'menu', name), bmp_bytes(canvas))
        print('menu/%s: %d x %d' % (name, canvas.w, canvas.h))


if __name__ == '__main__':
    main()
