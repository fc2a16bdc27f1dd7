#!/usr/bin/python3
"""Contact sheet of a simulator run's screenshots.

  contact_sheet.py SHOTS_DIR OUT.png [COLUMNS]

Lays every PNG of SHOTS_DIR (in name order, OUT.png itself left out) as a half-size
thumbnail with its name under it into one picture, COLUMNS (default 8) to a row, by writing
the layout as SVG and rendering it with rsvg-convert.
"""

import base64
import html
import os
import subprocess
import sys

THUMB_W, THUMB_H = 240, 400  # half of the 480 x 800 screen
GAP, CAPTION = 16, 28
BACKGROUND = "#1b1d22"


def shots(folder, out):
    skip = os.path.abspath(out)
    names = sorted(n for n in os.listdir(folder) if n.lower().endswith(".png"))
    return [os.path.join(folder, n) for n in names if os.path.abspath(os.path.join(folder, n)) != skip]


def svg(paths, columns):
    rows = (len(paths) + columns - 1) // columns
    cell_w, cell_h = THUMB_W + GAP, THUMB_H + CAPTION + GAP
    width, height = columns * cell_w + GAP, max(rows, 1) * cell_h + GAP
    parts = [
        f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
        f'width="{width}" height="{height}">',
        f'<rect width="{width}" height="{height}" fill="{BACKGROUND}"/>',
    ]
    for index, path in enumerate(paths):
        x = GAP + (index % columns) * cell_w
        y = GAP + (index // columns) * cell_h
        with open(path, "rb") as f:
            data = base64.b64encode(f.read()).decode("ascii")
        name = html.escape(os.path.splitext(os.path.basename(path))[0])
        parts.append(f'<rect x="{x - 1}" y="{y - 1}" width="{THUMB_W + 2}" height="{THUMB_H + 2}" '
                     'fill="none" stroke="#50545c"/>')
        parts.append(f'<image x="{x}" y="{y}" width="{THUMB_W}" height="{THUMB_H}" '
                     f'preserveAspectRatio="none" xlink:href="data:image/png;base64,{data}"/>')
        parts.append(f'<text x="{x + THUMB_W // 2}" y="{y + THUMB_H + 20}" fill="#dcdcdc" '
                     f'font-family="DejaVu Sans" font-size="15" text-anchor="middle">{name}</text>')
    parts.append("</svg>")
    return "\n".join(parts)


def main():
    usage = "usage: contact_sheet.py SHOTS_DIR OUT.png [COLUMNS]\n"
    args = sys.argv[1:]
    if any(a in ("--help", "-h") for a in args):
        sys.stdout.write(usage)
        return 0
    problem = None
    if len(args) not in (2, 3):
        problem = "SHOTS_DIR and OUT.png are needed"
    elif not os.path.isdir(args[0]):
        problem = "no folder " + args[0]
    elif len(args) == 3 and not (args[2].isdigit() and int(args[2]) > 0):
        problem = "COLUMNS is a positive number"
    if problem:
        sys.stderr.write("contact_sheet.py: %s\ncontact_sheet.py --help prints the usage\n" % problem)
        return 2
    folder, out = args[0], args[1]
    columns = int(args[2]) if len(args) == 3 else 8
    paths = shots(folder, out)
    if not paths:
        sys.stderr.write("contact_sheet.py: no screenshots in %s\n" % folder)
        return 1
    subprocess.run(["rsvg-convert", "--format=png", "--output", out],
                   input=svg(paths, columns).encode("utf-8"), check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
