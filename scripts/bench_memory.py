#!/usr/bin/env python3
"""The player's memory in player-sim with a large library (run through scripts/bench-memory).

A card of real audio files (the scan benchmark's corpus, hard-linked to the size), a fresh
device image, the player started in player-sim, English chosen, the card put in and
scanned. The player process's VmRSS, RssAnon and RssFile (/proc/PID/status) are sampled
every 20 ms: their peak during the scan; idle on the now-playing screen after it (the
median of two seconds, the scanner's end three seconds past); and their peak while each
library list is open, flung to its end, its fast-move bar dragged to the bottom and back.
Prints the figures beside the goals, MB (2^20 bytes).
"""

import argparse
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_browse  # noqa: E402  (the touch screen, the notes, the log waits)
import bench_scan  # noqa: E402  (the corpus and its hard-linked copies)

GOALS_MB = {"scan peak": 64, "idle": 40, "browsing": 48}
SAMPLE_S = 0.02
FLINGS = 12          # flings up on each list
BAR_X = 440          # the fast-move bar, from its top to its bottom end
BAR_TOP, BAR_BOTTOM = 100, 740
IDLE_DONE = "/data/bench-memory.idle"
DONE = "/data/bench-memory.done"

SCRIPT = """\
expect-log "main#####################"
settle 500
card insert 2 {card}
expect-log "sdcard arrive"
settle 450
tap 133 460
expect-log "sendMsgEnd:dismissView MediaScannerView" 7200000
settle 450 600000
expect-file {idle} done 86400000
swipe 60 240 380 240 200
expect-log "playing id =4096"
expect-file {done} done 86400000
quit
"""


def status_kb(pid):
    """VmRSS, RssAnon and RssFile of a process, kB; None once it has gone."""
    fields = {}
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                name, _, value = line.partition(":")
                if name in ("VmRSS", "RssAnon", "RssFile"):
                    fields[name] = int(value.split()[0])
    except OSError:
        return None
    return (fields.get("VmRSS", 0), fields.get("RssAnon", 0), fields.get("RssFile", 0))


