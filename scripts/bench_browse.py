#!/usr/bin/env python3
"""Taps on the library lists in player-sim, as a listener feels them (run through
scripts/bench-browse).

For each library size: a card of that many real audio files (the scan benchmark's corpus of
2,000 clips, hard-linked as many times as needed), a fresh device image, the player started
in player-sim, English chosen, the card put in and scanned, the library menu opened. Then,
for each list, the touch on its tile is released and the time until the next presented frame
(fb0.state counts up) is taken; the back button closes the list again, so every tap builds
its list anew. The cover grid's tap is the title bar's menu button in the album list. Prints
the median of the taps of each list, milliseconds.

The scan itself is watched as well: the time from the scanner's end (its log line) to the
first presented frame without the scanning dialog (the dialog dismissed, then a frame that
differs from the last one with it), and the player's memory at its peak during the scan
(VmRSS with its anonymous and file-backed parts, sampled every 20 ms, and VmHWM).
"""

import argparse
import os
import shutil
import sqlite3
import statistics
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_scan  # noqa: E402  (the corpus and its hard-linked copies)

CORPUS_FILES = 2000
# Screen places: the library menu's tiles, the title bar's back and menu buttons.
TILES = {"all_tracks": (127, 362), "artists": (92, 547), "albums": (242, 619),
         "genres": (92, 692)}
BACK = (30, 36)
MENU = (440, 36)
SCAN_END = "sendMsgEnd:dismissView MediaScannerView"
DISMISSED = "onInactivate"
FRAME_BYTES = 480 * 800 * 4
RSS_PERIOD_S = 0.02
QUIET_S = 0.4        # no new frame for this long: the screen is still
FRAME_TIMEOUT_S = 30  # a tap's frame, at the latest

# Linux input events as the touch screen sends them (struct input_event on 64 bits).
EV_SYN, EV_KEY, EV_ABS = 0, 1, 3
ABS_MT_TOUCH_MAJOR, ABS_MT_POSITION_X, ABS_MT_POSITION_Y, BTN_TOUCH = 48, 53, 54, 330

# English already chosen and the backlight never switched off (notes of an earlier start):
# the player starts on the now-playing screen, and a scan of any length leaves it lit.
NOTES = {"system_language_id": 0, "system_backlight_off_time": -1}
DONE = "/data/bench-browse.done"

SCRIPT = """\
expect-log "main#####################"
settle 500
card insert 2 {card}
expect-log "sdcard arrive"
settle 450
tap 133 460
expect-log "sendMsgEnd:dismissView MediaScannerView" 7200000
settle 450 600000
swipe 60 240 380 240 200
expect-log "playing id =4096"
settle 450
expect-file {done} done 86400000
quit
"""


def event(kind, code, value):
    now = time.time()
    return struct.pack("qqHHi", int(now), int((now % 1) * 1e6), kind, code, value)


class Screen:
    """The player's touch screen and presented frames, below the device root."""

    def __init__(self, root):
        self.state = os.path.join(root, "dev/graphics/fb0.state")
        self.touch = os.open(os.path.join(root, "dev/input/event0"), os.O_WRONLY)

    def close(self):
        os.close(self.touch)

    def frame(self):
        try:
            with open(self.state) as f:
                return int(f.read().split()[1])
        except (OSError, ValueError, IndexError):
            return -1

    def press(self, x, y):
        os.write(self.touch, event(EV_ABS, ABS_MT_POSITION_X, x) +
                 event(EV_ABS, ABS_MT_POSITION_Y, y) + event(EV_ABS, ABS_MT_TOUCH_MAJOR, 1) +
                 event(EV_SYN, 0, 0))

    def release(self):
        os.write(self.touch, event(EV_KEY, BTN_TOUCH, 0) + event(EV_SYN, 0, 0))

    def still(self, timeout=600):
        """Waits until no frame came for QUIET_S."""
        end = time.monotonic() + timeout
        frame, since = self.frame(), time.monotonic()
        while time.monotonic() < end:
            time.sleep(0.01)
            now_frame = self.frame()
            if now_frame != frame:
                frame, since = now_frame, time.monotonic()
            elif time.monotonic() - since >= QUIET_S:
                return
        sys.exit("bench-browse: the screen did not come to rest")

    def tap(self, x, y):
        """A tap whose press has settled; milliseconds from the release to the next frame."""
        self.press(x, y)
        time.sleep(0.08)
        self.still()
        before = self.frame()
        start = time.monotonic()
        self.release()
        end = start + FRAME_TIMEOUT_S
        while self.frame() == before:
            if time.monotonic() > end:
                sys.exit("bench-browse: no frame after a tap")
            time.sleep(0.0002)
        took = (time.monotonic() - start) * 1000
        self.still()
        return took


