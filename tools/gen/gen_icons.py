#!/usr/bin/env python3
"""Draws the tree pictures of the file types: data/icons/icon_NNN.png, one per picture position that the
tree picture column of tools/gen/filetypes/types.tsv names, plus the default position 19 and the further
numbers of the explorer's own icon tables (EXPLORER below: drives, devices, the open folder and the objects
of sampler media).

Each picture is a 16 x 16 RGBA tile: a rounded square in the colour of the maker or kind, with a short label
(up to three characters of a 3 x 5 pixel font) taken from the extension or the display name of the first
code at that position. Position 1 (folders) is a folder shape; 19 (anything else) a grey page with "?".

Usage: gen_icons.py [--check]   (--check: exit 1 when a picture is missing or differs)
"""
import struct
import sys
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
SRC = ROOT / "tools" / "gen" / "filetypes"
OUT = ROOT / "data" / "icons"
SIZE = 16
DEFAULT_POSITION = 19

FONT = {  # 3 x 5, each row three bits, most significant bit on the left
    "A": (2, 5, 7, 5, 5), "B": (6, 5, 6, 5, 6), "C": (3, 4, 4, 4, 3), "D": (6, 5, 5, 5, 6),
    "E": (7, 4, 6, 4, 7), "F": (7, 4, 6, 4, 4), "G": (3, 4, 5, 5, 3), "H": (5, 5, 7, 5, 5),
    "I": (7, 2, 2, 2, 7), "J": (1, 1, 1, 5, 2), "K": (5, 5, 6, 5, 5), "L": (4, 4, 4, 4, 7),
    "M": (5, 7, 7, 5, 5), "N": (6, 5, 5, 5, 5), "O": (2, 5, 5, 5, 2), "P": (6, 5, 6, 4, 4),
    "Q": (2, 5, 5, 6, 3), "R": (6, 5, 6, 5, 5), "S": (3, 4, 2, 1, 6), "T": (7, 2, 2, 2, 2),
    "U": (5, 5, 5, 5, 7), "V": (5, 5, 5, 5, 2), "W": (5, 5, 7, 7, 5), "X": (5, 5, 2, 5, 5),
    "Y": (5, 5, 2, 2, 2), "Z": (7, 1, 2, 4, 7),
    "0": (7, 5, 5, 5, 7), "1": (2, 6, 2, 2, 7), "2": (6, 1, 2, 4, 7), "3": (6, 1, 2, 1, 6),
    "4": (5, 5, 7, 1, 1), "5": (7, 4, 6, 1, 6), "6": (3, 4, 7, 5, 7), "7": (7, 1, 1, 2, 2),
    "8": (7, 5, 7, 5, 7), "9": (7, 5, 7, 1, 6), "?": (6, 1, 2, 0, 2), "-": (0, 0, 7, 0, 0),
}

# Colour by the first word of a display name (maker or kind); anything else gets a hash colour.
COLOURS = {
    "akai": (200, 40, 40), "emu": (40, 90, 200), "e-mu": (40, 90, 200), "emulator": (40, 90, 200),
    "ensoniq": (30, 150, 70), "roland": (230, 120, 20), "kurzweil": (120, 60, 170), "kurweil": (120, 60, 170),
    "korg": (20, 150, 160), "triton": (20, 150, 160), "giga": (150, 30, 90), "gigasampler": (150, 30, 90),
    "gigastudio": (150, 30, 90), "soundfont": (90, 120, 30), "yamaha": (110, 70, 40), "kontakt": (60, 60, 60),
    "steinberg": (180, 150, 20), "motu": (200, 80, 120), "uvi": (200, 80, 120), "synclavier": (90, 90, 140),
    "sampletank": (160, 100, 30), "recycle": (70, 130, 130), "wav": (50, 120, 210), "aiff": (50, 120, 210),
    "mp3": (50, 120, 210),
}

# Picture numbers of the explorer's tables that the icon table does not name: a label, the code whose
# name or extension gives the label, or a label with its maker's colour; None is the open folder. The
# drives of the families whose codes have no display name (Mac, Yamaha, S-50/S-550, Emulator II,
# WaveFrame) carry their own labels, so that no drive is drawn as the unknown kind.
EXPLORER = {
    2: None, 4: "HD", 5: "FD", 6: "CD", 7: "RM", 10: 10, 11: 11, 12: 12, 13: 13, 14: 14,
    15: ("MAC", (90, 90, 100)), 16: "SCS", 17: "SMD", 26: 33, 27: 34, 28: 33, 32: 31, 38: 42, 39: 30, 50: 43,
    56: 65, 57: 65, 61: 38, 65: 23, 67: 19, 69: 21, 88: ("YAM", COLOURS["yamaha"]), 89: 24, 90: 25,
    93: ("S50", COLOURS["roland"]), 95: 338, 111: 47, 135: 8, 140: 9, 141: "NET", 144: 325,
    154: ("WF", (70, 110, 150)), 157: "CDA", 163: ("E2", COLOURS["emu"]), 164: 54,
}


