#!/usr/bin/env python3
"""Checks a generated scale_data.cpp (the build's is build/generated/model/scale_data.cpp) against
scale_anchors.py: each table's size, every anchor (to the precision of the table's type), the entries copied
from another table, whole multiples where a table requires them, and the order (non-decreasing; strictly
rising for the LFO and cutoff tables; a final 0 after a rising run where the table has one).

Usage: check_scale_tables.py SCALE_DATA_CPP   exit status 0 when every check passes.
"""

import os
import re
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import scale_anchors  # noqa: E402

ARRAY = re.compile(r"const std::array<(float|double|int16_t), (\d+)> (\w+) = \{(.*?)\};", re.S)


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def read_tables(path):
    text = open(path).read()
    tables = {}
    for ctype, size, name, body in ARRAY.findall(text):
        items = [s.strip() for s in body.split(",") if s.strip()]
        values = [float(s.rstrip("f")) for s in items]
        if ctype == "float":
            values = [f32(v) for v in values]
        tables[name] = (ctype, int(size), values)
    return tables


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: check_scale_tables.py SCALE_DATA_CPP\n")
        sys.exit(2)
    path = sys.argv[1]
    tables = read_tables(path)
    errors = []

    def err(msg):
        errors.append(msg)

    for name, desc in scale_anchors.ALL_TABLES.items():
        if name not in tables:
            err(f"{name}: missing")
            continue
        ctype, size, values = tables[name]
        conv = f32 if desc["kind"] == "float" else float
        if size != desc["size"] or len(values) != desc["size"]:
            err(f"{name}: {len(values)} entries (declared {size}), expected {desc['size']}")
            continue
        for i, want in desc["anchors"].items():
            if values[i] != conv(want):
                err(f"{name}[{i}] = {values[i]!r}, anchor {want!r}")
        if "copy_from" in desc:
            src, ranges = desc["copy_from"]
            for lo, hi in ranges:
                for i in range(lo, hi + 1):
                    if values[i] != tables[src][2][i]:
                        err(f"{name}[{i}] = {values[i]!r} differs from {src}[{i}] = {tables[src][2][i]!r}")
        if "multiple" in desc:
            m = desc["multiple"]
            for i, v in enumerate(values[:-1]):
                if conv(round(round(v / m) * m, 6)) != v:
                    err(f"{name}[{i}] = {v!r} is not a whole multiple of {m}")
        if desc["kind"] == "int16":
            for i, v in enumerate(values):
                if v != int(v) or not -32768 <= v <= 32767:
                    err(f"{name}[{i}] = {v!r} is not a 16-bit whole number")
        rising = values[:-1] if desc.get("final_zero") else values
        if desc.get("final_zero") and values[-1] != 0:
            err(f"{name}: last entry {values[-1]!r}, expected 0")
        strict_from = desc.get("strict_from", 0 if desc.get("strict") else None)
        for i in range(1, len(rising)):
            if rising[i] < rising[i - 1]:
                err(f"{name}[{i}] = {rising[i]!r} below the entry before it ({rising[i - 1]!r})")
            elif strict_from is not None and i > strict_from and rising[i] == rising[i - 1]:
                err(f"{name}[{i}] = {rising[i]!r} equals the entry before it")

    for e in errors:
        sys.stderr.write("check_scale_tables: " + e + "\n")
    if errors:
        sys.exit(1)
    print(f"check_scale_tables: {len(scale_anchors.ALL_TABLES)} tables OK")


if __name__ == "__main__":
    main()
