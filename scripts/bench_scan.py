#!/usr/bin/env python3
"""The library-scan benchmark against Debian's MPD (run through scripts/bench-scan).

Builds a corpus of clips of the freely licensed music of Debian's fb-music-high, asc-music
and singularity-music packages, in the formats the player reads (FLAC 16 and 24 bit, MP3,
AAC, ALAC, Ogg Vorbis, Opus, WAV, DSF) with covers embedded and in folders; runs the
project's scan benchmark on it and MPD's full and no-change database update on the same
folder (a private configuration, its database in a temporary folder); prints files per
second and the ratios.
"""

import argparse
import concurrent.futures
import json
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

MUSIC = [
    # (package, folder, artist as the package's copyright file names it)
    ("fb-music-high", "/usr/share/games/frozen-bubble/snd", "Matthias Le Bidan"),
    ("asc-music", "/usr/share/games/asc/music", "Michael Kievernagel"),
    ("singularity-music", "/usr/share/games/singularity/music", "Max McCracken"),
]
SOURCE_EXTENSIONS = (".ogg", ".mp3", ".xm", ".flac", ".wav")
CORPUS_VERSION = "3"

# (name, extension, ffmpeg arguments, takes an embedded cover)
FORMATS = [
    ("flac16", "flac", ["-c:a", "flac", "-sample_fmt", "s16"], True),
    ("flac24", "flac", ["-c:a", "flac", "-sample_fmt", "s32", "-bits_per_raw_sample", "24",
                        "-ar", "96000"], True),
    ("mp3", "mp3", ["-c:a", "libmp3lame", "-q:a", "2", "-id3v2_version", "3"], True),
    ("aac", "m4a", ["-c:a", "aac", "-b:a", "256k"], True),
    ("alac", "m4a", ["-c:a", "alac"], True),
    ("ogg", "ogg", ["-c:a", "libvorbis", "-q:a", "5"], False),
    ("opus", "opus", ["-c:a", "libopus", "-b:a", "128k"], False),
    ("wav", "wav", ["-c:a", "pcm_s16le"], False),
    ("dsf", "dsf", None, False),
]


def run(argv, **kw):
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)


def sources():
    found = []
    for package, folder, artist in MUSIC:
        for dirpath, _, names in os.walk(folder):
            for name in sorted(names):
                if name.lower().endswith(SOURCE_EXTENSIONS):
                    found.append((os.path.join(dirpath, name), artist, package))
    if not found:
        sys.exit("bench-scan: no music found; are the music packages installed?")
    return sorted(found)


def duration_of(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                          "csv=p=0", path], check=True, capture_output=True, text=True).stdout
    return float(out.strip() or 0)


