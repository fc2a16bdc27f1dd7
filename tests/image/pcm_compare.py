#!/usr/bin/env python3
"""pcm_compare.py HOST.wav TARGET.wav: "same", or the largest difference in dBFS when the
two captures hold the same number of frames of the same format; exit 1 when they do not."""
import math
import struct
import sys
import wave


def samples(path):
    with wave.open(path, "rb") as w:
        width, frames = w.getsampwidth(), w.getnframes()
        data = w.readframes(frames)
        head = (w.getnchannels(), w.getframerate(), width, frames)
    fmt = {2: "h", 4: "i"}[width]
    return head, struct.unpack("<%d%s" % (len(data) // width, fmt), data), width


host, a, width = samples(sys.argv[1])
target, b, _ = samples(sys.argv[2])
if host != target:
    print("format or length differs: %s for %s" % (target, host))
    sys.exit(1)
if a == b:
    print("same")
    sys.exit(0)
worst = max(abs(x - y) for x, y in zip(a, b))
print("%.1f dBFS" % (20 * math.log10(worst / float(1 << (8 * width - 1)))))
