#!/usr/bin/env python3
"""Builds the template file sampler.dat from one readable source per record.

Each record source is data/template/<TAG>[.<n>].tpl; records are written in the order of the names, a
"TAG.tpl" before "TAG.2.tpl", "TAG.3.tpl", ..., so that a tag may have several records in a fixed order. The tag is the first four characters of the
file name (upper case) unless a "tag" line says otherwise.

Source lines (after "#" comments are removed), each appending bytes to the record's data:
  tag XXXX              the record's tag (four characters, upper case)
  hex 00 01 ff ...      bytes in hexadecimal (spaces optional between pairs)
  text "..."            the bytes of a text (\\n, \\t, \\\\, \\" and \\xNN escapes), no terminator
  zeros N               N zero bytes
  u8 / i8 V...          1-byte values
  u16le / u16be / i16le / i16be V...   2-byte values
  u32le / u32be / i32le / i32be V...   4-byte values
  f32le / f32be / f64le / f64be V...   IEEE floats
  pad N                 zero bytes up to a data length of N (an error when the data is longer)
  at N                  checks that the data so far is exactly N bytes long (documents field offsets)
Numbers may be decimal or 0x-prefixed hexadecimal.

Output records: tag, unsigned 32-bit little-endian length, data, one zero pad byte when the length is odd.
No sources gives an empty (valid) file. The output is written to a temporary file and renamed.
"""
import argparse
import os
import re
import struct
import sys
import tempfile

INT_FORMATS = {
    "u8": "<B", "i8": "<b",
    "u16le": "<H", "u16be": ">H", "i16le": "<h", "i16be": ">h",
    "u32le": "<I", "u32be": ">I", "i32le": "<i", "i32be": ">i",
}
FLOAT_FORMATS = {"f32le": "<f", "f32be": ">f", "f64le": "<d", "f64be": ">d"}


class SourceError(Exception):
    pass


def parse_text(arg, where):
    m = re.fullmatch(r'"((?:[^"\\]|\\.)*)"', arg)
    if not m:
        raise SourceError(f"{where}: text needs a double-quoted argument")
    out = bytearray()
    s = m.group(1)
    i = 0
    while i < len(s):
        c = s[i]
        if c == "\\":
            i += 1
            e = s[i]
            if e == "n":
                out.append(10)
            elif e == "t":
                out.append(9)
            elif e == "x":
                out.append(int(s[i + 1:i + 3], 16))
                i += 2
            else:
                out += e.encode("latin-1")
        else:
            out += c.encode("latin-1")
        i += 1
    return bytes(out)


def parse_record(path):
    name = os.path.basename(path)
    tag = name[:4].upper()
    data = bytearray()
    with open(path, encoding="utf-8") as f:
        for lineno, raw in enumerate(f, 1):
            where = f"{name}:{lineno}"
            line = raw.strip()
            if line.startswith("text"):
                word, _, arg = line.partition(" ")
                if word == "text":
                    data += parse_text(arg.strip(), where)
                    continue
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            word, _, rest = line.partition(" ")
            args = rest.split()
            try:
                if word == "tag":
                    tag = args[0]
                elif word == "hex":
                    digits = "".join(args)
                    if len(digits) % 2:
                        raise SourceError(f"{where}: odd number of hex digits")
                    data += bytes.fromhex(digits)
                elif word == "zeros":
                    data += bytes(int(args[0], 0))
                elif word in INT_FORMATS:
                    for a in args:
                        data += struct.pack(INT_FORMATS[word], int(a, 0))
                elif word in FLOAT_FORMATS:
                    for a in args:
                        data += struct.pack(FLOAT_FORMATS[word], float(a))
                elif word == "pad":
                    n = int(args[0], 0)
                    if len(data) > n:
                        raise SourceError(f"{where}: data is already {len(data)} bytes, more than {n}")
                    data += bytes(n - len(data))
                elif word == "at":
                    n = int(args[0], 0)
                    if len(data) != n:
                        raise SourceError(f"{where}: data is {len(data)} bytes here, expected {n}")
                else:
                    raise SourceError(f"{where}: unknown directive {word!r}")
            except (ValueError, IndexError, struct.error) as e:
                raise SourceError(f"{where}: {e}") from None
    if len(tag) != 4 or not all(32 < ord(c) < 127 for c in tag) or tag != tag.upper():
        raise SourceError(f"{name}: tag {tag!r} is not four upper-case ASCII characters")
    return tag, bytes(data)


def order_key(path):
    # "TAG.tpl" is record 1 of its name, "TAG.<n>.tpl" record n.
    parts = os.path.basename(path).split(".")
    n = int(parts[1]) if len(parts) == 3 and parts[1].isdigit() else 1
    return (parts[0], n, os.path.basename(path))


def build(sources):
    out = bytearray()
    for path in sorted(sources, key=order_key):
        tag, data = parse_record(path)
        out += tag.encode("ascii") + struct.pack("<I", len(data)) + data
        if len(data) % 2:
            out.append(0)
    return bytes(out)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", required=True)
    ap.add_argument("--dir", help="folder of .tpl sources")
    ap.add_argument("sources", nargs="*")
    a = ap.parse_args()
    sources = list(a.sources)
    if a.dir and os.path.isdir(a.dir):
        sources += [os.path.join(a.dir, n) for n in os.listdir(a.dir) if n.endswith(".tpl")]
    try:
        blob = build(sorted(set(sources)))
    except SourceError as e:
        print(f"gen_templates: {e}", file=sys.stderr)
        return 1
    folder = os.path.dirname(os.path.abspath(a.out))
    os.makedirs(folder, exist_ok=True)
    fd, tmp = tempfile.mkstemp(dir=folder, prefix=".sampler.", suffix=".tmp")
    try:
        os.fchmod(fd, 0o644)
        with os.fdopen(fd, "wb") as f:
            f.write(blob)
        os.replace(tmp, a.out)
    except BaseException:
        os.unlink(tmp)
        raise
    return 0


if __name__ == "__main__":
    sys.exit(main())
