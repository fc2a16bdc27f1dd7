#!/usr/bin/python3
"""Contact sheet and sample screens of the resource file's images.

  sheet.py MANIFEST OUTDIR [TEXTS_DIR]

MANIFEST is the list respack writes with --manifest (id, width, height, PNG path). The script
writes OUTDIR/contact-sheet.png (every image with its id) and OUTDIR/screen-*.png (a few screens
put together from the images at the positions the screens draw them, with English texts), by
laying them out as SVG and rendering that with rsvg-convert.
"""

import base64
import functools
import html
import os
import subprocess
import sys

CELL_W, CELL_H, THUMB = 132, 150, 112
COLS = 12


def read_manifest(path):
    images = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) == 4 and parts[0].isdigit():
                images[int(parts[0])] = (int(parts[1]), int(parts[2]), os.path.abspath(parts[3]))
    return images


def read_texts(folder):
    texts = {}
    path = os.path.join(folder, "00-en.tsv") if folder else None
    if path and os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                if line.strip() and not line.startswith("#"):
                    key, _, value = line.rstrip("\n").partition("\t")
                    if key.isdigit():
                        texts[int(key)] = value
    return texts


@functools.lru_cache(maxsize=None)
def href(png):
    """The picture as a data URI: rsvg-convert refuses files outside the SVG's own folder."""
    with open(png, "rb") as f:
        return "data:image/png;base64," + base64.b64encode(f.read()).decode("ascii")


def render(svg_text, out_png):
    svg_path = out_png[:-4] + ".svg"
    with open(svg_path, "w", encoding="utf-8") as f:
        f.write(svg_text)
    subprocess.run(["rsvg-convert", "-o", out_png, svg_path], check=True)
    os.remove(svg_path)


def contact_sheet(images, out_png):
    ids = sorted(images)
    rows = (len(ids) + COLS - 1) // COLS
    w, h = COLS * CELL_W, rows * CELL_H
    # Mid-grey cells with a lighter lower half: light glyphs and the dark glyphs of the pressed
    # (light grey) tiles both show.
    parts = [f'<rect width="{w}" height="{h}" fill="#3a3f47"/>']
    for k, i in enumerate(ids):
        iw, ih, png = images[i]
        x, y = (k % COLS) * CELL_W, (k // COLS) * CELL_H
        s = min(1.0, THUMB / max(iw, ih))
        dw, dh = iw * s, ih * s
        parts.append(f'<rect x="{x + 4}" y="{y + 4}" width="{CELL_W - 8}" height="{CELL_H - 8}" rx="6" '
                     'fill="#15181d"/>')
        parts.append(f'<rect x="{x + 4}" y="{y + 8 + THUMB / 2}" width="{CELL_W - 8}" height="{THUMB / 2}" '
                     'fill="#969696"/>')
        parts.append(f'<image x="{x + (CELL_W - dw) / 2:.1f}" y="{y + 8 + (THUMB - dh) / 2:.1f}" '
                     f'width="{dw:.1f}" height="{dh:.1f}" href="{href(png)}"/>')
        parts.append(f'<text x="{x + CELL_W / 2}" y="{y + CELL_H - 14}" font-family="DejaVu Sans" '
                     f'font-size="13" fill="#e8eaed" text-anchor="middle">{i}  {iw}x{ih}</text>')
    render(f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}">' + "".join(parts) + "</svg>",
           out_png)


class Screen:
    """A 480 x 800 screen built from images and texts, as the views draw them."""

    def __init__(self, images, texts):
        self.images, self.texts, self.parts = images, texts, ['<rect width="480" height="800" fill="#000"/>']

    def image(self, i, x, y, w=None, h=None):
        iw, ih, png = self.images[i]
        self.parts.append(f'<image x="{x}" y="{y}" width="{w or iw}" height="{h or ih}" '
                          f'preserveAspectRatio="none" href="{href(png)}"/>')

    def rect(self, x, y, w, h, color, opacity=1.0, stroke=None):
        s = f' stroke="{stroke}"' if stroke else ""
        self.parts.append(f'<rect x="{x}" y="{y}" width="{w}" height="{h}" fill="{color}" '
                          f'fill-opacity="{opacity}"{s}/>')

    def text(self, value, x, y, size, color="#ffffff", anchor="start"):
        if isinstance(value, int):
            value = self.texts.get(value, f"#{value}")
        self.parts.append(f'<text x="{x}" y="{y + size * 0.85:.1f}" font-family="DejaVu Sans" font-size="{size}" '
                          f'fill="{color}" text-anchor="{anchor}">{html.escape(value)}</text>')

    def title_bar(self, text_id, menu=None):
        self.rect(0, 0, 480, 72, "#000")
        self.text(text_id, 240, 22, 28, anchor="middle")
        self.image(2058, 0, 0)
        if menu:
            self.image(menu, 480 - 58, 0)

    def svg(self):
        return '<svg xmlns="http://www.w3.org/2000/svg" width="480" height="800">' + "".join(self.parts) + "</svg>"


