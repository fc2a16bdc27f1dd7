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
    begin = time.monotonic()
    proc = subprocess.Popen([args.sim, "--root", root, "--headless", "--script", script],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_log(log, "sendMsgEnd:dismissView MediaScannerView", proc, 7200)
        scanned = time.monotonic() - begin
        wait_log(log, "playing id =4096", proc, 900)
        screen = Screen(root)
        screen.still()
        taps = {}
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
    return scanned, {name: statistics.median(values) for name, values in taps.items()}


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
            scanned, taps = measure(args, found, card)
            shutil.rmtree(os.path.join(card, ".audio_data"), ignore_errors=True)
            results.append((found, scanned, taps))
    finally:
        shutil.rmtree(args.work, ignore_errors=True)

    names = ["all_tracks", "albums", "cover_grid", "artists", "genres"]
    print(f"\ntap on the tile (cover grid: the menu button) to the next presented frame, "
          f"median of {args.runs}, ms")
    print(f"{'files':>8} {'scan s':>8} " + " ".join(f"{n:>11}" for n in names))
    for found, scanned, taps in results:
        print(f"{found:8} {scanned:8.1f} " + " ".join(f"{taps[n]:11.1f}" for n in names))


if __name__ == "__main__":
    main()
