#!/usr/bin/env python3
"""Runs the benchmarks of the player against its peers and prints one table.

Every figure is measured here, in this one run, for the player and for the
program a user would use instead; each value is the median of several runs,
the runs of both sides interleaved or run side by side, so that a noisy
machine slows both alike. The table also goes to bench/RESULTS.md, above the
notes on the profiles there (from "## What the profiles say" on), which stay.

usage: run.py BUILD_DIR

Every program measured runs with LC_ALL=C.UTF-8, a UTF-8 locale as the
player's users have, present on every Debian system, so that no figure
depends on the machine's locale; and with TMPDIR set to this script's own
temporary folder, which it removes at the end, so that a killed run leaves its
data in one folder (sonvel-bench-* in the system's temporary folder).
Screenshots of failed runs of the player stay, in BUILD_DIR/bench-failures.

Environment (of this script, not of the player):
  SONVEL_BENCH_DISPLAYS  X display numbers to run Xvfb on, e.g. ":97 :98";
                         by default Xvfb picks free ones itself.
  SONVEL_BENCH_ONLY      comma-separated figures to run (listing, startup,
                         firstframe, playing, video, fresh, cpu, heldkey); all
                         by default. A partial run does not write RESULTS.md.
"""
import datetime
import json
import os
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
RUNS = 5            # runs of each side for the slow figures
FAST_RUNS = 9       # ... and for the quick ones
WINDOW_TITLE = 'Sonvel 7.07 "KZ"'
# Where Gauge1 shows 100 %: a pixel of its bar that only a full bar covers
# (the gauge lies at 5,335 and is 552 wide; at 99 % its bar ends at 544).
FULL_GAUGE_PIXEL = (5 + 548, 335 + 3)
RED = "ff0000"
# No sound server and no sound card for anyone: the player's media host then
# falls back to "fakesink sync=true", the sink the peers are given.
NO_AUDIO_ENV = {
    "GST_PLUGIN_FEATURE_RANK": "pulsesink:NONE,alsasink:NONE,pipewiresink:NONE,jackaudiosink:NONE,"
                               "osssink:NONE,oss4sink:NONE,openalsink:NONE",
    "PULSE_SERVER": "unix:/nonexistent",
}
NOTES_HEADING = "## What the profiles say"
LOCALE = "C.UTF-8"
# What every measured program gets in its environment (bench_env); TMPDIR is
# filled in by main() with the run's temporary folder.
BENCH_ENV = {"LC_ALL": LOCALE}
# The media host sets these for itself (src/mediahost/main.cpp); the playbin
# peers in playing_bench get them too.
OPENMP_ENV = {"OMP_NUM_THREADS": "1", "OMP_WAIT_POLICY": "passive"}
HEADLESS_SINKS = ['audio-sink=fakesink sync=true', 'video-sink=fakesink sync=true']
# The user the start-up figure runs every program as when this script runs as
# root (audacious and qmmp refuse root or misbehave there): nobody.
UNPRIVILEGED = (65534, 65534)
START_UP_PEERS = ("audacious", "qmmp")


def log(*parts):
    print("[bench]", *parts, file=sys.stderr, flush=True)


def run(cmd, **kw):
    """Runs a program; its diagnostics are shown only when it fails."""
    kw.setdefault("stderr", subprocess.PIPE)
    r = subprocess.run(cmd, text=True, **kw)
    if r.returncode != 0:
        sys.stderr.write(r.stderr or "")
        raise RuntimeError(f"{os.path.basename(cmd[0])} ended with exit code {r.returncode}")
    return r


def bench_env(extra=None):
    """The environment of a measured program: ours plus BENCH_ENV plus `extra`."""
    if "TMPDIR" not in BENCH_ENV:
        raise RuntimeError("bench_env() before main() set TMPDIR")
    env = dict(os.environ, **BENCH_ENV)
    env.update(extra or {})
    return env


def median(values):
    return statistics.median(values) if values else float("nan")


# ---------------------------------------------------------------- test data

def midi_file(path, seconds):
    """A Standard MIDI File: a piano playing a C major arpeggio for `seconds`."""
    def vlq(n):
        out = [n & 0x7F]
        n >>= 7
        while n:
            out.insert(0, 0x80 | (n & 0x7F))
            n >>= 7
        return bytes(out)
    events = vlq(0) + b"\xff\x51\x03" + (500000).to_bytes(3, "big") + vlq(0) + b"\xc0\x00"
    notes = (60, 64, 67, 72)
    for i in range(seconds * 4):           # eighth notes at 120 bpm
        note = notes[i % 4]
        events += vlq(0) + bytes([0x90, note, 100]) + vlq(240) + bytes([0x80, note, 0])
    events += vlq(0) + b"\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480))
        f.write(b"MTrk" + struct.pack(">I", len(events)) + events)


def tone(path, seconds, encoder):
    """`seconds` of a 440 Hz tone, 44.1 kHz stereo, through `encoder`."""
    buffers = int(seconds * 44100 / 1024) + 1
    run(["gst-launch-1.0", "-q", "audiotestsrc", f"num-buffers={buffers}", "samplesperbuffer=1024",
         "volume=0.3", "!", "audio/x-raw,rate=44100,channels=2", "!", "audioconvert", "!"]
        + encoder.split() + ["!", "filesink", f"location={path}"], stdout=subprocess.DEVNULL, env=bench_env())


