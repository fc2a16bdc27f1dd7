#!/usr/bin/python3
"""Design source of the player's resource file.

One table below says, for every text id and image id, what it is for, where the screens use it
and the size that use implies. From it this script writes:

  assets/catalogue.tsv    the readable catalogue (one row per id) that the packer reads;
  assets/images/*.svg     one vector source per used image id, drawn from a few templates so the
                          whole set shares one palette, one stroke width and one corner radius.

Run it after changing the design:  assets/design.py        (rewrites the files)
                                    assets/design.py --check (fails when they are out of date)
"""

import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# ---------------------------------------------------------------------------------------------
# Visual language
# ---------------------------------------------------------------------------------------------
BG0 = "#07090c"      # deepest background
BG1 = "#0f1114"      # tiles and rows (the screens fill rows with 0x0f0f0f)
BG2 = "#1a1e24"      # raised surfaces
LINE = "#2c323b"     # hairlines and grooves
FG = "#e8eaed"       # glyphs on dark
FG2 = "#9aa1ab"      # secondary glyphs
DARK = "#0b0d10"     # glyphs on the light pressed tiles (0x969696)
ACCENT = "#3d8bff"   # the one accent colour (selected list text is pure blue on these screens)
ACCENT_HI = "#8ab8ff"
ACCENT_LO = "#1b4fa8"
WARM = "#ffaa00"     # the left channel of the balance screen
LOW = "#ff5a4f"      # empty battery
STROKE = 1.8         # glyph stroke on the 24-unit grid, scaled with the glyph

# Glyphs on a 24 x 24 grid: (stroke paths, filled paths, circles (cx, cy, r, filled)).
GLYPHS = {
    "play": ([], ["M8.5 5.2 L19 12 L8.5 18.8 Z"], []),
    "pause": ([], ["M7 5h3.2v14H7z", "M13.8 5H17v14h-3.2z"], []),
    "prev": (["M6 5.5v13"], ["M18.5 5.5 L8.5 12 L18.5 18.5 Z"], []),
    "next": (["M18 5.5v13"], ["M5.5 5.5 L15.5 12 L5.5 18.5 Z"], []),
    "order": (["M4 6.5h11", "M4 11.5h11", "M4 16.5h7", "M18 9v10", "M15.5 16.5 L18 19 L20.5 16.5"], [], []),
    "loop": (["M17 3.5 L20 6.5 L17 9.5", "M4 11.5V9.5a3 3 0 0 1 3-3h13", "M7 20.5 L4 17.5 L7 14.5",
              "M20 12.5v2a3 3 0 0 1-3 3H4"], [], []),
    "repeat1": (["M17 3.5 L20 6.5 L17 9.5", "M4 11.5V9.5a3 3 0 0 1 3-3h13", "M7 20.5 L4 17.5 L7 14.5",
                 "M20 12.5v2a3 3 0 0 1-3 3H4", "M11 10.5 L12.5 9.5 V14.5"], [], []),
    "shuffle": (["M16 3.5h4.5V8", "M4 20 L20.5 3.5", "M20.5 16v4.5H16", "M14.5 14.5 L20.5 20.5",
                 "M4 4 L9 9"], [], []),
    "folder": (["M3 7.5a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z"], [], []),
    "card": (["M8 3h7.5L19 6.5V19a2 2 0 0 1-2 2H8a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2z", "M9.5 6.5v3",
              "M12.5 6.5v3", "M15.5 7.5v2"], [], []),
    "usbdisk": (["M7 10h10v9a2 2 0 0 1-2 2H9a2 2 0 0 1-2-2z", "M9 10V3h6v7", "M11 5.5v1", "M13 5.5v1"], [], []),
    "note": (["M9 18V5.5l11-2v12.5"], [], [(6.5, 18, 2.6, True), (17.5, 16, 2.6, True)]),
    "notes": (["M9 17V5l10-2v12", "M9 9l10-2"], [], [(6.5, 17, 2.6, True), (16.5, 15, 2.6, True)]),
    "disc": ([], [], [(12, 12, 9, False), (12, 12, 3, False), (12, 12, 0.9, True)]),
    "person": (["M4.5 20.5a7.5 7.5 0 0 1 15 0"], [], [(12, 8.5, 4, False)]),
    "tag": (["M20.4 13.4 L13.4 20.4a1.9 1.9 0 0 1-2.7 0 L3.5 13.2V3.5h9.7 L20.4 10.7a1.9 1.9 0 0 1 0 2.7z"],
            [], [(8, 8, 1.4, True)]),
    "playlist": (["M3.5 6h12", "M3.5 11h12", "M3.5 16h7", "M18.5 19V8.5l3-0.8"], [], [(16.5, 19, 2, True)]),
    "nowplaying": (["M4 19V12", "M8 19V7", "M12 19V10", "M16 19V5", "M20 19V13"], [], []),
    "plus": (["M12 5v14", "M5 12h14"], [], []),
    "listadd": (["M3.5 6h12", "M3.5 11h12", "M3.5 16h6", "M17 13v8", "M13 17h8"], [], []),
    "trash": (["M3.5 6.5h17", "M9 6.5V4h6v2.5", "M6 6.5 L7 20h10 L18 6.5", "M10 10.5v6", "M14 10.5v6"],
              [], []),
    "info": (["M12 11v6", "M12 7.6v0.1"], [], [(12, 12, 9, False)]),
    "export": (["M12 3.5v11", "M7.5 8 L12 3.5 L16.5 8", "M5 14.5v4.5a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2v-4.5"],
               [], []),
    "eq": (["M6 4v16", "M12 4v16", "M18 4v16"], ["M3.8 12.5h4.4v3H3.8z", "M9.8 6.5h4.4v3H9.8z",
                                                 "M15.8 14.5h4.4v3H15.8z"], []),
    "balance": (["M12 3.5v17", "M8 20.5h8", "M4.5 7h15", "M4.5 7 L2 13.5a2.5 2.5 0 0 0 5 0z",
                 "M19.5 7 L17 13.5a2.5 2.5 0 0 0 5 0z"], [], [(12, 4.5, 1.2, True)]),
    "gapless": (["M2 12c2-5.5 4-5.5 6 0s4 5.5 6 0 4-5.5 6 0", "M20 12h2"], [], []),
    "gain": (["M3.5 20.5 L20.5 4.5v16z", "M9 20.5v-5", "M13.5 20.5v-9"], [], []),
    "usb": (["M12 2.5v15", "M9.5 5 L12 2.5 L14.5 5", "M12 14.5 L7 11.5V8.5", "M12 12.5 L17 9.5V6.5"],
            ["M15.5 4.5h3v2.5h-3z"], [(12, 19.5, 2, True), (7, 7.5, 1.4, True)]),
    "filter": (["M2 12h3.5 L7.5 6 L10.5 18 L13.5 8 L15.5 12h6.5"], [], []),
    "globe": (["M3 12h18", "M12 3a13 13 0 0 1 0 18", "M12 3a13 13 0 0 0 0 18"], [], [(12, 12, 9, False)]),
    "sun": (["M12 2.5v2", "M12 19.5v2", "M2.5 12h2", "M19.5 12h2", "M5.3 5.3l1.4 1.4", "M17.3 17.3l1.4 1.4",
             "M5.3 18.7l1.4-1.4", "M17.3 6.7l1.4-1.4"], [], [(12, 12, 4.2, False)]),
    "power": (["M12 3v8.5", "M6.5 6.2a8 8 0 1 0 11 0"], [], []),
    "rescan": (["M19.5 12a7.5 7.5 0 1 1-2.2-5.3", "M19.5 4v5h-5"], [], []),
    "device": (["M7.5 2.5h9a2 2 0 0 1 2 2v15a2 2 0 0 1-2 2h-9a2 2 0 0 1-2-2v-15a2 2 0 0 1 2-2z",
                "M10 18h4"], [], [(12, 10, 3.2, False)]),
    "reset": (["M4.5 12a7.5 7.5 0 1 0 2.2-5.3", "M4.5 4v5h5", "M12 8.5V12l2.5 2"], [], []),
    "update": (["M12 3v11.5", "M7.5 10 L12 14.5 L16.5 10", "M5 20.5h14"], [], []),
    "back": (["M14.5 5 L7.5 12 L14.5 19"], [], []),
    "sort": (["M4 6.5h16", "M4 12h11", "M4 17.5h6"], [], []),
    "grid": (["M4 4h6.5v6.5H4z", "M13.5 4H20v6.5h-6.5z", "M4 13.5h6.5V20H4z", "M13.5 13.5H20V20h-6.5z"],
             [], []),
    "list": (["M8.5 6.5h12", "M8.5 12h12", "M8.5 17.5h12"], [], [(4.5, 6.5, 1.2, True), (4.5, 12, 1.2, True),
                                                                  (4.5, 17.5, 1.2, True)]),
    "speaker": (["M15.5 9a4 4 0 0 1 0 6", "M18.3 6.2a8 8 0 0 1 0 11.6"], ["M3.5 9h3.8 L12.5 4.8v14.4 L7.3 15H3.5z"],
                []),
    "bolt": ([], ["M13.5 1.5 L4 13.5h6.5 L9.5 22.5 L20 10h-6.8z"], []),
    "search": (["M15.5 15.5 L21 21"], [], [(10, 10, 6.5, False)]),
    "gear": ([], [], []),  # drawn by gear_path()
}