class LogFollower:
    """Reads a growing log from where it last stopped; `seen` holds, for each text looked
    for, the offset of its latest appearance."""

    def __init__(self, path, texts):
        self.path, self.texts, self.offset, self.tail, self.seen = path, texts, 0, b"", {}

    def poll(self):
        try:
            with open(self.path, "rb") as f:
                f.seek(self.offset)
                chunk = f.read()
        except OSError:
            return
        text = self.tail + chunk
        start = self.offset - len(self.tail)
        for wanted in self.texts:
            at = text.rfind(wanted)
            if at >= 0:
                self.seen[wanted] = start + at
        self.offset += len(chunk)
        self.tail = text[-200:]


def player_pid(sim_pid):
    """The player program player-sim started (its child)."""
    try:
        with open(f"/proc/{sim_pid}/task/{sim_pid}/children") as f:
            children = f.read().split()
        return int(children[0]) if children else None
    except (OSError, ValueError):
        return None


def memory(pid):
    """VmRSS, RssAnon, RssFile and VmHWM of a process, kB."""
    values = {}
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                key, _, rest = line.partition(":")
                if key in ("VmRSS", "RssAnon", "RssFile", "VmHWM"):
                    values[key] = int(rest.split()[0])
    except (OSError, ValueError, IndexError):
        pass
    return values


def frame_bytes(root, state):
    """The pixels of the latest presented frame (state: the fb0.state line's fields)."""
    try:
        with open(os.path.join(root, "dev/graphics/fb0"), "rb") as f:
            f.seek(int(state[3]) * FRAME_BYTES)
            return f.read(FRAME_BYTES)
    except (OSError, ValueError, IndexError):
        return b""


def read_state(root):
    try:
        with open(os.path.join(root, "dev/graphics/fb0.state")) as f:
            return f.read().split()
    except OSError:
        return []


def watch_scan(root, log, proc, timeout):
    """Follows a scan in player-sim to the scanning dialog's close. Returns the seconds
    from the start to the scanner's end, the milliseconds from the scanner's end to the
    first presented frame without the dialog, and the memory at the scan's peak."""
    follower = LogFollower(log, [SCAN_END.encode(), DISMISSED.encode()])
    begin = time.monotonic()
    end = begin + timeout
    pid, peak, next_sample = None, {}, 0.0
    ended = reference = shown = shown_state = None
    while time.monotonic() < end:
        if proc.poll() is not None:
            sys.exit(f"bench-browse: player-sim ended ({proc.returncode}); see {log}")
        now = time.monotonic()
        if pid is None:
            pid = player_pid(proc.pid)
        if pid is not None and now >= next_sample:
            sample = memory(pid)
            if sample.get("VmRSS", 0) > peak.get("VmRSS", 0):
                peak = sample
            peak["VmHWM"] = max(peak.get("VmHWM", 0), sample.get("VmHWM", 0))
            next_sample = now + RSS_PERIOD_S
        # The frame before the log: a frame read before the log holds the dismissal still
        # shows the dialog, and is the one the frames after it are compared with.
        state = read_state(root)
        if state[1:2] != shown_state:
            shown_state, shown = state[1:2], frame_bytes(root, state)
        follower.poll()
        scan_end = follower.seen.get(SCAN_END.encode())
        if ended is None and scan_end is not None:
            ended = now
        dismissed = scan_end is not None and follower.seen.get(DISMISSED.encode(), -1) > scan_end
        if not dismissed:
            reference = shown
        elif shown != reference:
            return ended - begin, (time.monotonic() - ended) * 1000, peak
        time.sleep(0.0005)
        time.sleep(0.0005)
    sys.exit(f"bench-browse: the scanning dialog did not close; see {log}")