def build_corpus(corpus, files, dsf_tool, jobs):
    """2000 files: albums of 10 tracks, one format per album, covers on 3 albums in 4."""
    stamp = os.path.join(corpus, ".complete")
    wanted = f"{CORPUS_VERSION} {files}"
    if os.path.exists(stamp) and open(stamp).read() == wanted:
        return
    shutil.rmtree(corpus, ignore_errors=True)
    work = os.path.join(corpus, ".work")
    card = os.path.join(corpus, "card")
    os.makedirs(work)
    print(f"bench-scan: building a corpus of {files} files in {corpus}", flush=True)

    # Decode every piece once (44.1 kHz stereo), and make the cover pictures.
    pieces = []
    for i, (path, artist, package) in enumerate(sources()):
        wav = os.path.join(work, f"src{i}.wav")
        run(["ffmpeg", "-y", "-i", path, "-ac", "2", "-ar", "44100", "-t", "900", wav])
        title = os.path.splitext(os.path.basename(path))[0]
        pieces.append((wav, duration_of(wav), title, artist, package))
    covers = {
        "large.jpg": ["-f", "lavfi", "-i", "mandelbrot=s=1000x1000", "-frames:v", "1", "-q:v", "3"],
        "medium.jpg": ["-f", "lavfi", "-i", "testsrc2=s=600x600", "-frames:v", "1", "-q:v", "4"],
        "small.png": ["-f", "lavfi", "-i", "cellauto=s=300x300", "-frames:v", "1"],
    }
    for name, args in covers.items():
        run(["ffmpeg", "-y", *args, os.path.join(work, name)])

    jobs_list = []
    albums = (files + 9) // 10
    for album in range(albums):
        fmt, ext, codec, embeds = FORMATS[album % len(FORMATS)]
        artist_index = album % 37
        folder = os.path.join(card, f"Artist {artist_index:02d}", f"Album {album:03d} ({fmt})")
        os.makedirs(folder, exist_ok=True)
        kind = album % 4
        embedded = None
        if kind == 0:
            shutil.copy(os.path.join(work, "medium.jpg"), os.path.join(folder, "cover.jpg"))
        elif kind == 1:
            if embeds:
                embedded = os.path.join(work, "large.jpg" if album % 8 == 1 else "medium.jpg")
            else:
                shutil.copy(os.path.join(work, "large.jpg"), os.path.join(folder, "folder.jpg"))
        elif kind == 2:
            shutil.copy(os.path.join(work, "small.png"), os.path.join(folder, "front.png"))
        for track in range(10):
            n = album * 10 + track
            if n >= files:
                break
            wav, length, title, artist, _ = pieces[n % len(pieces)]
            seconds = 4.0 if fmt == "dsf" else 12.0
            start = (album * 31 + track * 17) % max(1, int(length - seconds - 1))
            tags = {"title": f"{title} ({track + 1})", "artist": artist,
                    "album": f"Album {album:03d}", "track": f"{track + 1}/10",
                    "date": str(1990 + album % 30), "genre": ["Soundtrack", "Electronic",
                                                               "Ambient"][album % 3]}
            out = os.path.join(folder, f"{track + 1:02d} {title}.{ext}")
            jobs_list.append((wav, start, seconds, codec, tags, out, embedded, fmt))

    def make(job):
        wav, start, seconds, codec, tags, out, embedded, fmt = job
        if fmt == "dsf":
            raw = out + ".raw"
            run(["ffmpeg", "-y", "-ss", str(start), "-t", str(seconds), "-i", wav, "-f", "s16le",
                 "-ac", "2", "-ar", "44100", raw])
            frames = {"TIT2": tags["title"], "TPE1": tags["artist"], "TALB": tags["album"],
                      "TRCK": tags["track"], "TCON": tags["genre"]}
            run([dsf_tool, raw, "44100", out, *[f"{k}={v}" for k, v in frames.items()]])
            os.remove(raw)
            return
        argv = ["ffmpeg", "-y", "-ss", str(start), "-t", str(seconds), "-i", wav]
        if embedded:
            argv += ["-i", embedded, "-map", "0:a", "-map", "1:v", "-c:v", "copy",
                     "-disposition:v", "attached_pic"]
        argv += codec
        for key, value in tags.items():
            argv += ["-metadata", f"{key}={value}"]
        run(argv + [out])

    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        list(pool.map(make, jobs_list))
    shutil.rmtree(work)
    with open(stamp, "w") as f:
        f.write(wanted)


def grow(corpus, copies):
    """A library `copies` times the corpus, made of hard links (no more disk, same cache)."""
    big = os.path.join(corpus, f"big{copies}")
    stamp = os.path.join(big, ".complete")
    if os.path.exists(stamp):
        return big
    shutil.rmtree(big, ignore_errors=True)
    os.makedirs(os.path.join(big, "card"))
    for i in range(copies):
        run(["cp", "-al", os.path.join(corpus, "card"), os.path.join(big, "card", f"Copy {i:02d}")])
    open(stamp, "w").close()
    return big


def count_audio(card):
    n = 0
    exts = (".flac", ".mp3", ".m4a", ".ogg", ".opus", ".wav", ".dsf")
    for dirpath, dirs, names in os.walk(card):
        dirs[:] = [d for d in dirs if not d.startswith(".")]
        n += sum(1 for name in names if name.lower().endswith(exts) and not name.startswith("."))
    return n


def project(bench, card, filters):
    env = dict(os.environ, ZELIO_SCAN_CORPUS=card)
    out = subprocess.run([bench, f"--benchmark_filter={filters}", "--benchmark_format=json"],
                         check=True, capture_output=True, text=True, env=env).stdout
    results = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            results[b["run_name"]] = b["items_per_second"]
    return results