def types():
    """(code, display name, extension, tree picture) per row of types.tsv, "" for an empty field."""
    for line in (SRC / "types.tsv").read_text(encoding="ascii").splitlines():
        if line.strip() and not line.startswith("#"):
            fields = ["" if f.strip() == "-" else f.strip() for f in line.split("\t")]
            yield int(fields[0]), fields[2], fields[3], fields[7]


def first_codes():
    """Position -> its lowest code."""
    out = {}
    for code, _, _, position in types():
        if position:
            out[int(position)] = min(code, out.get(int(position), code))
    return out


def label_and_colour(code, names, exts):
    name = names.get(code, "")
    ext = exts.get(code, "")
    if ext:
        label = ext.lstrip(".").upper()
    else:
        words = [w for w in name.replace("/", " ").replace("(", " ").split() if w[0].isalnum()]
        label = "".join(w[0] for w in words).upper()
    label = "".join(c for c in label if c in FONT)[:3] or "?"
    key = name.split()[0].lower() if name else ""
    colour = COLOURS.get(key)
    if colour is None:
        h = zlib.crc32(name.encode() or str(code).encode())
        colour = (60 + h % 150, 60 + (h >> 8) % 150, 60 + (h >> 16) % 150)
    return label, colour


def png(pixels):
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def blank():
    return [[(0, 0, 0, 0) for _ in range(SIZE)] for _ in range(SIZE)]


def tile(colour):
    px = blank()
    dark = tuple(max(0, c - 60) for c in colour)
    for y in range(1, 15):
        for x in range(1, 15):
            corner = (x in (1, 14)) and (y in (1, 14))
            if corner:
                continue
            edge = x in (1, 14) or y in (1, 14)
            px[y][x] = (*(dark if edge else colour), 255)
    return px


def folder():
    px = blank()
    body, dark = (235, 190, 70), (170, 130, 30)
    for y in range(3, 14):
        for x in range(1, 15):
            if y < 5 and x > 7:
                continue
            edge = x in (1, 14) or y == 13 or y == 3 or (y == 5 and x > 7)
            px[y][x] = (*(dark if edge else body), 255)
    return px


def open_folder():
    px = folder()
    lid = (250, 215, 120, 255)
    for y in range(7, 13):
        for x in range(3 + (12 - y) // 2, 15 - (12 - y) // 3):
            px[y][x] = lid
    return px


def draw_label(px, label, ink=(255, 255, 255, 255)):
    width = 4 * len(label) - 1
    x0 = (SIZE - width) // 2
    for i, ch in enumerate(label):
        for r, bits in enumerate(FONT[ch]):
            for c in range(3):
                if bits & (4 >> c):
                    px[6 + r][x0 + 4 * i + c] = ink
    return px


def pictures():
    names = {code: name for code, name, _, _ in types() if name}
    exts = {code: ext for code, _, ext, _ in types() if ext}
    out = {}
    for position, code in sorted(first_codes().items()):
        if position == 1:
            out[position] = folder()
        else:
            label, colour = label_and_colour(code, names, exts)
            out[position] = draw_label(tile(colour), label)
    out[DEFAULT_POSITION] = draw_label(tile((150, 150, 150)), "?")
    for position, what in EXPLORER.items():
        if position in out:
            continue
        if what is None:
            out[position] = open_folder()
        elif isinstance(what, str):
            out[position] = draw_label(tile((110, 110, 120)), what)
        elif isinstance(what, tuple):
            label, colour = what
            out[position] = draw_label(tile(colour), label)
        else:
            label, colour = label_and_colour(what, names, exts)
            out[position] = draw_label(tile(colour), label)
    return {p: png(px) for p, px in out.items()}


def main():
    check = "--check" in sys.argv[1:]
    bad = []
    OUT.mkdir(parents=True, exist_ok=True)
    for position, data in pictures().items():
        path = OUT / f"icon_{position:03d}.png"
        if check:
            if not path.exists() or path.read_bytes() != data:
                bad.append(path.name)
        else:
            path.write_bytes(data)
    if bad:
        print("stale pictures (run tools/gen/gen_icons.py): " + ", ".join(bad))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
