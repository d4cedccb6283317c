#!/usr/bin/python3
"""Writes the faces the game draws with into a folder for the browser build.

The Latin and Greek-and-Cyrillic faces go whole (players type names in them). The CJK and
Thai faces are cut down to the characters the game can show: every character of the
language files and of the texts in the game's sources, so a key added later is covered by
the next build. Each CJK region keeps its own face and family name, as on the desktop.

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

# (family, style, output file, whether to cut it down)
FACES = [
    ("Comfortaa", "Bold", "Comfortaa-Bold.ttf", False),
    ("DejaVu Sans", "Bold", "DejaVuSans-Bold.ttf", False),
    ("Noto Sans CJK JP", "Bold", "NotoSansCJKjp-Bold.otf", True),
    ("Noto Sans CJK KR", "Bold", "NotoSansCJKkr-Bold.otf", True),
    ("Noto Sans CJK SC", "Bold", "NotoSansCJKsc-Bold.otf", True),
    ("Noto Sans CJK TC", "Bold", "NotoSansCJKtc-Bold.otf", True),
    ("Loma", "Bold", "Loma-Bold.ttf", True),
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
    faces = [(family, style, name, small, *find_face(family, style))
             for family, style, name, small in FACES]
    key = hashlib.sha256(("".join(sorted(chars)) + repr(faces) +
                          open(__file__, "rb").read().hex()).encode()).hexdigest()[:16]
    cached = os.path.join(cache_dir, "fonts-" + key)
    if not os.path.isdir(cached):
        print(f"web: cutting the fonts to {len(chars)} characters", file=sys.stderr)
        work = cached + ".partial"
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        for family, style, name, small, path, index in faces:
            if small:
                cut(path, index, chars, os.path.join(work, name))
            else:
                shutil.copyfile(path, os.path.join(work, name))
        os.replace(work, cached)
        # Each change of the language files makes a new cut; the older ones go.
        for name in os.listdir(cache_dir):
            if name.startswith("fonts-") and name != os.path.basename(cached):
                shutil.rmtree(os.path.join(cache_dir, name), ignore_errors=True)
    shutil.rmtree(out_dir, ignore_errors=True)
    shutil.copytree(cached, out_dir)


if __name__ == "__main__":
    main()