def now_playing(s):
    s.image(2314, 0, 0)
    s.image(2310, 0, 0)
    s.rect(0, 0, 480, 42, "#000", 200 / 255)
    s.text(60, 15, 9, 20)
    s.image(2317, 280, 8)
    s.text("88", 318, 9, 20)
    s.text("76%", 385, 9, 20)
    s.image(2306, 432, 11)
    s.image(2309, 447, 15)
    s.text("Blue in Green", 8, 495, 38, "#c0c0c0")
    s.text("Miles Davis", 8, 540, 31, "#808080")
    s.text("Kind of Blue", 8, 580, 31, "#808080")
    s.image(2084, 400, 567)
    s.image(2100, 30, 610, 420, 56)
    s.image(2101, 30, 610, 160, 56)
    s.image(2104, 30 + 160 - 11, 631)
    s.text("02:11", 30, 666, 18)
    s.text("24bit / 96.0khz", 240, 666, 18, anchor="middle")
    s.text("05:37", 450, 666, 18, anchor="end")
    s.image(2092, 42, 698)
    s.image(2105, 190, 698)
    s.image(2096, 345, 698)


def library_menu(s):
    s.image(2314, 0, 0)
    s.image(2064, 0, 0)
    s.text(2, 8, 38, 36, "#b4b4b4")
    tiles = [(244, 30, 217, 217, 2076, 3), (19, 254, 217, 217, 2067, 4), (244, 254, 217, 217, 2073, 7),
             (19, 478, 147, 138, 2069, 5), (173, 478, 139, 283, 2065, 6), (319, 478, 142, 283, 2078, 105),
             (19, 623, 147, 138, 2074, 107)]
    for x, y, w, h, img, cap in tiles:
        pressed = img == 2073
        if pressed:
            s.rect(x, y, w, h, "#969696")
        else:
            s.rect(x, y, w, h, "#525252")
            s.rect(x + 1, y + 1, w - 2, h - 2, "#0f0f0f")
        ix, iy = x + (w - 65) // 2, y + (h - 111) // 2
        s.image(img, ix, iy)
        s.text(cap, x + w / 2, iy + 83, 23, "#000" if pressed else "#fff", anchor="middle")


def drop_down(s):
    now_playing(s)
    s.rect(0, 0, 480, 800, "#000", 200 / 255)
    s.rect(0, 0, 480, 388, "#858585")
    rows = [(2016, [(143, 139, False), (311, 138, True)]), (2026, [(143, 121, True), (255, 122, False),
                                                                    (350, 123, False)]),
            (2005, [(143, 125, False), (311, 126, True)]), (2014, [(143, 141, False), (311, 140, True)])]
    for k, (icon, items) in enumerate(rows):
        s.rect(0, 80 * k, 126, 80, "#636363")
        s.image(icon, 40, 80 * k + 17)
        for x, t, sel in items:
            s.text(t, x, 80 * k + 32, 20, "#000" if sel else "#fff")
    for x, img in ((28, 2020), (147, 2019), (266, 2024), (385, 2022)):
        s.image(img, x, 326)
    for y in (80, 160, 240, 320, 388):
        s.image(2017, 0, y)
    s.rect(0, 388, 480, 30, "#636363")


def volume(s):
    s.rect(0, 0, 480, 800, "#000")
    s.image(2292, 52, 190)
    s.image(2141 + sorted(range(151), key=str).index(88), 52, 190)
    s.text(79, 240, 310, 28, anchor="middle")
    s.text("88", 240, 342, 72, anchor="middle")