class Mpd:
    """MPD as a black box: a private configuration and database, its protocol on a socket."""

    def __init__(self, music):
        self.dir = tempfile.mkdtemp(prefix="zelio-mpd-")
        self.socket = os.path.join(self.dir, "socket")
        conf = os.path.join(self.dir, "mpd.conf")
        with open(conf, "w") as f:
            f.write(f'music_directory "{music}"\n'
                    f'db_file "{self.dir}/database"\n'
                    f'log_file "{self.dir}/log"\n'
                    f'state_file "{self.dir}/state"\n'
                    f'bind_to_address "{self.socket}"\n'
                    'auto_update "no"\n'
                    'zeroconf_enabled "no"\n'
                    'audio_output {\n type "null"\n name "null"\n}\n')
        self.start = time.monotonic()
        self.proc = subprocess.Popen(["mpd", "--no-daemon", conf], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        self.conn = None
        for _ in range(5000):
            try:
                self.conn = socket.socket(socket.AF_UNIX)
                self.conn.connect(self.socket)
                break
            except OSError:
                self.conn.close()
                self.conn = None
                time.sleep(0.001)
        if self.conn is None:
            self.close()
            sys.exit("bench-scan: mpd did not start")
        self.reader = self.conn.makefile("r")
        self.reader.readline()  # OK MPD version

    def command(self, text):
        self.conn.sendall((text + "\n").encode())
        lines = []
        while True:
            line = self.reader.readline()
            if not line or line.startswith("OK") or line.startswith("ACK"):
                return lines
            lines.append(line.strip())

    def updating(self):
        return any(line.startswith("updating_db:") for line in self.command("status"))

    def wait_update(self):
        while self.updating():
            self.command("idle update")

    def songs(self):
        for line in self.command("stats"):
            if line.startswith("songs:"):
                return int(line.split(":")[1])
        return 0

    def close(self):
        if self.conn:
            self.conn.close()
        self.proc.terminate()
        self.proc.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


def mpd_startup(runs):
    """Seconds MPD takes from its start to an idle database on an empty folder."""
    empty = tempfile.mkdtemp(prefix="zelio-mpd-empty-")
    times = []
    for _ in range(runs):
        mpd = Mpd(empty)
        mpd.wait_update()
        times.append(time.monotonic() - mpd.start)
        mpd.close()
    shutil.rmtree(empty, ignore_errors=True)
    return statistics.median(times)


def mpd_runs(card, files, runs, startup):
    """Files per second of the full update (from a new database, MPD's own start-up on an
    empty folder taken off) and of the no-change update."""
    full, unchanged = [], []
    for _ in range(runs):
        mpd = Mpd(card)
        mpd.wait_update()  # a new database is filled at startup
        full.append(max(1e-3, time.monotonic() - mpd.start - startup))
        songs = mpd.songs()
        begin = time.monotonic()
        mpd.command("update")
        mpd.wait_update()
        unchanged.append(time.monotonic() - begin)
        mpd.close()
        if songs < files:
            print(f"bench-scan: mpd stored {songs} of {files} files", file=sys.stderr)
    return files / statistics.median(full), files / statistics.median(unchanged)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench", required=True, help="the bench_media_scan program")
    parser.add_argument("--dsf-tool", required=True, help="the zelio-corpus-dsf program")
    parser.add_argument("--corpus", required=True, help="folder of the corpus (kept)")
    parser.add_argument("--files", type=int, default=2000)
    parser.add_argument("--big", type=int, default=10, help="copies for the large rescan")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--big-runs", type=int, default=1,
                        help="MPD runs on the large library (its full update is slow)")
    args = parser.parse_args()

    build_corpus(args.corpus, args.files, args.dsf_tool, os.cpu_count() or 4)
    card = os.path.join(args.corpus, "card")
    files = count_audio(card)
    ours = project(args.bench, card, "BM_FirstScan|BM_RescanUnchangedCard|BM_ProbeEveryFileOnce")
    shutil.rmtree(os.path.join(card, ".audio_data"), ignore_errors=True)
    startup = mpd_startup(args.runs)
    mpd_full, mpd_unchanged = mpd_runs(card, files, args.runs, startup)

    ours_big, mpd_big_unchanged, big_files = {}, 0, 0
    if args.big > 1:
        big = os.path.join(grow(args.corpus, args.big), "card")
        big_files = count_audio(big)
        ours_big = project(args.bench, big, "BM_RescanUnchangedCard")
        shutil.rmtree(os.path.join(big, ".audio_data"), ignore_errors=True)
        _, mpd_big_unchanged = mpd_runs(big, big_files, args.big_runs, startup)

    first = ours.get("BM_FirstScan/0/iterations:1/repeats:5/manual_time", 0)
    serial = ours.get("BM_FirstScan/1/iterations:1/repeats:5/manual_time", 0)
    rescan = ours.get("BM_RescanUnchangedCard/iterations:1/repeats:5/manual_time", 0)
    probe = ours.get("BM_ProbeEveryFileOnce/iterations:1/repeats:5/real_time", 0)
    rescan_big = ours_big.get("BM_RescanUnchangedCard/iterations:1/repeats:5/manual_time", 0)
    print(f"\ncorpus: {files} files ({card}); large library: {big_files} files; "
          f"median of {args.runs} runs; files per second")
    rows = [
        ("first scan, workers", first, mpd_full, probe),
        ("first scan, serial", serial, mpd_full, probe),
        ("no-change rescan", rescan, mpd_unchanged, None),
    ]
    if big_files:
        rows.append((f"no-change rescan, {big_files} files", rescan_big, mpd_big_unchanged, None))
    print(f"{'work':34} {'project':>10} {'MPD':>10} {'vs MPD':>8} {'probe floor':>12} {'vs floor':>9}")
    for name, value, mpd, floor in rows:
        line = f"{name:34} {value:10.0f} {mpd:10.0f} {value / mpd if mpd else 0:8.2f}"
        if floor:
            line += f" {floor:12.0f} {value / floor:9.2f}"
        print(line)
    print(f"(MPD's start-up on an empty folder, {startup * 1000:.0f} ms, is taken off its full "
          "update; the project's scans leave out the scan's fixed 100 ms pause)")


if __name__ == "__main__":
    main()