def make_data(tmp):
    log("making media files in", tmp)
    data = {
        "wav": os.path.join(tmp, "song.wav"),
        "mp3": os.path.join(tmp, "song.mp3"),
        "mid": os.path.join(tmp, "song.mid"),
        "mp3_60": os.path.join(tmp, "long", "song60.mp3"),
    }
    os.makedirs(os.path.dirname(data["mp3_60"]))
    tone(data["wav"], 10, "audio/x-raw,format=S16LE ! wavenc")
    tone(data["mp3"], 10, "lamemp3enc target=bitrate bitrate=192 cbr=true ! id3v2mux")
    tone(data["mp3_60"], 60, "lamemp3enc target=bitrate bitrate=192 cbr=true ! id3v2mux")
    midi_file(data["mid"], 10)
    return data


def soundfont():
    """The soundfont the media host chooses, for the peer pipeline."""
    folder = "/usr/share/sounds/sf2"
    for name in ("TimGM6mb.sf2", "default-GM.sf2", "FluidR3_GM.sf2"):
        if os.access(os.path.join(folder, name), os.R_OK):
            return os.path.join(folder, name)
    others = sorted(n for n in os.listdir(folder) if n.lower().endswith(".sf2")) if os.path.isdir(folder) else []
    return os.path.join(folder, others[0]) if others else ""


# ---------------------------------------------------------------- X displays

