#!/usr/bin/python3
"""Writes the faces the game draws with into a folder for the browser build.

The Latin and Greek-and-Cyrillic faces keep their scripts' whole blocks (every letter and
mark a name in those scripts is typed with: Latin with its extensions, IPA, Greek,
Cyrillic with its extensions, general punctuation and currency signs) and drop the rest
(other scripts, symbols, box drawing). The CJK and Thai faces are cut down to the
characters the game can show: every character of the language files and of the texts in
the game's sources, so a key added later is covered by the next build. Each CJK region
keeps its own face and family name, as on the desktop. A typed character outside every
cut shows as the face's missing-glyph box; the name itself is kept whole.

usage: subset_fonts.py SOURCE_ROOT OUT_DIR CACHE_DIR
"""
import hashlib
import json
import os
import shutil
import subprocess
import sys

import logging

from fontTools import subset

# (family, style, output file, what it keeps: "blocks" its scripts' blocks below, "shown"
# the characters the game shows)
FACES = [
    ("Comfortaa", "Bold", "Comfortaa-Bold.ttf", "blocks"),
    ("DejaVu Sans", "Bold", "DejaVuSans-Bold.ttf", "blocks"),
    ("Noto Sans CJK JP", "Bold", "NotoSansCJKjp-Bold.otf", "shown"),
    ("Noto Sans CJK KR", "Bold", "NotoSansCJKkr-Bold.otf", "shown"),
    ("Noto Sans CJK SC", "Bold", "NotoSansCJKsc-Bold.otf", "shown"),
    ("Noto Sans CJK TC", "Bold", "NotoSansCJKtc-Bold.otf", "shown"),
    ("Loma", "Bold", "Loma-Bold.ttf", "shown"),
]
# The Unicode blocks of the alphabetic scripts players write names in (ends exclusive).
NAME_BLOCKS = [
    (0x0020, 0x0530),  # Basic Latin to Cyrillic Supplement (Latin-1, Extended-A/B, IPA,
                       # modifiers, combining marks, Greek and Coptic)
    (0x1C80, 0x1C90),  # Cyrillic Extended-C
    (0x1E00, 0x2070),  # Latin Extended Additional, Greek Extended, General Punctuation
    (0x20A0, 0x20C0),  # currency signs
    (0x2100, 0x2150),  # letterlike symbols
    (0x2190, 0x2200),  # arrows
    (0x2C60, 0x2C80),  # Latin Extended-C
    (0x2DE0, 0x2E00),  # Cyrillic Extended-A
    (0xA640, 0xA6A0),  # Cyrillic Extended-B
    (0xA720, 0xA800),  # Latin Extended-D
    (0xFFFD, 0xFFFE),  # the replacement character
]
SOURCE_FOLDERS = ["scenes", "frontend", "merge", "rules", "prefs_sound", "localization", "ads",
                  "platform"]


def find_face(family, style):
    """The file and collection index of a face, as the machine's fontconfig knows it."""
    out = subprocess.run(["fc-list", "-f", "%{file}|%{index}|%{family}|%{style}\n"],
                         capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        path, index, families, styles = line.split("|", 3)
        if family in families.split(",") and style in styles.split(","):
            return path, int(index)
    sys.exit(f"subset_fonts: no '{family} {style}' font on this machine (tools/deps.sh installs it)")


def shown_characters(root):
    chars = set(chr(c) for c in range(0x20, 0x7F))
    loc = os.path.join(root, "resources", "Localization")
    if os.path.isdir(loc):
        for name in sorted(os.listdir(loc)):
            if "." in name:
                continue  # the folder's README: language files have no extension
            with open(os.path.join(loc, name), encoding="utf-8") as f:
                try:
                    items = json.load(f).get("items", [])
                except (ValueError, AttributeError) as e:
                    sys.exit(f"subset_fonts: {name} is not a language file: {e}")
            for item in items:
                chars.update(str(item.get("value", "")))
    for folder in SOURCE_FOLDERS:
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for name in files:
                if name.endswith((".cpp", ".h")):
                    with open(os.path.join(dirpath, name), encoding="utf-8",
                              errors="ignore") as f:
                        chars.update(c for c in f.read() if ord(c) > 0x7F)
    return {c for c in chars if c.isprintable() or c == "\u00a0"}


def cut(path, index, chars, out):
    options = subset.Options()
    options.font_number = index
    options.layout_features = ["*"]  # shaping (Thai marks, CJK forms) needs them all
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.hinting = False
    font = subset.load_font(path, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=[ord(c) for c in chars])
    subsetter.subset(font)
    subset.save_font(font, out, options)


def main():
    logging.getLogger("fontTools").setLevel(logging.ERROR)  # not a word per dropped table
    root, out_dir, cache_dir = sys.argv[1:4]
    chars = shown_characters(root)
    faces = [(family, style, name, keeps, *find_face(family, style))
             for family, style, name, keeps in FACES]
    key = hashlib.sha256(("".join(sorted(chars)) + repr(faces) +
                          open(__file__, "rb").read().hex()).encode()).hexdigest()[:16]
    cached = os.path.join(cache_dir, "fonts-" + key)
    if not os.path.isdir(cached):
        print(f"web: cutting the fonts to {len(chars)} characters", file=sys.stderr)
        work = cached + ".partial"
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        blocks = {chr(c) for start, end in NAME_BLOCKS for c in range(start, end)} | chars
        for family, style, name, keeps, path, index in faces:
            cut(path, index, blocks if keeps == "blocks" else chars, os.path.join(work, name))
        os.replace(work, cached)
        # Each change of the language files makes a new cut; the older ones go.
        for name in os.listdir(cache_dir):
            if name.startswith("fonts-") and name != os.path.basename(cached):
                shutil.rmtree(os.path.join(cache_dir, name), ignore_errors=True)
    shutil.rmtree(out_dir, ignore_errors=True)
    shutil.copytree(cached, out_dir)


if __name__ == "__main__":
    main()
