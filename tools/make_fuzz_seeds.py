#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into tests/fuzz/corpus/<target>/.

Small inputs that reach the interesting paths of each parser: the program's own
masks, filter and paths, typical mount tables, tiny JPEG files of every kind
libjpeg reads, and DIB AVI clips of each supported depth. Run from anywhere;
needs cjpeg (libjpeg-turbo-progs) for the JPEG seeds."""
import os
import struct
import subprocess
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(ROOT, "tests", "fuzz", "corpus")


def write(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def masks():
    cases = {
        "suffix": b"*.mp3\0song.MP3",
        "suffix-nonascii-name": b"*.mp3\0\xd0\x9f\xd1\x96\xd1\x81\xd0\xbd\xd1\x8f.Mp3",
        "latin1-name": b"*.wav\0caf\xe9.wav",
        "question": b"*.?av\0a.wav",
        "star-star": b"a*b*c\0aXXbYYc",
        "brackets": b"*[3]\0x.mp3",
        "dot-star": b"*.*\0.hidden",
        "star-only": b"*\0\xff\xfe",
        "escape-literal": b"*\\.mp3\0a\\.mp3",
        "long-name": b"*.wma\0" + b"x" * 251 + b".wma",
        "no-pattern": b"line\nbreak.mid",
        "utf8-suffix": b"*.\xc3\xa9\0x.\xc3\x89",
    }
    for name, data in cases.items():
        write("mask", name, data)


def minimize_names():
    paths = {
        "program-files": "/home/user/Program Files/Media/Albums/Rock",
        "root": "/",
        "deep": "/" + "/".join("folder%d" % i for i in range(40)) + "/name.mp3",
        "relative": "a/b/c/name",
        "marker-folder": "/x/.../b/name",
        "double-slash": "//server/share/music",
        "cyrillic": "/home/користувач/Музика/Тулмер",
        "long-name": "/tmp/" + "w" * 300,
        "no-slash": "plain",
    }
    for i, (name, path) in enumerate(paths.items()):
        width = [529, 0, 100, 529, 40, 529, 200, 529, 1][i]
        write("minimize_name", name, struct.pack(">H", width) + path.encode())


def filters():
    program = ("All programs files (*.*)|*.mp3;*.mid;*.wav;*.avi;*.mpg;*.wma;|MP3 File (*.mp3)|*.mp3|"
               "MIDI File (*.mid)|*.mid|WAV File (*.wav)|*.wav|AVI File*.avi|*.avi|MPG File (*.mpg)|*.mpg|"
               "WMA File (*.wma)|*.wma")
    cases = {
        "program": program,
        "empty": "",
        "no-bar": "description only",
        "one-bar": "|",
        "trailing-bar": "a|b|",
        "dangling-description": "a|b|c",
        "empty-fields": "||||",
        "cyrillic": "Усі файли|*.*|Музика|*.mp3",
    }
    for name, text in cases.items():
        write("filter", name, text)


def mount_tables():
    desktop = (
        "22 28 0:21 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw\n"
        "23 28 0:22 / /sys rw,nosuid,nodev,noexec,relatime shared:2 - sysfs sysfs rw\n"
        "28 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw,errors=remount-ro\n"
        "30 28 8:1 / /boot/efi rw,relatime shared:3 - vfat /dev/sda1 rw,fmask=0077\n"
        "31 28 0:30 / /tmp rw,nosuid,nodev shared:4 - tmpfs tmpfs rw,size=8g\n"
        "40 28 8:17 / /media/user/My\\040Stick rw,nosuid,nodev shared:20 - vfat /dev/sdb1 rw\n"
        "41 28 11:0 / /media/user/CD\\040ROM ro,nosuid,nodev shared:21 - iso9660 /dev/sr0 ro\n"
        "42 28 0:50 / /mnt/nas rw,relatime shared:30 - nfs4 nas:/export/music rw,vers=4.2\n"
        "43 28 0:51 / /mnt/win rw,relatime shared:31 - cifs //winbox/Music rw\n"
        "44 28 0:52 / /home/user/remote rw,nosuid shared:32 - fuse.sshfs user@host:/srv rw\n"
        "45 28 8:2 /srv/music /music rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
        "46 28 0:60 / /var/lib/docker/overlay2/x/merged rw - overlay overlay rw,lowerdir=/a\n"
    )
    cases = {
        "desktop": desktop,
        "escapes": "50 1 8:3 / /mnt/tab\\011and\\134back\\012line rw - ext4 /dev/sd\\040x rw\n",
        "shadowed": "28 1 8:2 / / rw - ext4 /dev/sda2 rw\n60 28 0:70 / / rw - tmpfs tmpfs rw\n",
        "bad-lines": "not a mount line\n28 1 8:2 / / rw - ext4 /dev/sda2 rw\n\n29 1 x:y\n",
        "no-separator": "28 1 8:2 / / rw ext4 /dev/sda2 rw\n",
        "many-optional": "28 1 8:2 / / rw shared:1 master:2 propagate_from:3 unbindable - ext4 /dev/sda2 rw\n",
        "empty": "",
    }
    for name, text in cases.items():
        write("mountinfo", name, text)


def jpegs():
    with tempfile.TemporaryDirectory() as tmp:
        ppm = os.path.join(tmp, "p.ppm")
        pgm = os.path.join(tmp, "p.pgm")
        w, h = 16, 12
        with open(ppm, "wb") as f:
            f.write(b"P6 %d %d 255\n" % (w, h))
            f.write(b"".join(bytes((x * 16 % 256, y * 20 % 256, (x * y) % 256)) for y in range(h) for x in range(w)))
        with open(pgm, "wb") as f:
            f.write(b"P5 %d %d 255\n" % (w, h))
            f.write(bytes((x * 13 + y * 7) % 256 for y in range(h) for x in range(w)))
        variants = {
            "baseline": ["-quality", "75", ppm],
            "progressive": ["-progressive", ppm],
            "grey": ["-grayscale", pgm],
            "restart": ["-restart", "1B", ppm],
            "optimized": ["-optimize", "-sample", "1x1", ppm],
            "arithmetic": ["-arithmetic", ppm],
            "subsampled": ["-sample", "2x2", "-quality", "30", ppm],
        }
        for name, args in variants.items():
            data = subprocess.run(["cjpeg"] + args, check=True, capture_output=True).stdout
            write("jpeg", name + ".jpg", data)
            if name == "baseline":
                write("jpeg", "baseline-truncated.jpg", data[: len(data) * 2 // 3])
    with open(os.path.join(ROOT, "resources", "about.jpg"), "rb") as f:
        write("jpeg", "about.jpg", f.read())


def chunk(cid, data):
    pad = b"\0" if len(data) % 2 else b""
    return cid + struct.pack("<I", len(data)) + data + pad


def avi(width, height, bits, frames, colors=0, top_down=False, empty_second=False):
    stride = ((width * bits + 31) // 32) * 4
    avih = struct.pack("<10I", 100000, 0, 0, 0, frames, 0, 1, 0, width, height) + b"\0" * 16
    strh = b"vids" + b"DIB " + struct.pack("<IHHIIIIIIII", 0, 0, 0, 0, 1, 10, 0, frames, 0, 0, 0) + b"\0" * 8
    palette = b"".join(bytes((i, 255 - i, i // 2, 0)) for i in range(colors)) if bits == 8 else b""
    strf = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, bits, 0,
                       stride * height, 0, 0, colors, 0) + palette
    strl = chunk(b"LIST", b"strl" + chunk(b"strh", strh) + chunk(b"strf", strf))
    hdrl = chunk(b"LIST", b"hdrl" + chunk(b"avih", avih) + strl)
    movi = b""
    for i in range(frames):
        if empty_second and i == 1:
            movi += chunk(b"00db", b"")
        else:
            movi += chunk(b"00db", bytes((i * 37 + k) % 256 for k in range(stride * height)))
    movi = chunk(b"LIST", b"movi" + movi)
    body = b"AVI " + hdrl + movi
    return b"RIFF" + struct.pack("<I", len(body)) + body


def clips():
    write("avi_clip", "rgb24", avi(3, 2, 24, 2))
    write("avi_clip", "rgb32-topdown", avi(2, 2, 32, 3, top_down=True))
    write("avi_clip", "palette8", avi(5, 3, 8, 2, colors=4))
    write("avi_clip", "repeat-frame", avi(4, 4, 24, 3, empty_second=True))
    write("avi_clip", "truncated", avi(3, 2, 24, 2)[:90])
    with open(os.path.join(ROOT, "resources", "findfile.avi"), "rb") as f:
        write("avi_clip", "findfile.avi", f.read())


if __name__ == "__main__":
    masks()
    minimize_names()
    filters()
    mount_tables()
    jpegs()
    clips()