class Displays:
    def __init__(self):
        self.procs = []
        self.names = []
        wanted = os.environ.get("SONVEL_BENCH_DISPLAYS", "").split()
        for name in wanted or [None, None]:
            self.names.append(self._start(name))

    def _start(self, name):
        args = ["Xvfb", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"]
        if name:
            proc = subprocess.Popen([args[0], name] + args[1:], stderr=subprocess.DEVNULL)
        else:
            r, w = os.pipe()
            proc = subprocess.Popen(args + ["-displayfd", str(w)], pass_fds=(w,), stderr=subprocess.DEVNULL)
            os.close(w)
            with os.fdopen(r) as f:
                name = ":" + f.readline().strip()
        self.procs.append(proc)
        for _ in range(100):
            if subprocess.run(["xdpyinfo", "-display", name], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0:
                return name
            time.sleep(0.1)
        raise RuntimeError(f"Xvfb did not start on {name}")

    def pid(self, name):
        """The process id of the Xvfb that serves display `name`."""
        return self.procs[self.names.index(name)].pid

    def close(self):
        for p in self.procs:
            p.terminate()
            p.wait()


def xenv(display, extra=None):
    env = bench_env({"DISPLAY": display, "QT_QPA_PLATFORM": "xcb"})
    env.pop("WAYLAND_DISPLAY", None)
    env.update(extra or {})
    return env


# ---------------------------------------------------------------- figures

def google_report(json_path, repetitions):
    """Google Benchmark's JSON report, checked: every benchmark in it ran
    `repetitions` times without an error. Returns (report, {benchmark name:
    its median aggregate}); the report holds every repetition, as the program
    is run without --benchmark_report_aggregates_only."""
    with open(json_path) as f:
        report = json.load(f)
    good, failed, medians = {}, {}, {}
    for b in report["benchmarks"]:
        name = b["run_name"]
        if b.get("run_type") == "iteration":
            if b.get("error_occurred") or b.get("skipped"):
                failed.setdefault(name, []).append(b.get("error_message", "?"))
            else:
                good[name] = good.get(name, 0) + 1
        elif b.get("aggregate_name") == "median":
            if b["time_unit"] != "ms":
                raise RuntimeError(f"{name}: time unit {b['time_unit']}, not ms")
            if b.get("repetitions") != repetitions:
                raise RuntimeError(f"{name}: the median aggregate reports {b.get('repetitions')} repetitions, "
                                   f"not {repetitions}")
            medians[name] = b
    for name in sorted(set(good) | set(failed) | set(medians)):
        if failed.get(name):
            raise RuntimeError(f"{name}: {len(failed[name])} of {repetitions} repetitions failed "
                               f"({failed[name][0]})")
        if good.get(name, 0) != repetitions:
            raise RuntimeError(f"{name}: {good.get(name, 0)} repetitions, not {repetitions}")
        if name not in medians:
            raise RuntimeError(f"{name}: no median in {json_path}")
    return report, medians


def benchmark(medians, name, json_path):
    """The median aggregate of the benchmark `name` (its name up to the first
    argument), or a RuntimeError naming what is missing."""
    found = [b for k, b in medians.items() if k == name or k.startswith(name + "/")]
    if len(found) != 1:
        raise RuntimeError(f"{'no' if not found else len(found)} benchmarks {name} in {json_path}")
    return found[0]


def figure_listing(build, tmp):
    log("listing 100,000 files")
    out = os.path.join(tmp, "listing.json")
    run([os.path.join(build, "bench", "listing_bench"), f"--benchmark_repetitions={FAST_RUNS}",
         "--benchmark_enable_random_interleaving=true", "--benchmark_display_aggregates_only=true",
         f"--benchmark_out={out}", "--benchmark_out_format=json"], stdout=subprocess.DEVNULL, cwd=tmp,
        env=bench_env())
    report, m = google_report(out, FAST_RUNS)
    context = report.get("context", {})
    if context.get("locale") != LOCALE:
        raise RuntimeError(f"listing_bench ran in the locale {context.get('locale')!r}, not {LOCALE}")
    matching = int(context.get("matching_files", 0))
    if matching <= 0:
        raise RuntimeError(f"listing_bench reports {matching} files matching the mask")
    times = {}
    for name in ("OurFileList", "ReaddirLoop", "ReaddirLoopCLocale"):
        b = benchmark(m, name, out)
        # Every repetition lists the same folder.
        rows = {r.get("rows") for r in report["benchmarks"]
                if r.get("run_type") == "iteration" and r["run_name"] == b["run_name"]}
        if rows != {matching}:
            raise RuntimeError(f"{name} listed {sorted(rows, key=str)} rows, "
                               f"not the {matching} files that match the mask")
        times[name] = b["real_time"]
    figure = "listing 100,000 files, default mask, into the file list"
    return [row(figure, times["OurFileList"], "ms", "readdir + fnmatch loop", times["ReaddirLoop"], 1.5),
            row(figure, times["OurFileList"], "ms", "the same loop in the C locale (single-byte fnmatch)",
                times["ReaddirLoopCLocale"], None)]


def unprivileged(cmd, tmp):
    """`cmd` run as UNPRIVILEGED when we are root (through setpriv, which
    execs it, so the process measured is the program itself), with a home
    and a runtime folder of that user's in `tmp`; and the environment to add."""
    home = os.path.join(tmp, "home")
    runtime = os.path.join(tmp, "runtime")
    for folder in (home, os.path.join(home, "tmp"), runtime):
        os.makedirs(folder, exist_ok=True)
    os.chmod(runtime, 0o700)
    extra = {"HOME": home, "XDG_RUNTIME_DIR": runtime, "TMPDIR": os.path.join(home, "tmp")}
    if os.geteuid() != 0:
        return cmd, extra
    uid, gid = UNPRIVILEGED
    os.chmod(tmp, 0o711)
    for root, dirs, files in os.walk(home):
        for name in dirs + files:
            os.chown(os.path.join(root, name), uid, gid)
    os.chown(home, uid, gid)
    os.chown(runtime, uid, gid)
    return ["setpriv", f"--reuid={uid}", f"--regid={gid}", "--clear-groups"] + cmd, extra


def startup_folder(tmp, data):
    """The folder the player starts in: three media files."""
    folder = os.path.join(tmp, "startup")
    os.makedirs(folder, exist_ok=True)
    for kind in ("wav", "mp3", "mid"):
        shutil.copy(data[kind], folder)
    os.chmod(folder, 0o755)
    return folder


def figure_startup(build, tmp, display, data):
    log("start-up")
    folder = startup_folder(tmp, data)
    probe = os.path.join(build, "bench", "xprobe")
    player = [os.path.join(build, "src", "sonvel")]
    window = [os.path.join(build, "bench", "minimal_window")]
    programs = {"ours": player, "window": window, "text": window + ["--text"]}
    for peer in START_UP_PEERS:
        programs[peer] = [shutil.which(peer) or peer]
    times = {name: [] for name in programs}
    _, user_env = unprivileged([], tmp)
    env = xenv(display, dict(NO_AUDIO_ENV, **user_env))

    def once(name):
        # Only the player's main window counts, not an error box before it;
        # the peers' windows have no names of their own.
        option = ["--name", WINDOW_TITLE] if name == "ours" else []
        cmd, _ = unprivileged(programs[name], tmp)
        r = run([probe, "startup"] + option + cmd, env=env, cwd=folder, stdout=subprocess.PIPE)
        return float(r.stdout.split()[0])
    # Fonts and libraries in the page cache, the peers' first-run set-up done.
    for name in programs:
        once(name)
    for _ in range(FAST_RUNS):
        for name in programs:
            times[name].append(once(name))
    medians = {name: median(t) for name, t in times.items()}
    fastest = min(START_UP_PEERS, key=lambda peer: medians[peer])
    figure = "start-up: exec to main window mapped and painted (Xvfb)"
    rows = [row(figure, medians["ours"], "ms", f"{peer} (Debian 12)", medians[peer],
                0.5 if peer == fastest else None) for peer in START_UP_PEERS]
    rows += [row(figure, medians["ours"], "ms", "minimal Qt Widgets window", medians["window"], None),
             row(figure, medians["ours"], "ms", "the same window with one line of text", medians["text"], None)]
    return rows


def figure_firstframe(build, tmp, display, data):
    log("the first picture of the main window")
    folder = startup_folder(tmp, data)
    probe = os.path.join(build, "bench", "xprobe")
    env = xenv(display, NO_AUDIO_ENV)
    reports = {"ours": [], "window": []}
    programs = {"ours": ["--name", WINDOW_TITLE, os.path.join(build, "src", "sonvel")],
                "window": [os.path.join(build, "bench", "minimal_window")]}
    for _ in range(RUNS):
        for name, cmd in programs.items():
            r = run([probe, "firstframe"] + cmd, env=env, cwd=folder, stdout=subprocess.PIPE)
            reports[name].append(json.loads(r.stdout.strip().splitlines()[-1]))
    rows = []
    for name, label in (("ours", "the player's main window"), ("window", "for context: the minimal Qt window")):
        worst = [r["worst"] for r in reports[name]]
        pictures = sum(r["pictures"] for r in reports[name])
        whole_at_map = sum(1 for r in reports[name] if r["complete_at_map"])
        rows.append(row(f"first picture, {label}: wrong pixels in any picture from the map on "
                        f"({pictures} pictures in {RUNS} starts, whole at the map in {whole_at_map}; "
                        f"whole after {median([r['complete_ms'] for r in reports[name]]):.1f} ms)",
                        median(worst), "px", None, None, 0 if name == "ours" else None, absolute=True,
                        worst=max(worst), judge_worst=True))
    return rows


def figure_playing(build, tmp, data):
    log("selection to playing")
    out = os.path.join(tmp, "playing.json")
    run([os.path.join(build, "bench", "playing_bench"), "--wav", data["wav"], "--mp3", data["mp3"],
         "--mid", data["mid"], "--soundfont", soundfont(), f"--benchmark_repetitions={2 * FAST_RUNS}",
         "--benchmark_enable_random_interleaving=true", "--benchmark_display_aggregates_only=true",
         f"--benchmark_out={out}", "--benchmark_out_format=json"],
        stdout=subprocess.DEVNULL, cwd=tmp, env=bench_env(dict(OPENMP_ENV, QT_QPA_PLATFORM="offscreen")))
    _, m = google_report(out, 2 * FAST_RUNS)
    rows = []
    for kind, label in (("wav", "WAV"), ("mp3", "MP3"), ("mid", "MIDI")):
        ours = benchmark(m, f"Ours/{kind}", out)["real_time"]
        peer = benchmark(m, f"Playbin/{kind}", out)["real_time"]
        kept = benchmark(m, f"KeptPlaybin/{kind}", out)["real_time"]
        rows.append(row(f"selection to first buffer at the sink, {label}", ours, "ms",
                        "bare playbin to PLAYING", peer, 1.15))
        rows.append(row(f"selection to first buffer at the sink, {label}", ours, "ms",
                        "one playbin kept for every file", kept, None))
    return rows


def gst_launch_first(path, picture, env):
    """Milliseconds from the exec of `gst-launch-1.0 playbin` on `path` to the
    first byte its pipe sink writes to our end of its standard output: the
    first picture (`picture`) or the first sound buffer rendered."""
    pipe_sink, other = "fdsink fd=1 sync=true", "fakesink sync=true"
    sinks = [f"video-sink={pipe_sink if picture else other}", f"audio-sink={other if picture else pipe_sink}"]
    start = time.monotonic()
    proc = subprocess.Popen(["gst-launch-1.0", "-q", "playbin", "uri=" + "file://" + path] + sinks,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    first = proc.stdout.read(1)
    ms = (time.monotonic() - start) * 1000
    proc.kill()
    proc.wait()
    proc.stdout.close()
    if not first:
        raise RuntimeError(f"gst-launch-1.0 playbin rendered nothing of {path}")
    return ms


def first_selection(build, tmp, kind, path, fresh_cache=False):
    """Medians of RUNS first selections of a fresh bench process (the media
    client and host are made with it) and of RUNS runs of gst-launch-1.0
    playbin from its exec, interleaved, each to the first picture for a video,
    else the first sound buffer. With `fresh_cache` each run gets an empty
    XDG_CACHE_HOME, so GStreamer scans its plugins and writes its registry
    anew; otherwise one warm-up run each comes first."""
    bench = os.path.join(build, "bench", "playing_bench")
    ours, peer = [], []
    for i in range(RUNS + (0 if fresh_cache else 1)):
        env = dict(OPENMP_ENV, QT_QPA_PLATFORM="offscreen")
        if fresh_cache:
            env["XDG_CACHE_HOME"] = tempfile.mkdtemp(prefix="cache-", dir=tmp)
        r = run([bench, "--first", kind, "--file", path], stdout=subprocess.PIPE, cwd=tmp, env=bench_env(env))
        ours.append(json.loads(r.stdout.strip().splitlines()[-1])["ms"])
        if fresh_cache:
            env["XDG_CACHE_HOME"] = tempfile.mkdtemp(prefix="cache-", dir=tmp)
        peer.append(gst_launch_first(path, kind in ("avi", "mpg"), bench_env(env)))
    return median(ours[-RUNS:]), median(peer[-RUNS:])


def figure_video(build, tmp):
    log("selection to the first picture")
    fixtures = os.path.join(os.path.dirname(HERE), "tests", "fixtures")
    files = {"avi": os.path.join(fixtures, "clip.avi"), "mpg": os.path.join(fixtures, "clip.mpg")}
    out = os.path.join(tmp, "video.json")
    run([os.path.join(build, "bench", "playing_bench"), "--video", "--avi", files["avi"], "--mpg", files["mpg"],
         f"--benchmark_repetitions={2 * FAST_RUNS}", "--benchmark_enable_random_interleaving=true",
         "--benchmark_display_aggregates_only=true", f"--benchmark_out={out}", "--benchmark_out_format=json"],
        stdout=subprocess.DEVNULL, cwd=tmp, env=bench_env(dict(OPENMP_ENV, QT_QPA_PLATFORM="offscreen")))
    _, m = google_report(out, 2 * FAST_RUNS)
    rows = []
    for kind, label in (("avi", "AVI"), ("mpg", "MPG")):
        ours = benchmark(m, f"Ours/{kind}", out)["real_time"]
        rows.append(row(f"selection to first picture at the video sink, {label}, warm", ours, "ms",
                        "bare playbin to PLAYING", benchmark(m, f"Playbin/{kind}", out)["real_time"], 1.15))
        rows.append(row(f"selection to first picture at the video sink, {label}, warm", ours, "ms",
                        "one playbin kept for every file", benchmark(m, f"KeptPlaybin/{kind}", out)["real_time"],
                        None))
    for kind, label in (("avi", "AVI"), ("mpg", "MPG")):
        ours, peer = first_selection(build, tmp, kind, files[kind])
        rows.append(row(f"first selection of the process to first picture, {label} (media host starts)", ours, "ms",
                        "gst-launch-1.0 playbin from its exec", peer, 1.15))
    return rows


def figure_fresh(build, tmp, data):
    log("first selection after a fresh install")
    ours, peer = first_selection(build, tmp, "mp3", data["mp3"], fresh_cache=True)
    return [row("first selection after a fresh install (empty XDG_CACHE_HOME) to first buffer, MP3", ours, "ms",
                "gst-launch-1.0 playbin from its exec, empty cache", peer, None)]


def proc_cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def proc_peak_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def children(pid):
    out = []
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/children") as f:
            out += [int(c) for c in f.read().split()]
    return out


class Timed:
    """A peer program run to its end; CPU seconds and peak memory from wait4."""

    def __init__(self, cmd, cwd, env):
        self.proc = subprocess.Popen(cmd, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     env=bench_env(env))

    def finish(self):
        _, status, usage = os.wait4(self.proc.pid, 0)
        self.proc.returncode = os.waitstatus_to_exitcode(status)
        if self.proc.returncode != 0:
            raise RuntimeError(f"{self.proc.args[0]} ended with {self.proc.returncode}")
        return usage.ru_utime + usage.ru_stime, usage.ru_maxrss


class Player:
    """The real player under Xvfb: selects the one file of its folder with the
    Down key, waits until Gauge1 is full, then reads the CPU time and peak
    memory of itself and its media host from /proc, and the CPU time its Xvfb
    (process `server`, serving only this player) spent since just before the
    player started."""

    def __init__(self, build, display, server, folder, env):
        self.display = display
        self.build = build
        self.server = server
        self.env = xenv(display, env)
        self.server_cpu = proc_cpu_seconds(server)
        self.proc = subprocess.Popen([os.path.join(build, "src", "sonvel")], cwd=folder, env=self.env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.probe = os.path.join(build, "bench", "xprobe")
        wid = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", f"^{WINDOW_TITLE}$"],
                             env=self.env, capture_output=True, text=True, timeout=30).stdout.split()
        self.window = wid[0]
        # The first Down selects the song; the media host starts with the
        # first open. Pressed again if the key came before the focus did.
        for _ in range(3):
            run(["xdotool", "windowfocus", "--sync", self.window], env=self.env, timeout=10)
            run(["xdotool", "key", "Down"], env=self.env)
            self.started = time.monotonic()
            while not children(self.proc.pid) and time.monotonic() - self.started < 5:
                time.sleep(0.05)
            if children(self.proc.pid):
                break
        else:
            self.fail("the Down key did not start playback")

    def fail(self, why):
        # Outside the run's temporary folder, which goes at the end.
        folder = os.path.join(self.build, "bench-failures")
        os.makedirs(folder, exist_ok=True)
        shot = os.path.join(folder, f"sonvel-bench-{self.proc.pid}.png")
        try:
            taken = subprocess.run(["import", "-window", "root", shot], env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL).returncode == 0
        except OSError:
            taken = False
        self.proc.kill()
        self.proc.wait()
        raise RuntimeError(f"{why} (screen at {shot})" if taken else f"{why} (no screenshot: import failed)")

    def full(self):
        r = subprocess.run([self.probe, "pixel", self.window, str(FULL_GAUGE_PIXEL[0]), str(FULL_GAUGE_PIXEL[1])],
                           env=self.env, capture_output=True, text=True)
        return r.stdout.strip() == RED

    def finish(self, seconds):
        while not self.full():
            if time.monotonic() - self.started > seconds + 30:
                self.fail("the player's gauge never reached 100 %")
            time.sleep(0.1)
        # 100 % shows from 99.5 % of the length on; the rest of the song.
        time.sleep(0.4)
        pids = [self.proc.pid] + children(self.proc.pid)
        if len(pids) < 2:
            raise RuntimeError("the player has no media host")
        cpu = sum(proc_cpu_seconds(p) for p in pids)
        server = proc_cpu_seconds(self.server) - self.server_cpu
        peak = sum(proc_peak_kb(p) for p in pids)
        self.proc.terminate()
        self.proc.wait()
        return cpu, peak, server


class SoundServer:
    """A private PulseAudio daemon in `tmp` with one null sink (which plays in
    real time) and nothing else: no sound card, no default configuration."""

    def __init__(self, tmp):
        self.folder = os.path.join(tmp, "pulse")
        os.makedirs(self.folder, exist_ok=True)
        self.socket = os.path.join(self.folder, "native")
        env = bench_env({"HOME": self.folder, "XDG_RUNTIME_DIR": self.folder, "XDG_CONFIG_HOME": self.folder})
        self.proc = subprocess.Popen(["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                                      "--use-pid-file=no", "--log-level=error",
                                      "-L", f"module-native-protocol-unix auth-anonymous=1 socket={self.socket}",
                                      "-L", "module-null-sink sink_name=bench"],
                                     env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.env = {"PULSE_SERVER": "unix:" + self.socket}
        for _ in range(100):
            if subprocess.run(["pactl", "info"], env=bench_env(self.env), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0:
                return
            time.sleep(0.1)
        raise RuntimeError("the private PulseAudio server did not start")

    def streams(self):
        r = subprocess.run(["pactl", "list", "short", "sink-inputs"], env=bench_env(self.env),
                           capture_output=True, text=True)
        return len(r.stdout.splitlines())

    def close(self):
        self.proc.terminate()
        self.proc.wait()


def figure_cpu(build, tmp, displays, data):
    song = data["mp3_60"]
    folder = os.path.dirname(song)
    uri = "file://" + song
    per_wave = len(displays.names)
    waves = -(-RUNS // per_wave)
    log(f"CPU and memory while playing a 60 s MP3 through a PulseAudio null sink "
        f"({waves} rounds of {per_wave * 4} programs side by side)")
    server = SoundServer(tmp)
    ours, gst, gst_mpg123, mpv, windows = [], [], [], [], []
    # For context: the peer with libmpg123's MP3 decoder ranked above libav's,
    # as the media host ranks it.
    mpg123_env = dict(server.env, GST_PLUGIN_FEATURE_RANK="mpg123audiodec:65")
    window = os.path.join(build, "bench", "minimal_window")
    try:
        for _ in range(waves):
            # The empty Qt window's peak memory, the floor of the player's own process.
            empty = subprocess.Popen([window], env=xenv(displays.names[0]), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
            players = [Player(build, d, displays.pid(d), folder, server.env) for d in displays.names]
            gsts = [Timed(["gst-launch-1.0", "-q", "playbin", f"uri={uri}"], folder, server.env)
                    for _ in displays.names]
            gsts_mpg123 = [Timed(["gst-launch-1.0", "-q", "playbin", f"uri={uri}"], folder, mpg123_env)
                           for _ in displays.names]
            mpvs = [Timed(["mpv", "--no-config", "--no-video", "--ao=pulse", "--really-quiet", song], folder,
                          server.env) for _ in displays.names]
            # Every one of them plays through the null sink.
            deadline = time.monotonic() + 20
            while server.streams() < 4 * per_wave:
                if time.monotonic() > deadline:
                    raise RuntimeError(f"{server.streams()} streams on the null sink, not {4 * per_wave}")
                time.sleep(0.1)
            for p in gsts:
                gst.append(p.finish())
            for p in gsts_mpg123:
                gst_mpg123.append(p.finish())
            for p in mpvs:
                mpv.append(p.finish())
            for p in players:
                ours.append(p.finish(60))
            windows.append(proc_peak_kb(empty.pid))
            empty.terminate()
            empty.wait()
    finally:
        server.close()
    cpu = median([c for c, _, _ in ours])
    with_server = median([c + x for c, _, x in ours])
    peak = median([m for _, m, _ in ours]) / 1024
    gst_cpu = median([c for c, _ in gst])
    gst_peak = median([m for _, m in gst]) / 1024
    window_peak = median(windows) / 1024
    figure = "CPU time playing a 60 s MP3 to its end, PulseAudio null sink (player + host)"
    return [
        row(figure, cpu, "s", "gst-launch-1.0 playbin", gst_cpu, 1.15),
        row(figure, cpu, "s", "mpv --no-video --ao=pulse", median([c for c, _ in mpv]), 1.0),
        row(figure, cpu, "s", "gst-launch-1.0 playbin, libmpg123 ranked first as the host ranks it",
            median([c for c, _ in gst_mpg123]), None),
        row("CPU time playing that file (player + host + its X server)", with_server, "s",
            "gst-launch-1.0 playbin", gst_cpu, None),
        row("peak memory playing that file (player + host, VmHWM)", peak, "MiB",
            f"gst-launch-1.0 playbin {gst_peak:.1f} + minimal Qt window {window_peak:.1f}", gst_peak + window_peak,
            1.0),
        row("peak memory playing that file (player + host, VmHWM)", peak, "MiB",
            "gst-launch-1.0 playbin alone", gst_peak, None),
        row("peak memory playing that file (player + host, VmHWM)", peak, "MiB",
            "the same sum with gst-launch's libmpg123 ranked first", median([m for _, m in gst_mpg123]) / 1024
            + window_peak, None),
    ]


def figure_heldkey(build, tmp):
    log("held arrow key")
    stalls, growths, notes = [], [], []
    for _ in range(RUNS):
        r = run([os.path.join(build, "bench", "heldkey_bench")], stdout=subprocess.PIPE, cwd=tmp,
                env=bench_env({"QT_QPA_PLATFORM": "offscreen"}))
        result = json.loads(r.stdout.strip().splitlines()[-1])
        # Every press but the last one or two (whose selection may come after
        # the last look at the list) must have moved the selection.
        if result["errors"] != 0 or result["presses"] <= 0 or result["selections"] < result["presses"] - 2:
            raise RuntimeError(f"heldkey_bench: {result['presses']} presses, {result['selections']} selections, "
                               f"{result['errors']} error reports")
        stalls.append(result["stall_ms"])
        growths.append(result["growth_kb"] / 1024)
        notes.append(result)
    return [
        row("held arrow key, 30 selections/s for 10 s, 200 WAVs: worst stall", median(stalls), "ms",
            None, None, 50, absolute=True, worst=max(stalls), judge_worst=True),
        row("held arrow key: memory growth (player + host, resident)", median(growths), "MiB",
            None, None, 2.0, absolute=True, worst=max(growths), judge_worst=True),
    ]


# ---------------------------------------------------------------- the table

def row(figure, ours, unit, peer_name, peer, target, absolute=False, worst=None, judge_worst=False):
    """One line of the table; an absolute one with `judge_worst` meets its
    target only if its worst run does."""
    return {"figure": figure, "ours": ours, "unit": unit, "peer_name": peer_name, "peer": peer,
            "target": target, "absolute": absolute, "worst": worst, "judge_worst": judge_worst}


def fmt(value, unit):
    if value is None:
        return "-"
    digits = 0 if unit == "px" or unit == "ms" and value >= 100 else 1 if unit in ("ms", "MiB") else 2
    return f"{value:.{digits}f} {unit}"


def table(rows):
    lines = ["| figure | ours | peer, same run | ratio | target | met |", "|---|---|---|---|---|---|"]
    for r in rows:
        if r["absolute"]:
            ratio = "-"
            met = None if r["target"] is None else (r["worst"] if r["judge_worst"] else r["ours"]) <= r["target"]
            target = "reported" if r["target"] is None else f"<= {r['target']:g} {r['unit']}"
            peer = "none (absolute)"
            ours = fmt(r["ours"], r["unit"]) + f" (worst run {fmt(r['worst'], r['unit'])})"
        else:
            q = r["ours"] / r["peer"] if r["peer"] else float("nan")
            ratio = f"{q:.2f}"
            met = None if r["target"] is None else q <= r["target"]
            target = "reported" if r["target"] is None else f"<= {r['target']:g}"
            peer = f"{r['peer_name']}: {fmt(r['peer'], r['unit'])}"
            ours = fmt(r["ours"], r["unit"])
        mark = "-" if met is None else "yes" if met else "**no**"
        lines.append(f"| {r['figure']} | {ours} | {peer} | {ratio} | {target} | {mark} |")
    return "\n".join(lines)


HOW = """How each figure is measured (all in this one run, medians):

Every program measured, ours and the peers, runs with `LC_ALL={locale}`, a UTF-8 locale as the
player's users have, and with `TMPDIR` in the run's own temporary folder, removed at its end.

- Listing: Google Benchmark, {fast} repetitions of each side in random interleaving, in a temporary
  folder of 100,000 empty files (two thirds match the default mask
  `*.mp3;*.mid;*.wav;*.avi;*.mpg;*.wma;`, some with capital extensions). Ours: `setDirectory` of the
  real main window's `FileListBox1` (search, rows, sort, model reset) plus the event-loop turn in
  which the view lays them out. Peer: `opendir`/`readdir`, `fnmatch(FNM_CASEFOLD)` against the same
  pieces, matching names kept in a `std::vector<std::string>`. In a UTF-8 locale glibc's `fnmatch`
  converts pattern and name to wide characters; for context the same loop also runs with the C
  locale made current for its thread (`newlocale` + `uselocale`), where it compares bytes. Every
  repetition of each side must find exactly the files that match the mask (counted with
  `QDir::match` when the folder is made), and every repetition must succeed.
- Start-up: `xprobe startup` forks and execs the program on an Xvfb display without a window
  manager and times until the first drawing (XDamage) into a mapped top-level window, i.e. the main
  window mapped and painted once (the player's window is painted before it is mapped and gets that
  picture as its background, so the map itself draws it). For the player only a window named
  `{title}` (its main window, not an error box) counts, its name read once when it is
  mapped; the peers' windows count whatever their names. A run in which no such window is painted
  within 30 s fails the benchmark. Every program runs as the unprivileged user `nobody` (through
  `setpriv`, which execs it) with a home, runtime and temporary folder of its own, as audacious and
  qmmp are not meant to run as root; all five alternate, {fast} runs each after one warm-up run each
  (which also does the peers' first-run set-up). The player starts in a folder of three media files.
  Peers: audacious and qmmp as Debian 12 ships them (their default interfaces), the target against the
  faster of the two; for context `bench/minimal_window.cpp`, a `QWidget` of the same size shown by a
  `QApplication`, and the same window with one `QLabel` (`--text`), which loads fonts as every window
  with text must.
- First picture: `xprobe firstframe`, {runs} starts of the player in the same folder. There is no
  frame clock on Xvfb: the picture on screen changes with each request that draws into the window,
  so "every frame" is every state of the window between the map and the first complete paint. The
  probe stands in for the window manager (SubstructureRedirect), so the player's map request comes to
  it: with the server grabbed it maps the window and reads its picture (`XGetImage`) before any
  further request of the player can run, which is exactly what the server shows at the map. After
  that it reads the whole window again at every drawing the server reports (XDamage, raw
  rectangles: one report per drawing request), as soon as the report arrives, for 1.5 s; a read can
  come after later drawings, so between the map and the last picture a state can be missed, but
  none before the first drawing. Reference: 120 pictures read every 25 ms after that, and 40 more
  after the probe took the focus away (a window is mapped before it can have the focus, so its first
  pictures are of a window without it); a pixel is right when one reference picture has its value
  there (the animation changes some pixels by itself). The row gives the wrong pixels of the worst
  picture (target: none, judged on the worst start) out of 192,423; for context the empty Qt window,
  which the server shows black at the map.
- Selection to playing: Google Benchmark, {fast2} repetitions of 3 in random interleaving. Ours: a
  mouse click on the row of the real `FileListBox1` (offscreen), so `FileListBox1Click` closes,
  opens and plays through the media host; peer: a `playbin` made in the benchmark process and set
  to PLAYING, and for context one `playbin` made once and set back to NULL after each file (the
  media host keeps its pipeline that way, so this is like for like). Both sinks are
  `fdsink fd=0 sync=true` on one pipe (the host inherits it); the time is taken to the first byte
  out of the pipe, the first buffer rendered at the sink. The previous device is closed
  (`MediaPlayer1->Close()`) after each timed selection, outside the time taken. Warm: both sides
  played each file once before. The bench process, and so the peers in it and the media host, runs
  with `OMP_NUM_THREADS=1 OMP_WAIT_POLICY=passive`, which the media host sets for itself (FluidSynth
  loads soundfonts with OpenMP). A repetition in which no buffer arrives fails the benchmark.
- Selection to the first picture: the same benchmark with `--video` on `tests/fixtures/clip.avi` and
  `clip.mpg`; the pipe's sink is the video sink of both sides, the sound goes to `fakesink sync=true`
  on both. First selection of a process: `playing_bench --first KIND`, a fresh bench process with the
  main window, whose first selection makes the media client and so starts the media host (fork, exec,
  GStreamer's start, the open), as the program makes its client at its first open; timed from just
  before the client is made and the row clicked. Peer: `gst-launch-1.0 playbin` with the same sinks
  (`fdsink fd=1 sync=true` on a pipe to this script for the pictures, `fakesink sync=true` for the
  sound), timed from just before this script starts it to the first byte out of the pipe. {runs} runs
  each, interleaved, after one warm-up each.
- Fresh install: the same two first runs on the 10 s MP3 to the first sound buffer (the pipe is then
  the audio sink), each run with an empty `XDG_CACHE_HOME` of its own, so that GStreamer scans its
  plugins and writes its registry anew. {runs} runs each, interleaved, no warm-up.
- CPU and memory: a 60 s 192 kbit/s MP3 made with `lamemp3enc`, played through a private PulseAudio
  daemon (`pulseaudio -n` with only the native protocol on a socket in the run's folder and
  `module-null-sink`, which plays in real time; every program gets `PULSE_SERVER`, its only sink is the
  null sink, and the run fails unless every program measured has a stream on it). The real player
  runs under Xvfb in the song's folder, the Down key selects it, and it plays with its four
  indicator timers and the animation running, the media host through `autoaudiosink` (so
  `pulsesink`); when Gauge1 shows 100 % (from 99.5 % of the length on) and 0.4 s more, the
  utime+stime and VmHWM of the player and of its media host are read from /proc and summed. Peers:
  `gst-launch-1.0 playbin` (default sinks, so `pulsesink`; its default MP3 decoder is libav's
  `avdec_mp3`, which ties with `mpg123audiodec` on rank and wins on its name) and
  `mpv --no-video --ao=pulse`; for context also gst-launch with
  `GST_PLUGIN_FEATURE_RANK=mpg123audiodec:65`, the decoder the media host ranks first. CPU and
  peak memory from `wait4`, whole process from exec to exit; the player's also from exec. The three
  programs run side by side, {per_wave} copies each at a time (the two gst-launch kinds included). Memory's peer is the sum of
  gst-launch's peak and the peak of `minimal_window` shown on the first display during the same
  round (the floors of our two processes). Each copy of the player has an Xvfb of its own, which
  draws its animation (CopyArea) and takes its widgets' MIT-SHM images; the peers use no X server.
  For context a row adds that Xvfb's utime+stime from just before the player starts to the moment
  the player's are read (it includes the benchmark's own few requests: `xdotool` and one pixel read
  every 0.1 s). The PulseAudio daemon's own CPU is nobody's figure.
- Held arrow key: `heldkey_bench`, {runs} runs: the real main window (offscreen) with its timers
  and animation, 200 two-second WAVs, a Down key (turning round at either end) posted to
  `FileListBox1` 30 times a second for 10 s, each one a selection that closes, opens and plays.
  Stall: the longest gap between two ticks of a 2 ms timer, less its 2 ms; the table shows the
  median of the runs and the worst run, and the target is judged on the worst run. Growth: resident
  memory of the bench process and the host at the end less after the first second. A run fails the
  benchmark if an error was reported or fewer than all presses but two moved the selection.
"""


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    build = os.path.abspath(sys.argv[1])
    only = [f for f in os.environ.get("SONVEL_BENCH_ONLY", "").split(",") if f]
    wanted = lambda name: not only or name in only
    tmp = tempfile.mkdtemp(prefix="sonvel-bench-")
    # The bench programs' own temporary files (QTemporaryDir) go there too.
    BENCH_ENV["TMPDIR"] = tmp
    displays = None
    rows = []
    try:
        data = make_data(tmp)
        displays = Displays()
        if wanted("listing"):
            rows += figure_listing(build, tmp)
        if wanted("startup"):
            rows += figure_startup(build, tmp, displays.names[0], data)
        if wanted("firstframe"):
            rows += figure_firstframe(build, tmp, displays.names[0], data)
        if wanted("playing"):
            rows += figure_playing(build, tmp, data)
        if wanted("video"):
            rows += figure_video(build, tmp)
        if wanted("fresh"):
            rows += figure_fresh(build, tmp, data)
        if wanted("cpu"):
            rows += figure_cpu(build, tmp, displays, data)
        if wanted("heldkey"):
            rows += figure_heldkey(build, tmp)
    finally:
        if displays:
            displays.close()
        shutil.rmtree(tmp, ignore_errors=True)

    text = table(rows)
    print()
    print(text)
    if only:
        return 0
    cores = len(os.sched_getaffinity(0))
    stamp = datetime.datetime.now().strftime("%Y-%m-%d %H:%M")
    per_wave = len(displays.names)
    results = os.path.join(HERE, "RESULTS.md")
    # The hand-written notes on the profiles, from their heading on, stay.
    notes = ""
    if os.path.exists(results):
        with open(results) as f:
            old = f.read()
        if NOTES_HEADING in old:
            notes = old[old.index(NOTES_HEADING):]
    with open(results, "w") as f:
        f.write("# Benchmark results\n\n")
        f.write(f"`make bench` on {stamp}, release build, {cores} cores (`nproc`), locale {LOCALE} (`LC_ALL`).\n\n")
        f.write(text + "\n\n")
        f.write(HOW.format(fast=FAST_RUNS, fast2=2 * FAST_RUNS, runs=RUNS, per_wave=per_wave, locale=LOCALE,
                           title=WINDOW_TITLE))
        if notes:
            f.write("\n" + notes)
    log("written to", os.path.join(HERE, "RESULTS.md"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