def gear_path():
    """A gear outline on the 24 grid: eight teeth, hub circle added by the caller."""
    pts = []
    for i in range(16):
        a0 = (i * 22.5 - 6) * math.pi / 180
        a1 = (i * 22.5 + 6) * math.pi / 180
        r = 10 if i % 2 == 0 else 7.6
        pts.append((12 + r * math.cos(a0), 12 + r * math.sin(a0)))
        pts.append((12 + r * math.cos(a1), 12 + r * math.sin(a1)))
    return "M" + " L".join(f"{x:.2f} {y:.2f}" for x, y in pts) + "Z"


GLYPHS["gear"] = ([gear_path()], [], [(12, 12, 3.2, False)])


def glyph(name, x, y, size, color, stroke=STROKE, opacity=1.0):
    """The named glyph scaled into the square (x, y, size)."""
    strokes, fills, circles = GLYPHS[name]
    s = size / 24.0
    out = [f'<g transform="translate({x:.2f} {y:.2f}) scale({s:.4f})" opacity="{opacity}">']
    for d in strokes:
        out.append(f'<path d="{d}" fill="none" stroke="{color}" stroke-width="{stroke}" '
                   'stroke-linecap="round" stroke-linejoin="round"/>')
    for d in fills:
        out.append(f'<path d="{d}" fill="{color}" stroke="{color}" stroke-width="0.6" '
                   'stroke-linejoin="round"/>')
    for cx, cy, r, filled in circles:
        if filled:
            out.append(f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{color}"/>')
        else:
            out.append(f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="none" stroke="{color}" '
                       f'stroke-width="{stroke}"/>')
    out.append("</g>")
    return "\n".join(out)


def svg(w, h, body, defs=""):
    d = f"<defs>{defs}</defs>\n" if defs else ""
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="0 0 {w} {h}">\n{d}{body}\n</svg>\n')


# ---------------------------------------------------------------------------------------------
# Image templates. Each returns the SVG text for an image of size (w, h).
# ---------------------------------------------------------------------------------------------

def t_tile(w, h, g, pressed):
    """Menu tile face (65 x 80 above its caption): light glyph on the dark tile, dark glyph with a
    deep-blue accent bar on the light pressed tile."""
    col = DARK if pressed else FG
    bar = ACCENT_LO if pressed else ACCENT
    body = glyph(g, (w - 52) / 2, 8, 52, col, stroke=1.7)
    body += f'\n<rect x="{w / 2 - 10}" y="{h - 9}" width="20" height="3" rx="1.5" fill="{bar}"/>'
    return svg(w, h, body)


def t_popup(w, h, g, pressed):
    """Pop-up tile icon (64 x 64): a ring with the glyph, dark on the pressed tile."""
    col = DARK if pressed else FG
    ring = ACCENT_LO if pressed else ACCENT
    body = (f'<circle cx="{w / 2}" cy="{h / 2}" r="{w / 2 - 2}" fill="none" stroke="{ring}" '
            f'stroke-width="2.5"/>\n' + glyph(g, w * 0.25, h * 0.25, w * 0.5, col, stroke=2))
    return svg(w, h, body)


def t_transport(w, h, g, pressed, primary=False):
    """Now-playing transport button: a ring (or the filled accent disc for play/pause)."""
    r = min(w, h) / 2 - 3
    cx, cy = w / 2, h / 2
    defs = ""
    if primary:
        defs = (f'<radialGradient id="d" cx="50%" cy="35%" r="70%"><stop offset="0" stop-color='
                f'"{ACCENT_HI if pressed else ACCENT}"/><stop offset="1" stop-color="{ACCENT_LO}"/>'
                '</radialGradient>')
        body = f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="url(#d)"/>\n'
        if pressed:
            body += (f'<circle cx="{cx}" cy="{cy}" r="{r - 1}" fill="none" stroke="#ffffff" '
                     'stroke-opacity="0.6" stroke-width="2"/>\n')
        body += glyph(g, cx - r * 0.55, cy - r * 0.55, r * 1.1, "#ffffff")
    else:
        fill = f'fill="{ACCENT}" fill-opacity="0.28"' if pressed else f'fill="{BG0}" fill-opacity="0.35"'
        stroke = ACCENT if pressed else "#ffffff"
        so = "1" if pressed else "0.22"
        body = (f'<circle cx="{cx}" cy="{cy}" r="{r}" {fill} stroke="{stroke}" stroke-opacity="{so}" '
                f'stroke-width="2"/>\n' + glyph(g, cx - r * 0.45, cy - r * 0.45, r * 0.9,
                                                ACCENT_HI if pressed else FG))
    return svg(w, h, body, defs)


def t_pill(w, h, g):
    """Play-mode button of the now-playing screen (73 x 46)."""
    body = (f'<rect x="1.5" y="5.5" width="{w - 3}" height="{h - 11}" rx="{(h - 11) / 2}" fill="{BG0}" '
            f'fill-opacity="0.4" stroke="#ffffff" stroke-opacity="0.22" stroke-width="1.5"/>\n'
            + glyph(g, w / 2 - 13, h / 2 - 13, 26, FG))
    return svg(w, h, body)


def t_round(w, h, g, selected):
    """Play-mode choice of the drop-down panel (68 x 68, on its grey panel). The panel's handle
    strip covers the image's bottom 6 rows, so the disc sits in the top 62."""
    cx, cy, r = w / 2, 31, 28
    if selected:
        body = (f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{ACCENT}" stroke="#ffffff" '
                f'stroke-width="2"/>\n' + glyph(g, cx - 16, cy - 16, 32, "#ffffff", stroke=2))
    else:
        body = (f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{BG2}" stroke="{LINE}" '
                f'stroke-width="1.5"/>\n' + glyph(g, cx - 16, cy - 16, 32, FG2, stroke=2))
    return svg(w, h, body)


def t_icon(w, h, g, color=FG, accent=False):
    """A plain glyph (list rows, drop-down cells, status bar)."""
    pad = w * 0.12
    body = glyph(g, pad, (h - (w - 2 * pad)) / 2, w - 2 * pad, color)
    if accent:
        body = (f'<rect x="1" y="1" width="{w - 2}" height="{h - 2}" rx="{w * 0.22}" fill="{ACCENT}" '
                f'fill-opacity="0.16"/>\n' + glyph(g, pad * 1.6, pad * 1.6, w - 3.2 * pad, color))
    return svg(w, h, body)


def t_bar_button(w, h, g, pressed):
    """Back and menu buttons of the title bar (58 x 72)."""
    body = ""
    if pressed:
        body = f'<circle cx="{w / 2}" cy="{h / 2}" r="22" fill="{ACCENT}" fill-opacity="0.3"/>\n'
    body += glyph(g, w / 2 - 14, h / 2 - 14, 28, ACCENT_HI if pressed else FG, stroke=2.2)
    return svg(w, h, body)


def t_overlay(w, h, g, pressed):
    """Add and information buttons over the cover (44 x 44)."""
    body = (f'<circle cx="{w / 2}" cy="{h / 2}" r="{w / 2 - 1.5}" fill="{ACCENT if pressed else BG0}" '
            f'fill-opacity="{0.9 if pressed else 0.55}" stroke="#ffffff" stroke-opacity="0.5" '
            f'stroke-width="1.5"/>\n' + glyph(g, w * 0.24, h * 0.24, w * 0.52, "#ffffff", stroke=2))
    return svg(w, h, body)


def t_groove(w, h, done=False, thickness=4):
    """A horizontal track, vertically centred: background or done part."""
    y = (h - thickness) / 2
    if done:
        defs = (f'<linearGradient id="g" x1="0" x2="1"><stop offset="0" stop-color="{ACCENT_LO}"/>'
                f'<stop offset="1" stop-color="{ACCENT_HI}"/></linearGradient>')
        body = f'<rect x="0" y="{y}" width="{w}" height="{thickness}" rx="{thickness / 2}" fill="url(#g)"/>'
        return svg(w, h, body, defs)
    body = (f'<rect x="0" y="{y}" width="{w}" height="{thickness}" rx="{thickness / 2}" fill="#ffffff" '
            'fill-opacity="0.16"/>')
    return svg(w, h, body)


def t_knob(w, h, focused):
    """Seek-bar and brightness thumbs: a white pill, ringed with the accent while dragged."""
    r = min(w, h) / 2 - 0.5
    body = (f'<rect x="0.5" y="0.5" width="{w - 1}" height="{h - 1}" rx="{r}" fill="#ffffff" '
            f'stroke="{ACCENT if focused else "#c9ced6"}" stroke-width="{2 if focused else 1}"/>')
    if focused:
        body += (f'\n<rect x="{w / 2 - 2}" y="{h / 2 - 2}" width="4" height="4" rx="2" '
                 f'fill="{ACCENT}"/>')
    return svg(w, h, body)


def t_balance_track(w, h):
    """Balance scale: 21 ticks, orange to the left of centre, blue to the right."""
    cy = h / 2
    parts = [f'<rect x="0" y="{cy - 2}" width="{w}" height="4" rx="2" fill="#ffffff" fill-opacity="0.12"/>',
             f'<rect x="0" y="{cy - 2}" width="{w / 2}" height="4" rx="2" fill="{WARM}" fill-opacity="0.35"/>',
             f'<rect x="{w / 2}" y="{cy - 2}" width="{w / 2}" height="4" rx="2" fill="{ACCENT}" '
             'fill-opacity="0.45"/>']
    for i in range(21):
        x = 1 + (w - 2) * i / 20
        big = i in (0, 10, 20)
        th = 30 if big else 14
        col = "#ffffff" if i == 10 else (WARM if i < 10 else ACCENT)
        parts.append(f'<rect x="{x - 1}" y="{cy - th / 2}" width="2" height="{th}" rx="1" fill="{col}" '
                     f'fill-opacity="{0.9 if big else 0.5}"/>')
    return svg(w, h, "\n".join(parts))


def t_balance_thumb(w, h, pos):
    """Balance thumb for position pos (-10..10): tinted by the side and the amount."""
    k = abs(pos) / 10.0
    col = "#ffffff" if pos == 0 else (WARM if pos < 0 else ACCENT)
    body = (f'<rect x="3" y="10" width="{w - 6}" height="{h - 20}" rx="{(w - 6) / 2}" fill="{col}" '
            f'fill-opacity="{1 if pos == 0 else 0.55 + 0.45 * k:.2f}" stroke="#ffffff" stroke-width="1.2"/>\n'
            f'<rect x="{w / 2 - 1}" y="{h / 2 - 12}" width="2" height="24" rx="1" fill="{BG0}" '
            'fill-opacity="0.55"/>')
    return svg(w, h, body)


def t_eq_track(w, h):
    """Vertical equaliser band: centred groove, a tick every 3 dB and a stronger 0 dB mark."""
    cx = w / 2
    parts = [f'<rect x="{cx - 2}" y="0" width="4" height="{h}" rx="2" fill="#ffffff" fill-opacity="0.14"/>']
    for i in range(9):
        y = 10 + (h - 20) * i / 8
        big = i == 4
        tw = 26 if big else 12
        parts.append(f'<rect x="{cx - tw / 2}" y="{y - 0.75}" width="{tw}" height="1.5" fill="'
                     f'{ACCENT if big else "#ffffff"}" fill-opacity="{0.9 if big else 0.28}"/>')
    return svg(w, h, "\n".join(parts))


def t_eq_thumb(w, h):
    body = (f'<rect x="0.5" y="0.5" width="{w - 1}" height="{h - 1}" rx="3" fill="{ACCENT}" stroke="#ffffff" '
            f'stroke-width="1"/>\n<rect x="2.5" y="{h / 2 - 0.75}" width="{w - 5}" height="1.5" fill="#ffffff"/>')
    return svg(w, h, body)


def t_fast_track(w, h):
    body = (f'<rect x="{w / 2 - 3}" y="4" width="6" height="{h - 8}" rx="3" fill="#ffffff" '
            'fill-opacity="0.12"/>')
    return svg(w, h, body)


def t_fast_thumb(w, h):
    body = (f'<circle cx="{w / 2}" cy="{h / 2}" r="{w / 2 - 3}" fill="{BG2}" fill-opacity="0.92" '
            f'stroke="{ACCENT}" stroke-width="2"/>\n'
            f'<path d="M{w / 2 - 8} {h / 2 - 5} L{w / 2} {h / 2 - 13} L{w / 2 + 8} {h / 2 - 5} '
            f'M{w / 2 - 8} {h / 2 + 5} L{w / 2} {h / 2 + 13} L{w / 2 + 8} {h / 2 + 5}" fill="none" '
            f'stroke="{FG}" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"/>')
    return svg(w, h, body)


def t_separator(w, h):
    return svg(w, h, f'<rect x="0" y="0" width="{w}" height="1" fill="#000000" fill-opacity="0.45"/>\n'
                     f'<rect x="0" y="1" width="{w}" height="1" fill="#ffffff" fill-opacity="0.14"/>')


def t_brightness_scale(w, h):
    """Brightness illustration: a small and a large sun at the ends of a dim-to-bright band."""
    defs = ('<linearGradient id="b" x1="0" x2="1"><stop offset="0" stop-color="#2a2f36"/>'
            '<stop offset="1" stop-color="#fff4c8"/></linearGradient>')
    body = (glyph("sun", 4, h / 2 - 14, 28, FG2) + "\n" + glyph("sun", w - 52, h / 2 - 24, 48, "#ffe28a") +
            f'\n<rect x="44" y="{h / 2 - 5}" width="{w - 108}" height="10" rx="5" fill="url(#b)"/>')
    return svg(w, h, body, defs)


def t_dial(w, h):
    """Volume dial background: a dark disc, a 270-degree track and 31 ticks."""
    cx, cy, r = w / 2, h / 2, w / 2 - 24
    defs = (f'<radialGradient id="d" cx="50%" cy="40%" r="60%"><stop offset="0" stop-color="#20252d"/>'
            f'<stop offset="1" stop-color="{BG0}"/></radialGradient>')
    parts = [f'<circle cx="{cx}" cy="{cy}" r="{w / 2 - 2}" fill="url(#d)" stroke="{LINE}" stroke-width="2"/>',
             arc(cx, cy, r, 0, 1, "#ffffff", 0.1, 16)]
    for i in range(31):
        a = math.radians(135 + 270 * i / 30)
        r0, r1 = r + 14, r + (22 if i % 5 == 0 else 18)
        parts.append(f'<line x1="{cx + r0 * math.cos(a):.2f}" y1="{cy + r0 * math.sin(a):.2f}" '
                     f'x2="{cx + r1 * math.cos(a):.2f}" y2="{cy + r1 * math.sin(a):.2f}" stroke="#ffffff" '
                     f'stroke-opacity="{0.5 if i % 5 == 0 else 0.22}" stroke-width="2" stroke-linecap="round"/>')
    return svg(w, h, "\n".join(parts), defs)


def arc(cx, cy, r, f0, f1, color, opacity, width):
    """An arc of the 270-degree dial from fraction f0 to f1."""
    a0 = math.radians(135 + 270 * f0)
    a1 = math.radians(135 + 270 * f1)
    large = 1 if (f1 - f0) * 270 > 180 else 0
    return (f'<path d="M{cx + r * math.cos(a0):.2f} {cy + r * math.sin(a0):.2f} A{r} {r} 0 {large} 1 '
            f'{cx + r * math.cos(a1):.2f} {cy + r * math.sin(a1):.2f}" fill="none" stroke="{color}" '
            f'stroke-opacity="{opacity}" stroke-width="{width}" stroke-linecap="round"/>')


def t_volume(w, h, index):
    """Volume dial level: the accent arc for index 0..150, drawn at the dial's corner over the
    dial background. Nothing is drawn below the arc's ends, so the image stops there."""
    cx, cy, r = w / 2, w / 2, w / 2 - 24
    if index == 0:
        return svg(w, h, glyph("speaker", cx - 20, cy + 86, 40, FG2) +
                   f'\n<path d="M{cx + 10} {cy + 98} l14 14 M{cx + 24} {cy + 98} l-14 14" stroke="{LOW}" '
                   'stroke-width="3" stroke-linecap="round"/>')
    f = index / 150.0
    defs = (f'<linearGradient id="v" x1="0" y1="1" x2="1" y2="0"><stop offset="0" stop-color="{ACCENT_LO}"/>'
            f'<stop offset="1" stop-color="{ACCENT_HI}"/></linearGradient>')
    a = math.radians(135 + 270 * f)
    body = (arc(cx, cy, r, 0, max(f, 0.004), "url(#v)", 1, 16).replace('stroke="url(#v)"', 'stroke="url(#v)"') +
            f'\n<circle cx="{cx + r * math.cos(a):.2f}" cy="{cy + r * math.sin(a):.2f}" r="11" fill="#ffffff"/>')
    return svg(w, h, body, defs)


def t_battery(w, h, level, full=False):
    """Status-bar battery (40 x 20); level 0..10 tenths."""
    inner = 31.0 * level / 10
    col = LOW if level <= 1 else FG
    body = (f'<rect x="1" y="2" width="35" height="16" rx="3.5" fill="none" stroke="{FG}" stroke-width="1.6"/>\n'
            f'<rect x="37" y="7" width="2.5" height="6" rx="1" fill="{FG}"/>\n')
    if inner > 0:
        body += f'<rect x="3" y="4" width="{inner:.1f}" height="12" rx="2" fill="{col}"/>'
    return svg(w, h, body)


def t_bolt(w, h):
    return svg(w, h, glyph("bolt", -1, 0, 12, "#ffd23f").replace('stroke="#ffd23f" stroke-width="0.6"',
                                                                    f'stroke="{BG0}" stroke-width="1.6"'))


def cover_art(w, h, radius=None):
    """Default cover: a vinyl record with the accent label on a dark gradient square."""
    s = min(w, h)
    rr = s * 0.06 if radius is None else radius
    defs = (f'<linearGradient id="c" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#1c2430"/>'
            f'<stop offset="1" stop-color="{BG0}"/></linearGradient>'
            f'<radialGradient id="l" cx="50%" cy="50%" r="50%"><stop offset="0" stop-color="{ACCENT_HI}"/>'
            f'<stop offset="1" stop-color="{ACCENT_LO}"/></radialGradient>')
    cx, cy, r = w / 2, h / 2, s * 0.36
    parts = [f'<rect x="0" y="0" width="{w}" height="{h}" rx="{rr}" fill="url(#c)"/>',
             f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="#050608"/>']
    for k in range(1, 6):
        parts.append(f'<circle cx="{cx}" cy="{cy}" r="{r * (0.45 + 0.1 * k):.2f}" fill="none" stroke="#ffffff" '
                     f'stroke-opacity="0.07" stroke-width="{max(1, s / 240):.2f}"/>')
    parts.append(f'<path d="M{cx - r * 0.7:.1f} {cy - r * 0.7:.1f} A{r} {r} 0 0 1 {cx + r * 0.2:.1f} '
                 f'{cy - r * 0.98:.1f}" fill="none" stroke="#ffffff" stroke-opacity="0.18" '
                 f'stroke-width="{max(1.5, s / 80):.1f}" stroke-linecap="round"/>')
    parts.append(f'<circle cx="{cx}" cy="{cy}" r="{r * 0.33:.2f}" fill="url(#l)"/>')
    parts.append(glyph("note", cx - r * 0.2, cy - r * 0.2, r * 0.4, "#ffffff", stroke=2.2))
    return svg(w, h, "\n".join(parts), defs)


def t_artist_back(w, h):
    return svg(w, h, f'<circle cx="{w / 2}" cy="{h / 2}" r="{w / 2 - 2}" fill="{BG2}" stroke="{LINE}" '
                     'stroke-width="2"/>')


def t_artist_glyph(w, h):
    return svg(w, h, glyph("person", w * 0.2, h * 0.18, w * 0.6, FG2, stroke=1.6))


def t_genre(w, h):
    body = (f'<rect x="10" y="10" width="{w - 20}" height="{h - 20}" rx="12" fill="{BG2}" stroke="{LINE}" '
            f'stroke-width="1.5"/>\n' + glyph("tag", w * 0.28, h * 0.28, w * 0.44, ACCENT_HI, stroke=1.6))
    return svg(w, h, body)


def t_playlist_art(w, h):
    defs = (f'<linearGradient id="p" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="{ACCENT_LO}"/>'
            f'<stop offset="1" stop-color="#121722"/></linearGradient>')
    body = (f'<rect x="0" y="0" width="{w}" height="{h}" rx="10" fill="url(#p)"/>\n' +
            glyph("playlist", w * 0.22, h * 0.22, w * 0.56, "#ffffff", stroke=1.6))
    return svg(w, h, body, defs)


def t_new_playlist_frame(w, h):
    return svg(w, h, f'<rect x="2" y="2" width="{w - 4}" height="{h - 4}" rx="12" fill="{BG1}" '
                     f'fill-opacity="0.7" stroke="{FG2}" stroke-width="2" stroke-dasharray="8 6"/>')


def t_new_playlist_plus(w, h):
    return svg(w, h, f'<circle cx="{w / 2}" cy="{h / 2}" r="26" fill="{ACCENT}"/>\n' +
               glyph("plus", w / 2 - 16, h / 2 - 16, 32, "#ffffff", stroke=2.4))


def t_title_image(w, h, g):
    """Header of the two menus: a small back chevron above the title text and a faint large glyph."""
    defs = (f'<linearGradient id="t" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="{ACCENT}" '
            'stop-opacity="0.22"/><stop offset="1" stop-color="#000000" stop-opacity="0"/></linearGradient>')
    body = (f'<rect x="0" y="0" width="{w}" height="{h}" fill="url(#t)"/>\n' +
            glyph("back", 4, 6, 26, ACCENT_HI, stroke=2.4) + "\n" +
            glyph(g, w - 150, h - 150, 130, "#ffffff", stroke=1.2, opacity=0.08) +
            f'\n<rect x="10" y="88" width="48" height="3" rx="1.5" fill="{ACCENT}"/>')
    return svg(w, h, body, defs)


def t_dialog_card(w, h):
    body = (glyph("card", w / 2 - 48, 4, 88, FG, stroke=1.4) + "\n" +
            f'<circle cx="{w / 2 + 30}" cy="{h - 30}" r="22" fill="{ACCENT}"/>\n' +
            glyph("search", w / 2 + 14, h - 46, 32, "#ffffff", stroke=2.4))
    return svg(w, h, body)


def wallpaper(w, h, style):
    """Full-screen wallpapers: dark, low-contrast, so white text and the cover stay readable."""
    if style == "default":
        defs = (f'<linearGradient id="w" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#0d1320"/>'
                f'<stop offset="0.6" stop-color="#080b10"/><stop offset="1" stop-color="#050608"/></linearGradient>')
        parts = [f'<rect width="{w}" height="{h}" fill="url(#w)"/>']
        for k in range(9):
            y0 = h * 0.62 + k * 14
            amp = 38 - k * 3
            d = f"M0 {y0:.1f}"
            for x in range(0, w + 1, 20):
                y = y0 + amp * math.sin(x / w * 2 * math.pi * 1.3 + k * 0.45)
                d += f" L{x} {y:.1f}"
            parts.append(f'<path d="{d}" fill="none" stroke="{ACCENT}" stroke-opacity="{0.05 + 0.02 * (k % 3)}" '
                         'stroke-width="2"/>')
        return svg(w, h, "\n".join(parts), defs)
    if style == "midnight":
        defs = ('<radialGradient id="m" cx="70%" cy="25%" r="90%"><stop offset="0" stop-color="#1d3566"/>'
                '<stop offset="0.5" stop-color="#0a1224"/><stop offset="1" stop-color="#04060a"/></radialGradient>')
        parts = [f'<rect width="{w}" height="{h}" fill="url(#m)"/>']
        for k in range(6):
            parts.append(f'<circle cx="{w * 0.7}" cy="{h * 0.25}" r="{120 + 90 * k}" fill="none" stroke="#8ab8ff" '
                         f'stroke-opacity="{0.06 - 0.008 * k:.3f}" stroke-width="1.5"/>')
        return svg(w, h, "\n".join(parts), defs)
    # graphite: warm dark grey with soft amber light
    defs = ('<linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#23201c"/>'
            '<stop offset="1" stop-color="#070706"/></linearGradient>'
            '<radialGradient id="a" cx="20%" cy="85%" r="60%"><stop offset="0" stop-color="#ffaa00" '
            'stop-opacity="0.22"/><stop offset="1" stop-color="#ffaa00" stop-opacity="0"/></radialGradient>')
    parts = [f'<rect width="{w}" height="{h}" fill="url(#g)"/>', f'<rect width="{w}" height="{h}" fill="url(#a)"/>']
    for k in range(14):
        parts.append(f'<line x1="{-200 + k * 60}" y1="{h}" x2="{200 + k * 60}" y2="0" stroke="#ffffff" '
                     'stroke-opacity="0.025" stroke-width="18"/>')
    return svg(w, h, "\n".join(parts), defs)


def t_preview(w, h, style):
    """Wallpaper choice in the brightness screen: the wallpaper scaled into a rounded card."""
    full = wallpaper(480, 800, style)
    inner = full.split("\n", 1)[1].rsplit("</svg>", 1)[0]
    s = max(w / 480, h / 800)
    return svg(w, h, f'<clipPath id="r"><rect x="0" y="0" width="{w}" height="{h}" rx="10"/></clipPath>\n'
                     f'<g clip-path="url(#r)"><g transform="scale({s:.4f})">{inner}</g></g>\n'
                     f'<rect x="1" y="1" width="{w - 2}" height="{h - 2}" rx="10" fill="none" stroke="#ffffff" '
                     'stroke-opacity="0.35" stroke-width="2"/>')


def t_poweroff(w, h):
    body = (wallpaper(w, h, "default").split("\n", 1)[1].rsplit("</svg>", 1)[0] +
            f'\n<circle cx="{w / 2}" cy="{h / 2 - 40}" r="78" fill="none" stroke="{ACCENT}" stroke-opacity="0.35" '
            'stroke-width="3"/>\n' + glyph("power", w / 2 - 48, h / 2 - 88, 96, FG, stroke=1.6))
    return svg(w, h, body)


# ---------------------------------------------------------------------------------------------
# The image table: id -> (name, width, height, state, screen, control, template call)
# ---------------------------------------------------------------------------------------------
IMAGES = {}


def img(i, name, w, h, state, screen, control, make):
    assert i not in IMAGES, i
    IMAGES[i] = (name, w, h, state, screen, control, make)


# Balance screen: 21 thumb positions share 20 images (-2 and -1 use the same one).
BAL_THUMBS = [1976, 1984, 1983, 1982, 1981, 1980, 1979, 1978, 1977, 1977, 1975, 1985, 1987, 1988, 1989, 1990,
              1991, 1992, 1993, 1994, 1986]
for p, i in zip(range(-10, 11), BAL_THUMBS):
    if i in IMAGES:
        continue
    img(i, f"balance_thumb_{'m' if p < 0 else 'p'}{abs(p)}", 20, 87, "normal", "balance",
        f"slider thumb at position {p}" + (" and -1" if p == -2 else ""), lambda w, h, p=p: t_balance_thumb(w, h, p))
img(1995, "balance_track", 402, 87, "normal", "balance", "slider background (stretched to the track)",
    t_balance_track)
img(1996, "brightness_scale", 428, 140, "normal", "brightness", "illustration at (26, 162)", t_brightness_scale)
img(1997, "brightness_thumb", 20, 19, "normal", "brightness", "slider thumb", lambda w, h: t_knob(w, h, False))
img(1998, "brightness_track", 423, 19, "normal", "brightness", "slider background",
    lambda w, h: t_groove(w, h, False, 6))
img(1999, "brightness_done", 423, 19, "normal", "brightness", "slider done part", lambda w, h: t_groove(w, h, True, 6))
img(2000, "finder_folder", 60, 60, "normal", "folder browser", "folder row icon",
    lambda w, h: t_icon(w, h, "folder", ACCENT_HI, accent=True))
img(2003, "finder_device", 60, 60, "normal", "folder browser", "storage device row icon",
    lambda w, h: t_icon(w, h, "card", ACCENT_HI, accent=True))
img(2005, "dd_filter", 46, 46, "normal", "drop-down", "digital filter row icon", lambda w, h: t_icon(w, h, "filter"))
img(2014, "dd_gain", 46, 46, "normal", "drop-down", "gain row icon", lambda w, h: t_icon(w, h, "gain"))
img(2016, "dd_gapless", 46, 46, "normal", "drop-down", "gapless row icon", lambda w, h: t_icon(w, h, "gapless"))
img(2026, "dd_usb", 46, 46, "normal", "drop-down", "USB mode row icon", lambda w, h: t_icon(w, h, "usb"))
img(2017, "separator", 480, 2, "normal", "drop-down, brightness", "row separator", t_separator)
for base, g, label in ((2018, "loop", "repeat all"), (2020, "order", "in order"), (2022, "repeat1", "repeat one"),
                       (2024, "shuffle", "shuffle")):
    img(base, f"dd_mode_{g}", 68, 68, "normal", "drop-down", f"play mode {label}",
        lambda w, h, g=g: t_round(w, h, g, False))
    img(base + 1, f"dd_mode_{g}_sel", 68, 68, "selected", "drop-down", f"play mode {label}",
        lambda w, h, g=g: t_round(w, h, g, True))
img(2027, "eq_thumb", 13, 19, "normal", "equaliser", "band slider thumb", t_eq_thumb)
img(2028, "eq_track", 41, 424, "normal", "equaliser", "band slider background (stretched to the track)", t_eq_track)
for n, p, g, label in ((2029, 2030, "listadd", "add to playlist"), (2037, 2038, "trash", "delete"),
                       (2039, 2040, "export", "export playlist"), (2041, 2042, "info", "track information"),
                       (2056, 2055, "play", "play")):
    img(n, f"popup_{g}", 64, 64, "normal", "track/group/playlist pop-ups", f"{label} tile",
        lambda w, h, g=g: t_popup(w, h, g, False))
    img(p, f"popup_{g}_pressed", 64, 64, "pressed", "track/group/playlist pop-ups", f"{label} tile",
        lambda w, h, g=g: t_popup(w, h, g, True))
for n, p, g, label in ((2031, 2036, "grid", "album list: show cover grid"),
                       (2035, 2034, "list", "album grid: show list"),
                       (2060, 2061, "sort", "all tracks: order buttons")):
    img(n, f"menu_{g}", 58, 72, "normal", "library browser", f"title-bar menu button, {label}",
        lambda w, h, g=g: t_bar_button(w, h, g, False))
    img(p, f"menu_{g}_pressed", 58, 72, "pressed", "library browser", f"title-bar menu button, {label}",
        lambda w, h, g=g: t_bar_button(w, h, g, True))
img(2058, "title_back", 58, 72, "normal", "title bar", "back button", lambda w, h: t_bar_button(w, h, "back", False))
img(2059, "title_back_pressed", 58, 72, "pressed", "title bar", "back button",
    lambda w, h: t_bar_button(w, h, "back", True))
img(2033, "cover_info", 139, 139, "normal", "track information", "default cover", cover_art)
img(2043, "cover_row", 91, 91, "normal", "library browser", "album row default thumbnail", cover_art)
img(2063, "cover_grid", 219, 219, "normal", "library browser", "album grid default cover", cover_art)
img(2310, "cover_playing", 480, 480, "normal", "now playing", "default cover",
    lambda w, h: cover_art(w, h, radius=0))
img(2044, "artist_glyph", 88, 88, "normal", "library browser", "artist row icon (over 2045)", t_artist_glyph)
img(2045, "artist_back", 88, 88, "normal", "library browser", "artist row icon backdrop", t_artist_back)
img(2047, "genre_row", 108, 108, "normal", "library browser", "genre row icon", t_genre)
img(2053, "playlist_tile", 128, 128, "normal", "playlists", "saved playlist tile", t_playlist_art)
img(2054, "playlist_new_frame", 130, 130, "normal", "playlists", "new-playlist tile frame", t_new_playlist_frame)
img(2057, "playlist_new_plus", 130, 130, "normal", "playlists", "new-playlist tile sign (over 2054)",
    t_new_playlist_plus)
img(2064, "music_title", 240, 250, "normal", "library menu", "title image", lambda w, h: t_title_image(w, h, "notes"))
img(2111, "settings_title", 240, 250, "normal", "settings menu", "title image",
    lambda w, h: t_title_image(w, h, "gear"))
for n, p, g, label in ((2065, 2066, "disc", "albums"), (2067, 2068, "notes", "all music"),
                       (2069, 2070, "person", "artists"), (2072, 2073, "folder", "folders"),
                       (2074, 2075, "tag", "genres"), (2076, 2077, "nowplaying", "now playing"),
                       (2078, 2079, "playlist", "playlists")):
    img(n, f"tile_{g}", 65, 80, "normal", "library menu", f"{label} tile", lambda w, h, g=g: t_tile(w, h, g, False))
    img(p, f"tile_{g}_pressed", 65, 80, "pressed", "library menu", f"{label} tile",
        lambda w, h, g=g: t_tile(w, h, g, True))
for n, p, g, label in ((2112, 2113, "gear", "advanced"), (2114, 2115, "balance", "balance"),
                       (2116, 2117, "filter", "digital filter"), (2118, 2119, "eq", "equaliser"),
                       (2120, 2121, "gain", "gain"), (2122, 2123, "gapless", "gapless"),
                       (2137, 2125, "info", "track information"), (2126, 2127, "shuffle", "play mode"),
                       (2130, 2131, "usb", "USB mode")):
    img(n, f"tile_{g}", 65, 80, "normal", "settings menu", f"{label} tile", lambda w, h, g=g: t_tile(w, h, g, False))
    img(p, f"tile_{g}_pressed", 65, 80, "pressed", "settings menu", f"{label} tile",
        lambda w, h, g=g: t_tile(w, h, g, True))
for i, g, label in ((2081, "shuffle", "shuffle"), (2082, "repeat1", "repeat one"), (2083, "order", "in order"),
                    (2084, "loop", "repeat all")):
    img(i, f"mode_{g}", 73, 46, "normal", "now playing", f"play-mode button, {label}",
        lambda w, h, g=g: t_pill(w, h, g))
img(2085, "overlay_info_pressed", 44, 44, "pressed", "now playing", "information button",
    lambda w, h: t_overlay(w, h, "info", True))
img(2086, "overlay_info", 44, 44, "normal", "now playing", "information button",
    lambda w, h: t_overlay(w, h, "info", False))
img(2087, "overlay_add_pressed", 44, 44, "pressed", "now playing", "add-to-playlist button",
    lambda w, h: t_overlay(w, h, "listadd", True))
img(2088, "overlay_add", 44, 44, "normal", "now playing", "add-to-playlist button",
    lambda w, h: t_overlay(w, h, "listadd", False))
img(2092, "prev", 93, 93, "normal", "now playing", "previous button", lambda w, h: t_transport(w, h, "prev", False))
img(2093, "prev_pressed", 93, 93, "pressed", "now playing", "previous button",
    lambda w, h: t_transport(w, h, "prev", True))
img(2095, "next", 93, 93, "normal", "now playing", "next button", lambda w, h: t_transport(w, h, "next", False))
img(2096, "next_pressed", 93, 93, "pressed", "now playing", "next button",
    lambda w, h: t_transport(w, h, "next", True))
img(2097, "play", 100, 100, "normal", "now playing", "play button", lambda w, h: t_transport(w, h, "play", False, True))
img(2098, "play_pressed", 100, 100, "pressed", "now playing", "play button",
    lambda w, h: t_transport(w, h, "play", True, True))
img(2105, "pause", 100, 100, "normal", "now playing", "pause button",
    lambda w, h: t_transport(w, h, "pause", False, True))
img(2106, "pause_pressed", 100, 100, "pressed", "now playing", "pause button",
    lambda w, h: t_transport(w, h, "pause", True, True))
img(2100, "seek_track", 420, 56, "normal", "now playing, scanning", "seek/progress bar background", t_groove)
img(2101, "seek_done", 420, 56, "normal", "now playing, scanning", "seek/progress bar done part",
    lambda w, h: t_groove(w, h, True))
img(2103, "seek_thumb", 23, 13, "normal", "now playing", "seek bar thumb", lambda w, h: t_knob(w, h, False))
img(2104, "seek_thumb_focused", 23, 13, "pressed", "now playing", "seek bar thumb while dragged",
    lambda w, h: t_knob(w, h, True))
for i, g, label in ((2107, "loop", "repeat all"), (2108, "order", "in order"), (2109, "repeat1", "repeat one"),
                    (2110, "shuffle", "shuffle")):
    img(i, f"row_mode_{g}", 60, 60, "normal", "play mode list", f"row icon, {label}",
        lambda w, h, g=g: t_icon(w, h, g, FG, accent=True))
for i, g, label in ((2133, "sun", "brightness"), (2134, "update", "firmware update"), (2135, "reset", "factory reset"),
                    (2136, "globe", "language"), (2138, "power", "power management"),
                    (2139, "rescan", "rescan library"), (2140, "device", "system information")):
    img(i, f"row_{g}", 60, 60, "normal", "advanced list", f"row icon, {label}",
        lambda w, h, g=g: t_icon(w, h, g, FG, accent=True))
img(2132, "dialog_card", 148, 96, "normal", "card dialog, message dialog", "card picture", t_dialog_card)


def volume_order():
    """Indexes 0..150 in the order of their decimal text sorted as text (0, 1, 10, 100, ...)."""
    return sorted(range(151), key=str)


for k, index in enumerate(volume_order()):
    img(2141 + k, f"volume_{index}", 376, 320, "normal", "volume", f"dial level for index {index}",
        lambda w, h, index=index: t_volume(w, h, index))
img(2292, "volume_dial", 376, 376, "normal", "volume", "dial background", t_dial)
img(2293, "fast_track", 80, 650, "normal", "library browser", "fast-scroll bar background", t_fast_track)
img(2294, "fast_thumb", 60, 60, "normal", "library browser", "fast-scroll bar thumb", t_fast_thumb)
img(2296, "wallpaper_midnight", 480, 800, "normal", "every screen", "wallpaper 2", lambda w, h: wallpaper(w, h, "midnight"))
img(2297, "wallpaper_graphite", 480, 800, "normal", "every screen", "wallpaper 3", lambda w, h: wallpaper(w, h, "graphite"))
img(2314, "wallpaper_default", 480, 800, "normal", "every screen", "default wallpaper",
    lambda w, h: wallpaper(w, h, "default"))
for i, tenths in ((2298, 0), (2299, 1), (2301, 2), (2302, 3), (2303, 4), (2304, 5), (2305, 6), (2306, 7), (2307, 8),
                  (2308, 9), (2300, 10)):
    img(i, f"battery_{tenths * 10}", 40, 20, "normal", "status bar", f"battery {tenths * 10}%",
        lambda w, h, t=tenths: t_battery(w, h, t))
img(2309, "charging", 10, 12, "normal", "status bar", "charging mark", t_bolt)
img(2316, "poweroff", 480, 800, "normal", "power off", "full-screen picture", t_poweroff)
img(2317, "status_volume", 26, 26, "normal", "status bar", "volume icon", lambda w, h: t_icon(w, h, "speaker"))
for i, style in ((2319, "default"), (2320, "midnight"), (2321, "graphite")):
    img(i, f"preview_{style}", 200, 280, "normal", "brightness", f"wallpaper choice ({style})",
        lambda w, h, s=style: t_preview(w, h, s))
img(2071, "frame_background", 4, 4, "normal", "menus", "background id stored by the menus, never drawn",
    None)

FIRST_IMAGE, LAST_IMAGE = 1975, 2321

# ---------------------------------------------------------------------------------------------
# The text table: id -> (name, screen and control, fits) with fits = [(font size, max width px)]
# ---------------------------------------------------------------------------------------------
TITLE = (28, 340)        # title bar: centred on the bar, clear of the 58-pixel buttons
ROW = (28, 450)          # plain list rows (text narrowed by 13 and 8 pixels)
ROW_ICON = (28, 380)     # list rows with a 60-pixel icon
ROW_CHOICE = (28, 370)   # choice rows (centred in the 396-pixel box)
# Menu tile captions are centred in the tile less its frames: tile width - 8.
TILE_L = (23, 209)       # the 217-pixel tiles
POPUP = (24, 148)        # pop-up tile caption (156 wide)
DIALOG = (28, 400)       # message and card dialogs (416 wide, one line)
TEXTS = {
    1: ("settings", "settings menu: title", [(36, 232)]),
    2: ("my_music", "library menu: title", [(36, 232)]),
    3: ("now_playing", "library menu tile; browser title", [TILE_L, TITLE]),
    4: ("all_music", "library menu tile; browser title", [TILE_L, TITLE]),
    5: ("artists", "library menu tile; browser title", [(23, 139), TITLE]),
    6: ("albums", "library menu tile; browser title", [(23, 131), TITLE]),
    7: ("folders", "library menu tile; folder browser title", [TILE_L, TITLE]),
    8: ("equalizer", "settings tile; equaliser title", [TILE_L, TITLE]),
    9: ("play_mode", "settings tile; option list title", [(23, 134), TITLE]),
    10: ("gapless", "settings tile; option list title", [(23, 134), TITLE]),
    11: ("track_info", "settings tile; track pop-up tile; information title", [(23, 134), POPUP, TITLE]),
    12: ("advanced", "settings tile; option list title", [(23, 135), TITLE]),
    13: ("mode_order", "play mode row (and drop-down meaning)", [ROW_ICON]),
    14: ("mode_loop", "play mode row", [ROW_ICON]),
    15: ("mode_shuffle", "play mode row", [ROW_ICON]),
    16: ("mode_repeat_one", "play mode row", [ROW_ICON]),
    17: ("gapless_off", "gapless list row; ReplayGain list row", [ROW_CHOICE]),
    18: ("gapless_on", "gapless list row", [ROW_CHOICE]),
    22: ("key_file_name", "track information: key of a value line", [(16, 120)]),
    23: ("key_title", "track information: key", [(16, 120)]),
    24: ("key_album", "track information: key", [(16, 120)]),
    25: ("key_artist", "track information: key", [(16, 120)]),
    26: ("key_sample_rate", "track information: key", [(16, 150)]),
    27: ("key_bit_depth", "track information: key", [(16, 150)]),
    28: ("key_bit_rate", "track information: key", [(16, 150)]),
    29: ("key_duration", "track information: key", [(16, 150)]),
    30: ("key_path", "track information: key of the path line", [(16, 120)]),
    31: ("language", "advanced row; language list title", [ROW_ICON, TITLE]),
    32: ("brightness", "advanced row; brightness title and heading", [ROW_ICON, TITLE]),
    33: ("power_management", "advanced row; option list title", [ROW_ICON, TITLE]),
    34: ("system_info", "advanced row; system information title", [ROW_ICON, TITLE]),
    35: ("backlight_off", "power row; option list title", [ROW, TITLE]),
    36: ("t_30s", "backlight row", [ROW]),
    37: ("t_1min", "backlight row", [ROW]),
    38: ("t_3min", "backlight row", [ROW]),
    39: ("t_5min", "backlight row", [ROW]),
    40: ("t_10min", "backlight row", [ROW]),
    41: ("auto_power_off", "power row; option list title", [ROW, TITLE]),
    42: ("t_5min", "auto power-off row", [ROW]),
    43: ("t_10min", "auto power-off row", [ROW]),
    44: ("t_20min", "auto power-off row", [ROW]),
    45: ("t_30min", "auto power-off row", [ROW]),
    46: ("never", "auto power-off row", [ROW]),
    47: ("lang_zh_hans", "language list row (own name)", [ROW]),
    48: ("lang_en", "language list row (own name)", [ROW]),
    49: ("lang_zh_hant", "language list row (own name)", [ROW]),
    50: ("lang_ja", "language list row (own name)", [ROW]),
    51: ("lang_ko", "language list row (own name)", [ROW]),
    52: ("lang_th", "language list row (own name)", [ROW]),
    53: ("lang_ru", "language list row (own name)", [ROW]),
    54: ("lang_fr", "language list row (own name)", [ROW]),
    55: ("lang_pt", "language list row (own name)", [ROW]),
    56: ("key_model", "system information: key", [(20, 230)]),
    57: ("key_firmware", "system information: key", [(20, 230)]),
    58: ("key_internal", "system information: key", [(20, 230)]),
    59: ("key_external", "system information: key", [(20, 230)]),
    60: ("eq_custom", "equaliser preset button; status bar", [(24, 106), (20, 250)]),
    61: ("eq_pop", "equaliser preset button; status bar", [(24, 106), (20, 250)]),
    62: ("eq_rock", "equaliser preset button; status bar", [(24, 106), (20, 250)]),
    63: ("eq_classic", "equaliser preset button; status bar", [(24, 106), (20, 250)]),
    64: ("eq_dance", "equaliser preset button; status bar", [(24, 106), (20, 250)]),
    65: ("eq_bass", "equaliser preset button; status bar", [(24, 106), (20, 250)]),
    **{66 + i: (f"band_{f}", "equaliser band frequency label", [(13, 41)])
       for i, f in enumerate(("31", "62", "125", "250", "500", "1k", "2k", "4k", "8k", "16k"))},
    76: ("eq_is_on", "equaliser on/off button while on", [(24, 106)]),
    77: ("eq_is_off", "equaliser on/off button while off", [(24, 106)]),
    78: ("eq_reset", "equaliser reset button", [(24, 106)]),
    79: ("volume", "volume dial caption", [(28, 300)]),
    83: ("scanning", "scanning screen: line under the bar", [(30, 470)]),
    85: ("sd_card", "folder browser device row (followed by \" 1\"/\" 2\")", [(28, 300)]),
    87: ("usb_storage", "folder browser device row", [(28, 340)]),
    88: ("play", "pop-up tile", [POPUP]),
    91: ("delete", "pop-up tile", [POPUP]),
    92: ("no_track", "now playing: title line when the list is empty", [(38, 470)]),
    93: ("by_title", "all tracks: order button", [(24, 116)]),
    94: ("by_album", "all tracks: order button", [(24, 116)]),
    95: ("by_artist", "all tracks: order button", [(24, 116)]),
    96: ("by_added", "all tracks: order button", [(24, 116)]),
    97: ("factory_reset", "advanced row", [ROW_ICON]),
    98: ("ask_factory_reset", "message dialog", [DIALOG]),
    99: ("yes", "dialog button", [(24, 190)]),
    100: ("no", "dialog button", [(24, 190)]),
    101: ("firmware_update", "advanced row (when an update file exists)", [ROW_ICON]),
    102: ("ask_update", "message dialog", [DIALOG]),
    105: ("playlists", "library tile; browser and chooser title; pop-up tile", [(23, 134), TITLE, POPUP]),
    107: ("genres", "library tile; browser title", [(23, 139), TITLE]),
    109: ("ask_delete", "message dialog", [DIALOG]),
    110: ("lang_de", "language list row (own name)", [ROW]),
    111: ("lang_es", "language list row (own name)", [ROW]),
    112: ("sleep_timer", "power row; option list title", [ROW, TITLE]),
    113: ("off", "sleep timer row", [ROW]),
    114: ("t_30min", "sleep timer row", [ROW]),
    115: ("t_60min", "sleep timer row", [ROW]),
    116: ("t_120min", "sleep timer row", [ROW]),
    117: ("lang_nl", "language list row (own name)", [ROW]),
    118: ("rescan", "advanced row; option list title", [ROW_ICON, TITLE]),
    120: ("usb_mode", "settings tile; option list title", [(23, 134), TITLE]),
    121: ("usb_storage_mode", "drop-down choice; USB list row", [(20, 108), ROW_CHOICE]),
    122: ("usb_dac", "drop-down choice; USB list row", [(20, 92), ROW_CHOICE]),
    123: ("usb_charge", "drop-down choice; USB list row", [(20, 124), ROW_CHOICE]),
    124: ("digital_filter", "settings tile; option list title", [(23, 134), TITLE]),
    125: ("filter_slow", "drop-down choice; filter list row (filter 1)", [(20, 160), ROW_CHOICE]),
    126: ("filter_sharp", "drop-down choice; filter list row (filter 0)", [(20, 160), ROW_CHOICE]),
    127: ("lang_sv", "language list row (own name)", [ROW]),
    128: ("balance", "settings tile; balance title", [(23, 135), TITLE]),
    129: ("lang_it", "language list row (own name)", [ROW]),
    130: ("ask_m3u", "message dialog (opening a playlist file)", [DIALOG]),
    131: ("export", "playlist pop-up tile (export as M3U)", [POPUP]),
    133: ("gain", "settings tile; option list title", [(23, 135), TITLE]),
    134: ("scan_internal", "card dialog; rescan row", [DIALOG, ROW]),
    135: ("scan_external", "card dialog; rescan row", [DIALOG, ROW]),
    136: ("scan_all", "rescan row", [ROW]),
    138: ("dd_gapless_on", "drop-down choice", [(20, 160)]),
    139: ("dd_gapless_off", "drop-down choice", [(20, 160)]),
    140: ("gain_low", "drop-down choice; gain list row (gain 0)", [(20, 160), ROW_CHOICE]),
    141: ("gain_high", "drop-down choice; gain list row (gain 1)", [(20, 160), ROW_CHOICE]),
    # ReplayGain, in ids that were free.
    19: ("replaygain", "gain list row; option list title", [ROW, TITLE]),
    20: ("replaygain_track", "ReplayGain list row (track gain)", [ROW_CHOICE]),
    21: ("replaygain_album", "ReplayGain list row (album gain)", [ROW_CHOICE]),
    80: ("replaygain_preamp", "ReplayGain list row; option list title", [ROW, TITLE]),
    81: ("preamp_plus6", "pre-amp list row", [ROW_CHOICE]),
    82: ("preamp_plus3", "pre-amp list row", [ROW_CHOICE]),
    84: ("preamp_zero", "pre-amp list row", [ROW_CHOICE]),
    86: ("preamp_minus3", "pre-amp list row", [ROW_CHOICE]),
    89: ("preamp_minus6", "pre-amp list row", [ROW_CHOICE]),
    90: ("key_track_gain", "track information: key", [(16, 120)]),
    103: ("key_album_gain", "track information: key", [(16, 120)]),
}
FIRST_TEXT, LAST_TEXT = 1, 141


def catalogue_rows():
    rows = [["kind", "id", "name", "width", "height", "fits", "state", "screen_control", "source"]]
    for t in range(FIRST_TEXT, LAST_TEXT + 1):
        if t in TEXTS:
            name, where, fits = TEXTS[t]
            rows.append(["text", str(t), name, "", "", ",".join(f"{s}:{w}" for s, w in fits), "", where,
                         "texts/*.tsv"])
        else:
            rows.append(["text", str(t), "unused", "", "", "", "", "unused (placeholder \"-\")", "placeholder"])
    for i in range(FIRST_IMAGE, LAST_IMAGE + 1):
        if i in IMAGES:
            name, w, h, state, screen, control, make = IMAGES[i]
            src = f"images/{i}-{name}.svg" if make else "placeholder"
            rows.append(["image", str(i), name, str(w), str(h), "", state, f"{screen}: {control}", src])
        else:
            rows.append(["image", str(i), "unused", "4", "4", "", "", "unused (transparent placeholder)",
                         "placeholder"])
    return rows


def outputs():
    files = {"catalogue.tsv": "".join("\t".join(r) + "\n" for r in catalogue_rows())}
    for i, (name, w, h, _s, _sc, _c, make) in IMAGES.items():
        if make:
            files[f"images/{i}-{name}.svg"] = make(w, h)
    return files


def main():
    check = "--check" in sys.argv
    files = outputs()
    stale = []
    for rel, text in sorted(files.items()):
        path = os.path.join(HERE, rel)
        old = open(path, encoding="utf-8").read() if os.path.exists(path) else None
        if old != text:
            stale.append(rel)
            if not check:
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
    known = {os.path.basename(r) for r in files if r.startswith("images/")}
    extra = [f for f in os.listdir(os.path.join(HERE, "images")) if f.endswith(".svg") and f not in known]
    for f in extra:
        stale.append("images/" + f)
        if not check:
            os.remove(os.path.join(HERE, "images", f))
    if check and stale:
        print("out of date (run assets/design.py): " + ", ".join(stale[:10]), file=sys.stderr)
        return 1
    if not check:
        print(f"{len(files) - 1} images, {len(stale)} file(s) written or removed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
