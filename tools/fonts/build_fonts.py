#!/usr/bin/python3
"""Builds the player's three TrueType faces from Debian's font packages.

  msyh.ttf                face 0: extended Latin, Greek, Cyrillic, Thai, Korean, CJK
                          punctuation, full-width forms and symbols
  arial.ttf               face 1: ASCII, Chinese ideographs, Bopomofo and kana
  DroidSansFallback.ttf   face 2: Chinese and Japanese kana (Japanese interface)

The text layer picks a face by the character's script class, so each face must hold
the glyphs of the classes it is chosen for. Every source used here is a TrueType font
with 2048 units per em, which lets their glyphs be merged without scaling. Hinting and
layout tables are dropped: glyphs are rendered one by one, anti-aliased.

Usage: build_fonts.py OUTPUT_DIR
"""

import logging
import os
import shutil
import sys
import tempfile

from fontTools import subset
from fontTools.merge import Merger
from fontTools.ttLib import TTFont

FONT_ROOT = "/usr/share/fonts/truetype"
DEJAVU = FONT_ROOT + "/dejavu/DejaVuSans.ttf"
THAI = FONT_ROOT + "/tlwg/Loma.ttf"
WQY = FONT_ROOT + "/wqy/wqy-microhei.ttc"
DROID = FONT_ROOT + "/droid/DroidSansFallbackFull.ttf"

ASCII = [(0x20, 0x7E)]
CHINESE = [(0x2E80, 0x2FDF), (0x3100, 0x312F), (0x3400, 0x4DBF), (0x4E00, 0x9FFF),
           (0xF900, 0xFAFF)]
KANA = [(0x3040, 0x30FF), (0x31F0, 0x31FF)]
THAI_RANGE = [(0x0E00, 0x0E7F)]
KOREAN = [(0x1100, 0x11FF), (0x3130, 0x318F), (0xAC00, 0xD7AF)]
# Only what a renderer of single glyphs needs; the merger knows all of these.
KEPT_TABLES = {"GlyphOrder", "head", "hhea", "maxp", "OS/2", "hmtx", "cmap", "glyf", "loca",
               "name", "post"}
# Everything in the Basic Multilingual Plane that is not drawn with face 1.
EVERYTHING = [(0x20, 0xFFFD)]


def codes(ranges):
    result = set()
    for first, last in ranges:
        result.update(range(first, last + 1))
    return result


def load(path):
    return TTFont(path, fontNumber=0, lazy=False)


def subset_to(path, wanted, out_path):
    """Writes the glyphs of `wanted` that the font has, without hinting or layout."""
    font = load(path)
    cmap = font.getBestCmap()
    unicodes = sorted(code for code in wanted if code in cmap)
    options = subset.Options()
    options.hinting = False
    options.layout_features = []
    options.drop_tables += ["GSUB", "GPOS", "GDEF", "kern", "gasp", "hdmx", "LTSH", "VDMX",
                            "DSIG", "vhea", "vmtx", "BASE", "JSTF", "morx", "feat"]
    options.name_IDs = [0, 1, 2, 3, 4, 5, 6]
    options.notdef_outline = True
    options.recalc_timestamp = False
    subsetter = subset.Subsetter(options=options)
    subsetter.populate(unicodes=unicodes)
    subsetter.subset(font)
    for tag in list(font.keys()):
        if tag not in KEPT_TABLES:
            del font[tag]
    font.recalcTimestamp = False
    font.save(out_path)
    return set(unicodes)


def merge(parts, out_path, family):
    merger = Merger()
    font = merger.merge(parts)
    finish(font, out_path, family)


def finish(font, out_path, family):
    names = font["name"]
    for record in list(names.names):
        if record.nameID in (1, 4, 6):
            names.removeNames(nameID=record.nameID)
    names.setName(family, 1, 3, 1, 0x409)
    names.setName(family, 4, 3, 1, 0x409)
    names.setName(family.replace(" ", ""), 6, 3, 1, 0x409)
    font["head"].created = font["head"].modified = 0x7C259DC0  # fixed: 2020-01-01
    font.recalcTimestamp = False
    font.save(out_path)


def build(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        # Face 1: ASCII from DejaVu Sans, Chinese and kana from WenQuanYi Micro Hei.
        ascii_part = os.path.join(work, "ascii.ttf")
        cjk_part = os.path.join(work, "cjk.ttf")
        subset_to(DEJAVU, codes(ASCII), ascii_part)
        subset_to(WQY, codes(CHINESE) | codes(KANA), cjk_part)
        merge([ascii_part, cjk_part], os.path.join(work, "arial.ttf"), "Zelio Sans Han")

        # Face 0: DejaVu Sans first (Latin, Greek, Cyrillic, symbols), then Thai from
        # Loma, then whatever WenQuanYi adds (Hangul, CJK punctuation, full-width forms).
        rest = codes(EVERYTHING) - codes(ASCII) - codes(CHINESE) - codes(KANA)
        latin_part = os.path.join(work, "latin.ttf")
        thai_part = os.path.join(work, "thai.ttf")
        more_part = os.path.join(work, "more.ttf")
        dejavu_codes = subset_to(DEJAVU, rest - codes(THAI_RANGE), latin_part)
        thai_codes = subset_to(THAI, codes(THAI_RANGE), thai_part)
        subset_to(WQY, rest - dejavu_codes - thai_codes, more_part)
        merge([latin_part, thai_part, more_part], os.path.join(work, "msyh.ttf"), "Zelio Sans")

        for name in ("arial.ttf", "msyh.ttf"):
            shutil.move(os.path.join(work, name), os.path.join(out_dir, name))

    # Face 2: the Droid fallback face as Debian ships it.
    shutil.copyfile(DROID, os.path.join(out_dir, "DroidSansFallback.ttf"))


def main():
    # The subsetter reports every table it drops; only errors matter here.
    logging.basicConfig(level=logging.ERROR)
    logging.getLogger("fontTools").setLevel(logging.ERROR)
    usage = "usage: build_fonts.py OUTPUT_DIR\n  builds the three faces of the text layer in OUTPUT_DIR\n"
    if any(arg in ("--help", "-h") for arg in sys.argv[1:]):
        sys.stdout.write(usage)
        return 0
    if len(sys.argv) != 2 or sys.argv[1].startswith("-"):
        problem = "one OUTPUT_DIR is needed" if len(sys.argv) != 2 else "unknown option " + sys.argv[1]
        sys.stderr.write("build_fonts.py: %s\nbuild_fonts.py --help prints the usage\n" % problem)
        return 2
    build(sys.argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main())
