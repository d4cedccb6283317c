#!/usr/bin/python3
"""Writes the faces the game draws with for the browser build, in two folders: the faces
packed with the program (Latin, Greek, Cyrillic, Thai), and the faces the page fetches only
when the game asks for one.

The Latin and Greek-and-Cyrillic faces keep their scripts' whole blocks (every letter and
mark a name in those scripts is typed with: Latin with its extensions, IPA, Greek,
Cyrillic with its extensions, general punctuation and currency signs) and drop the rest
(other scripts, symbols, box drawing). The CJK and Thai faces are cut down to the
characters the game can show: every character of the language files and of the texts in
the game's sources, so a key added later is covered by the next build. Each CJK region
keeps its own face and family name, as on the desktop.

The CJK faces are large (about 300 KB each with Brotli) and only a CJK language needs one,
so they are not packed: each goes to the on-demand folder, where the game finds it through
an index (one line a face: its file, family and the code points it has, as hex ranges) and
fetches it when its language is chosen or a text shows a character only it has. For the
characters outside every cut (a name typed in Chinese, Japanese or Korean) the whole
simplified Chinese face is cut into pieces of a few hundred code points each, under a
family of their own ("Sugarfall CJK More") so that no piece stands in for a region's face.

usage: subset_fonts.py SOURCE_ROOT OUT_DIR CACHE_DIR ON_DEMAND_DIR INDEX_FILE
"""
import hashlib
import json
import os
import shutil
import subprocess
import sys

import logging
from concurrent.futures import ProcessPoolExecutor

from fontTools import subset
from fontTools.ttLib import TTFont

# (family, style, output file, what it keeps: "blocks" its scripts' blocks below, "shown"
# the characters the game shows; packed with the program, or fetched on demand)
FACES = [
    ("Comfortaa", "Bold", "Comfortaa-Bold.ttf", "blocks", "packed"),
    ("DejaVu Sans", "Bold", "DejaVuSans-Bold.ttf", "blocks", "packed"),
    ("Noto Sans CJK JP", "Bold", "NotoSansCJKjp-Bold.otf", "shown", "on demand"),
    ("Noto Sans CJK KR", "Bold", "NotoSansCJKkr-Bold.otf", "shown", "on demand"),
    ("Noto Sans CJK SC", "Bold", "NotoSansCJKsc-Bold.otf", "shown", "on demand"),
    ("Noto Sans CJK TC", "Bold", "NotoSansCJKtc-Bold.otf", "shown", "on demand"),
    ("Loma", "Bold", "Loma-Bold.ttf", "shown", "packed"),
]
# The names of the languages in their own scripts (日本語, 한국어, 简体中文, 繁體中文), which every
# language's settings show: a face of those few characters alone is packed, so the settings
# draw them at once and offline without fetching a whole CJK face. It is the simplified
# Chinese face's, under a family of its own (the chain takes it when no region face is here).
NAMES_SOURCE = ("Noto Sans CJK SC", "Bold")
NAMES_FAMILY = "Sugarfall CJK Names"
NAMES_FILE = "SugarfallCJKNames-Bold.otf"
# The pieces for characters outside the cuts: cut from this face, one piece a range (ends
# exclusive) in steps of PIECE_SPAN code points; the last entry gathers the smaller blocks
# (jamo, radicals, compatibility forms, full-width forms) into one piece.
PIECE_SOURCE = ("Noto Sans CJK SC", "Bold")
PIECE_FAMILY = "Sugarfall CJK More"
PIECE_SPAN = 512
PIECE_RANGES = [
    (0x3000, 0x3400),  # CJK punctuation, kana, Bopomofo, Hangul compatibility jamo
    (0x3400, 0x4DC0),  # CJK Unified Ideographs Extension A
    (0x4E00, 0xA000),  # CJK Unified Ideographs
    (0xAC00, 0xD7B0),  # Hangul syllables
]
PIECE_OTHERS = [(0x1100, 0x1200), (0x2E80, 0x2FE0), (0xA960, 0xA980), (0xD7B0, 0xD800),
                (0xF900, 0xFB00), (0xFE10, 0xFE20), (0xFE30, 0xFE50), (0xFF00, 0xFFF0)]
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


def language_names(root):
    """The CJK characters of the language names (the "language." keys) of every file."""
    chars = set()
    loc = os.path.join(root, "resources", "Localization")
    for name in sorted(os.listdir(loc)) if os.path.isdir(loc) else []:
        if "." in name:
            continue
        with open(os.path.join(loc, name), encoding="utf-8") as f:
            for item in json.load(f).get("items", []):
                if str(item.get("key", "")).startswith("language."):
                    chars.update(c for c in str(item.get("value", "")) if ord(c) >= 0x1100)
    return chars