def equaliser(s):
    s.image(2314, 0, 0)
    s.title_bar(8)
    for k, (x, y, t) in enumerate(((72, 85, 60), (213, 85, 63), (354, 85, 61), (72, 151, 64), (213, 151, 62),
                                   (354, 151, 65))):
        s.rect(x, y, 110, 56, "#969696" if k == 1 else "#0f0f0f", 1, "#525252")
        s.text(t, x + 55, y + 16, 24, "#0000ff" if k == 1 else "#fff", anchor="middle")
    levels = [3, 2, 0, -1, 0, 1, 2, 3, 3, 2]
    for i in range(10):
        x = 13 + 46 * i
        s.text(66 + i, x + 20, 215, 13, "#b4b4b4", anchor="middle")
        s.image(2028, x, 226 + 22, 41, 424)
        s.image(2027, x + 14, 226 + 22 + (12 - levels[i]) * (424 - 19) // 24)
        s.text(str(levels[i]), x + 20, 674, 13, "#b4b4b4", anchor="middle")
    for x, t in ((40, 76), (330, 78)):
        s.rect(x, 722, 110, 56, "#0f0f0f", 1, "#525252")
        s.text(t, x + 55, 738, 24, anchor="middle")


def option_list(s):
    s.image(2314, 0, 0)
    s.title_bar(12)
    for k, (icon, t) in enumerate(((2136, 31), (2133, 32), (2138, 33), (2139, 118), (2140, 34), (2135, 97))):
        y = 72 + 110 * k
        s.rect(0, y, 480, 110, "#0f0f0f", 200 / 255, "#000")
        s.image(icon, 10, y + 25)
        s.text(t, 101, y + 40, 28)


def brightness(s):
    s.rect(0, 0, 480, 800, "#0f0f0f")
    s.image(2314, 0, 0)
    s.title_bar(32)
    s.text(32, 26, 80, 28)
    s.image(2017, 0, 130)
    s.image(1996, 26, 162)
    s.image(1998, 26, 361, 423, 19)
    s.image(1999, 26, 361, 260, 19)
    s.image(1997, 26 + 250, 361)
    s.text("wallpaper", 26, 400, 28)
    s.image(2017, 0, 440)
    for k, img in enumerate((2319, 2320, 2321)):
        x = 220 * k
        s.rect(x + 2, 482, 216, 296, "#000" if k == 0 else "#0f0f0f", 200 / 255)
        s.image(img, x + 10, 490)


def track_options(s):
    now_playing(s)
    s.rect(0, 0, 480, 800, "#000", 200 / 255)
    for x, y, img, cap, pressed in ((76, 236, 2056, 88, False), (248, 236, 2041, 11, False),
                                    (76, 408, 2030, 105, True), (248, 408, 2037, 91, False)):
        if pressed:
            s.rect(x, y, 156, 156, "#969696")
        else:
            s.rect(x, y, 156, 156, "#525252")
            s.rect(x + 1, y + 1, 154, 154, "#0f0f0f")
        ix, iy = x + (3 if pressed else 1) + 45, y + (3 if pressed else 1) + 45
        s.image(img, ix, iy)
        s.text(cap, x + 78, iy + 75, 24, "#000" if pressed else "#fff", anchor="middle")


def card_dialog(s):
    library_menu(s)
    s.rect(32, 200, 416, 300, "#000", 200 / 255, "#525252")
    s.image(2132, 32 + 208 - 74, 200 + 150 - 94)
    s.text(135, 240, 200 + 170, 28, anchor="middle")
    s.rect(32, 427, 205, 73, "#000", 0, "#525252")
    s.rect(237, 427, 211, 73, "#000", 0, "#525252")
    s.text(99, 32 + 101, 450, 24, anchor="middle")
    s.text(100, 32 + 309, 450, 24, anchor="middle")


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    images = read_manifest(sys.argv[1])
    texts = read_texts(sys.argv[3] if len(sys.argv) > 3 else None)
    out = sys.argv[2]
    os.makedirs(out, exist_ok=True)
    contact_sheet(images, os.path.join(out, "contact-sheet.png"))
    for name, fill in (("now-playing", now_playing), ("library-menu", library_menu), ("drop-down", drop_down),
                       ("volume", volume), ("equaliser", equaliser), ("advanced", option_list),
                       ("brightness", brightness), ("track-options", track_options), ("card-dialog", card_dialog)):
        s = Screen(images, texts)
        fill(s)
        render(s.svg(), os.path.join(out, f"screen-{name}.png"))
    print(f"wrote {out}/contact-sheet.png and {out}/screen-*.png")
    return 0


if __name__ == "__main__":
    sys.exit(main())