def wait_log(log, text, proc, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if proc.poll() is not None:
            sys.exit(f"bench-browse: player-sim ended ({proc.returncode}); see {log}")
        try:
            with open(log, errors="replace") as f:
                if text in f.read():
                    return
        except OSError:
            pass
        time.sleep(0.2)
    sys.exit(f"bench-browse: no \"{text}\" in {log}")


def measure(args, files, card):
    root = os.path.join(args.work, f"root-{files}")
    shutil.rmtree(root, ignore_errors=True)
    subprocess.run([args.device_image, root, "--tools", args.tools], check=True,
                   stdout=subprocess.DEVNULL)
    os.makedirs(os.path.join(root, "data/zelio"), exist_ok=True)
    notes = sqlite3.connect(os.path.join(root, "data/zelio/system.db"))
    notes.execute("create table if not exists zelio(ID integer primary key autoincrement, "
                  "name char(32), content char(96))")
    notes.executemany("insert into zelio(name, content) values (?, ?)",
                      [(name, str(value)) for name, value in NOTES.items()])
    notes.commit()
    notes.close()
    script = os.path.join(args.work, f"browse-{files}.sim")
    with open(script, "w") as f:
        f.write(SCRIPT.format(card=card, done=DONE))
    log = os.path.join(root, "sim/player.log")
    proc = subprocess.Popen([args.sim, "--root", root, "--headless", "--script", script],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    taps = {}
    try:
        scanned, closed_ms, peak = watch_scan(root, log, proc, 7200)
        print(f"bench-browse: {files} files scanned in {scanned:.1f} s; the dialog closed "
              f"{closed_ms:.1f} ms after the scanner's end; peak VmRSS "
              f"{peak.get('VmRSS', 0) / 1024:.1f} MB (RssAnon {peak.get('RssAnon', 0) / 1024:.1f}"
              f", RssFile {peak.get('RssFile', 0) / 1024:.1f}), VmHWM "
              f"{peak.get('VmHWM', 0) / 1024:.1f} MB", flush=True)
        if args.scan_only:
            with open(root + DONE, "w") as f:
                f.write("done\n")
            proc.wait(timeout=600)
            return scanned, closed_ms, peak, taps
        wait_log(log, "playing id =4096", proc, 900)
        screen = Screen(root)
        screen.still()
        for _ in range(args.runs):
            for name, (x, y) in TILES.items():
                taps.setdefault(name, []).append(screen.tap(x, y))
                screen.tap(*BACK)
            screen.tap(*TILES["albums"])
            taps.setdefault("cover_grid", []).append(screen.tap(*MENU))
            screen.tap(*BACK)
        screen.close()
        with open(root + DONE, "w") as f:
            f.write("done\n")
        proc.wait(timeout=60)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    return scanned, closed_ms, peak, {name: statistics.median(values)
                                      for name, values in taps.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sim", required=True, help="the player-sim program")
    parser.add_argument("--device-image", required=True, help="scripts/device-image")
    parser.add_argument("--tools", required=True, help="folder of the image's data tools")
    parser.add_argument("--dsf-tool", required=True, help="the zelio-corpus-dsf program")
    parser.add_argument("--corpus", required=True, help="folder of the corpus (kept)")
    parser.add_argument("--files", default="100000",
                        help="library sizes, comma-separated multiples of 2000")
    parser.add_argument("--runs", type=int, default=5, help="taps on each list")
    parser.add_argument("--jobs", type=int, default=min(6, os.cpu_count() or 4))
    parser.add_argument("--scan-only", action="store_true",
                        help="measure the scan (dialog close, memory) without the taps")
    args = parser.parse_args()
    sizes = [int(n) for n in args.files.split(",")]
    if any(n < CORPUS_FILES or n % CORPUS_FILES for n in sizes):
        parser.error(f"--files takes multiples of {CORPUS_FILES}")

    bench_scan.build_corpus(args.corpus, CORPUS_FILES, args.dsf_tool, args.jobs)
    args.work = tempfile.mkdtemp(prefix="zelio-browse-")
    results = []
    try:
        for files in sizes:
            copies = files // CORPUS_FILES
            card = (os.path.join(args.corpus, "card") if copies == 1 else
                    os.path.join(bench_scan.grow(args.corpus, copies), "card"))
            shutil.rmtree(os.path.join(card, ".audio_data"), ignore_errors=True)
            found = bench_scan.count_audio(card)
            print(f"bench-browse: {found} files, scanning in player-sim", flush=True)
            results.append((found, *measure(args, found, card)))
            shutil.rmtree(os.path.join(card, ".audio_data"), ignore_errors=True)
    finally:
        shutil.rmtree(args.work, ignore_errors=True)

    print("\nthe scan in player-sim: start to the scanner's end, its end to the dialog's "
          "close, the player's memory at the scan's peak (MB)")
    print(f"{'files':>8} {'scan s':>8} {'close ms':>9} {'VmRSS':>7} {'RssAnon':>8} "
          f"{'RssFile':>8} {'VmHWM':>7}")
    for found, scanned, closed_ms, peak, _ in results:
        mb = [peak.get(k, 0) / 1024 for k in ("VmRSS", "RssAnon", "RssFile", "VmHWM")]
        print(f"{found:8} {scanned:8.1f} {closed_ms:9.1f} {mb[0]:7.1f} {mb[1]:8.1f} "
              f"{mb[2]:8.1f} {mb[3]:7.1f}")
    if args.scan_only:
        return
    names = ["all_tracks", "albums", "cover_grid", "artists", "genres"]
    print(f"\ntap on the tile (cover grid: the menu button) to the next presented frame, "
          f"median of {args.runs}, ms")
    print(f"{'files':>8} " + " ".join(f"{n:>11}" for n in names))
    for found, _, _, _, taps in results:
        print(f"{found:8} " + " ".join(f"{taps[n]:11.1f}" for n in names))


if __name__ == "__main__":
    main()