def child_named(parent, name):
    """The pid of `parent`'s child process called `name`, or None."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        comm = stat[stat.index("(") + 1:stat.rindex(")")]
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        if ppid == parent and comm == name:
            return int(entry)
    return None


class Sampler(threading.Thread):
    """Samples a process's memory; each sample goes to the phase named when it was taken."""

    def __init__(self, pid):
        super().__init__(daemon=True)
        self.pid, self.phase, self.samples = pid, None, {}
        self.running = True

    def run(self):
        while self.running:
            figures = status_kb(self.pid)
            if figures is None:
                return
            if self.phase is not None:
                self.samples.setdefault(self.phase, []).append(figures)
            time.sleep(SAMPLE_S)

    def peak(self, phase):
        return max(self.samples.get(phase, [(0, 0, 0)]))

    def median(self, phase):
        values = self.samples.get(phase, [(0, 0, 0)])
        return sorted(values)[len(values) // 2]


def settle(screen, timeout=15):
    """Waits until no frame came for a while, or `timeout` s: a list may keep moving."""
    end = time.monotonic() + timeout
    frame, since = screen.frame(), time.monotonic()
    while time.monotonic() < end:
        time.sleep(0.01)
        if screen.frame() != frame:
            frame, since = screen.frame(), time.monotonic()
        elif time.monotonic() - since >= bench_browse.QUIET_S:
            return


def drag(screen, start, end, steps, pause_s):
    screen.press(*start)
    for i in range(1, steps + 1):
        time.sleep(pause_s)
        screen.press(start[0] + (end[0] - start[0]) * i // steps,
                     start[1] + (end[1] - start[1]) * i // steps)
    screen.release()


def browse(screen, sampler, name, opening):
    """Opens a list, flings it, drags its fast-move bar down and up, and closes it."""
    sampler.phase = name
    for place in opening:
        screen.press(*place)
        time.sleep(0.08)
        screen.release()
        settle(screen)
    for _ in range(FLINGS):
        drag(screen, (240, 700), (240, 160), 6, 0.008)
        settle(screen)
    drag(screen, (BAR_X, BAR_TOP), (BAR_X, BAR_BOTTOM), 40, 0.02)
    settle(screen)
    drag(screen, (BAR_X, BAR_BOTTOM), (BAR_X, BAR_TOP), 40, 0.02)
    settle(screen)
    screen.press(*bench_browse.BACK)
    time.sleep(0.08)
    screen.release()
    settle(screen)
    sampler.phase = None


def write_notes(root):
    os.makedirs(os.path.join(root, "data/zelio"), exist_ok=True)
    notes = sqlite3.connect(os.path.join(root, "data/zelio/system.db"))
    notes.execute("create table if not exists zelio(ID integer primary key autoincrement, "
                  "name char(32), content char(96))")
    notes.executemany("insert into zelio(name, content) values (?, ?)",
                      [(name, str(value)) for name, value in bench_browse.NOTES.items()])
    notes.commit()
    notes.close()


def find_player(proc, timeout=60):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        pid = child_named(proc.pid, "player")
        if pid is not None:
            return pid
        if proc.poll() is not None:
            break
        time.sleep(0.01)
    sys.exit("bench-memory: the player did not start")


def run_lists(root, sampler, proc, log):
    bench_browse.wait_log(log, "playing id =4096", proc, 900)
    screen = bench_browse.Screen(root)
    screen.still()
    tiles = bench_browse.TILES
    for name, place in tiles.items():
        browse(screen, sampler, name, [place])
    browse(screen, sampler, "cover_grid", [tiles["albums"], bench_browse.MENU])
    screen.press(*bench_browse.BACK)
    time.sleep(0.08)
    screen.release()
    settle(screen)
    screen.close()


def measure(args, card):
    root = os.path.join(args.work, "root")
    shutil.rmtree(root, ignore_errors=True)
    subprocess.run([args.device_image, root, "--tools", args.tools], check=True,
                   stdout=subprocess.DEVNULL)
    write_notes(root)
    script = os.path.join(args.work, "memory.sim")
    with open(script, "w") as f:
        f.write(SCRIPT.format(card=card, idle=IDLE_DONE, done=DONE))
    log = os.path.join(root, "sim/player.log")
    proc = subprocess.Popen([args.sim, "--root", root, "--headless", "--script", script],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        sampler = Sampler(find_player(proc))
        sampler.phase = "scan peak"
        sampler.start()
        bench_browse.wait_log(log, "sendMsgEnd:dismissView MediaScannerView", proc, 7200)
        sampler.phase = None
        bench_browse.Screen(root).still()
        time.sleep(3)
        sampler.phase = "idle"
        time.sleep(2)
        sampler.phase = None
        if args.smaps:
            shutil.copyfile(f"/proc/{sampler.pid}/smaps", args.smaps)
        with open(root + IDLE_DONE, "w") as f:
            f.write("done\n")
        try:
            run_lists(root, sampler, proc, log)
        except (OSError, SystemExit) as error:  # the player or player-sim ended early
            print(f"bench-memory: the lists were not all browsed ({error}); see {log}",
                  flush=True)
            sampler.phase = None
        with open(root + DONE, "w") as f:
            f.write("done\n")
        try:
            proc.wait(timeout=60)
        except subprocess.TimeoutExpired:
            pass
        sampler.running = False
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    return sampler


def mb(kb):
    return kb / 1024.0


def report(sampler, files):
    lists = ["all_tracks", "albums", "cover_grid", "artists", "genres"]
    rows = [("scan peak", sampler.peak("scan peak")), ("idle", sampler.median("idle"))]
    rows += [(f"browsing {name}", sampler.peak(name)) for name in lists]
    browsing = max(sampler.peak(name) for name in lists)
    print(f"\nthe player's memory in player-sim, {files} files, MB (peak VmRSS and its parts)")
    print(f"{'state':<22} {'VmRSS':>8} {'RssAnon':>8} {'RssFile':>8} {'goal':>6}")
    for state, (rss, anon, file_) in rows:
        if rss == 0:
            print(f"{state:<22} {'not measured':>26}")
            continue
        goal = GOALS_MB.get("browsing" if state.startswith("browsing") else state)
        verdict = "meets its goal" if mb(rss) <= goal else "MISSES its goal"
        print(f"{state:<22} {mb(rss):8.1f} {mb(anon):8.1f} {mb(file_):8.1f} {goal:6} {verdict}")
    print(f"{'browsing (any list)':<22} {mb(browsing[0]):8.1f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sim", required=True, help="the player-sim program")
    parser.add_argument("--device-image", required=True, help="scripts/device-image")
    parser.add_argument("--tools", required=True, help="folder of the image's data tools")
    parser.add_argument("--dsf-tool", required=True, help="the zelio-corpus-dsf program")
    parser.add_argument("--corpus", required=True, help="folder of the corpus (kept)")
    parser.add_argument("--files", type=int, default=100000,
                        help="library size, a multiple of 2000")
    parser.add_argument("--jobs", type=int, default=min(6, os.cpu_count() or 4))
    parser.add_argument("--smaps", help="where to copy the idle player's /proc/PID/smaps")
    args = parser.parse_args()
    if args.files < bench_browse.CORPUS_FILES or args.files % bench_browse.CORPUS_FILES:
        parser.error(f"--files takes a multiple of {bench_browse.CORPUS_FILES}")

    bench_scan.build_corpus(args.corpus, bench_browse.CORPUS_FILES, args.dsf_tool, args.jobs)
    args.work = tempfile.mkdtemp(prefix="zelio-memory-")
    try:
        copies = args.files // bench_browse.CORPUS_FILES
        card = (os.path.join(args.corpus, "card") if copies == 1 else
                os.path.join(bench_scan.grow(args.corpus, copies), "card"))
        shutil.rmtree(os.path.join(card, ".audio_data"), ignore_errors=True)
        found = bench_scan.count_audio(card)
        print(f"bench-memory: {found} files, scanning in player-sim", flush=True)
        sampler = measure(args, card)
        shutil.rmtree(os.path.join(card, ".audio_data"), ignore_errors=True)
    finally:
        shutil.rmtree(args.work, ignore_errors=True)
    report(sampler, found)


if __name__ == "__main__":
    main()