def cut(path, index, chars, out, family=None):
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
    if family:
        rename(font, family)
    subset.save_font(font, out, options)


def rename(font, family):
    """Gives a face a family name of its own (its style stays)."""
    style = font["name"].getDebugName(2) or "Bold"
    names = {1: family, 16: family, 4: f"{family} {style}", 3: f"{family} {style}",
             6: (family + "-" + style).replace(" ", "")}
    for record in font["name"].names:
        if record.nameID in names:
            record.string = names[record.nameID]


def ranges(codes):
    """Code points as hex ranges ("4e00-4e3f 4e41"), sorted."""
    out = []
    for c in sorted(codes):
        if out and out[-1][1] == c - 1:
            out[-1][1] = c
        else:
            out.append([c, c])
    return " ".join(f"{a:x}" if a == b else f"{a:x}-{b:x}" for a, b in out)


def covered(path):
    font = TTFont(path, lazy=True)
    codes = set(font.getBestCmap().keys())
    font.close()
    return codes


def pieces():
    """The pieces' (file name, code point list), by the ranges above."""
    out = []
    for start, end in PIECE_RANGES:
        for a in range(start, end, PIECE_SPAN):
            out.append((f"cjk-more-{a:04x}.otf", list(range(a, min(end, a + PIECE_SPAN)))))
    out.append(("cjk-more-others.otf", [c for a, b in PIECE_OTHERS for c in range(a, b)]))
    return out


def cut_piece(job):
    path, index, codes, out = job
    cut(path, index, [chr(c) for c in codes], out, PIECE_FAMILY)


def main():
    logging.getLogger("fontTools").setLevel(logging.ERROR)  # not a word per dropped table
    if len(sys.argv) != 6:
        sys.exit(__doc__.strip().splitlines()[-1])
    root, out_dir, cache_dir, on_demand_dir, index_file = sys.argv[1:6]
    chars = shown_characters(root)
    faces = [(family, style, name, keeps, where, *find_face(family, style))
             for family, style, name, keeps, where in FACES]
    piece_source = find_face(*PIECE_SOURCE)
    names_source = find_face(*NAMES_SOURCE)
    names = language_names(root)
    key = hashlib.sha256(("".join(sorted(chars | names)) + repr(faces) + repr(piece_source) +
                          repr(names_source) +
                          open(__file__, "rb").read().hex()).encode()).hexdigest()[:16]
    cached = os.path.join(cache_dir, "fonts-" + key)
    if not os.path.isdir(cached):
        print(f"web: cutting the fonts to {len(chars)} characters, and the pieces",
              file=sys.stderr)
        work = cached + ".partial"
        shutil.rmtree(work, ignore_errors=True)
        for part in ("packed", "on-demand"):
            os.makedirs(os.path.join(work, part))
        blocks = {chr(c) for start, end in NAME_BLOCKS for c in range(start, end)} | chars
        lines = []
        for family, style, name, keeps, where, path, index in faces:
            part = "packed" if where == "packed" else "on-demand"
            out = os.path.join(work, part, name)
            cut(path, index, blocks if keeps == "blocks" else chars, out)
            if part == "on-demand":
                lines.append(f"{name}\t{family}\t{ranges(covered(out))}")
        if names:
            cut(*names_source, names, os.path.join(work, "packed", NAMES_FILE), NAMES_FAMILY)
        jobs = [(*piece_source, codes, os.path.join(work, "on-demand", name))
                for name, codes in pieces()]
        with ProcessPoolExecutor(max_workers=4) as pool:  # a shared machine: four at most
            list(pool.map(cut_piece, jobs))
        for name, _ in pieces():
            out = os.path.join(work, "on-demand", name)
            have = covered(out)
            if have:
                lines.append(f"{name}\t{PIECE_FAMILY}\t{ranges(have)}")
            else:
                os.remove(out)  # a range the face has nothing in
        with open(os.path.join(work, "on-demand.txt"), "w", encoding="utf-8") as f:
            f.write("".join(line + "\n" for line in lines))
        os.replace(work, cached)
        # Each change of the language files makes a new cut; the older ones go.
        for name in os.listdir(cache_dir):
            if name.startswith("fonts-") and name != os.path.basename(cached):
                shutil.rmtree(os.path.join(cache_dir, name), ignore_errors=True)
    for source, target in ((os.path.join(cached, "packed"), out_dir),
                           (os.path.join(cached, "on-demand"), on_demand_dir)):
        shutil.rmtree(target, ignore_errors=True)
        shutil.copytree(source, target)
    shutil.copyfile(os.path.join(cached, "on-demand.txt"), index_file)


if __name__ == "__main__":
    main()
