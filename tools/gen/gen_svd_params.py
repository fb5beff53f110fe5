#!/usr/bin/env python3
"""Generates svd_param_table.cpp, a source of the roland library, from tools/gen/svd_param_rows.md. The build
runs it whenever the rows file changes and writes build/generated/roland/svd/svd_param_table.cpp.

Usage: gen_svd_params.py ROWS_FILE OUTPUT_FILE
The script checks the rows before it writes anything: numbers unique, runs back to back, every range and
default storable in its field after the bias.
"""

import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_ROWS = os.path.join(HERE, "svd_param_rows.md")

PARTS = ["ToneMix", "PatchCommon", "Tone", "RhythmKey", "PerformancePart36", "PerformancePart11",
         "Family403", "Family445"]


def fail(msg):
    sys.stderr.write("gen_svd_params: " + msg + "\n")
    sys.exit(1)


def num(text):
    """An integer cell, with the typographic minus and dash accepted."""
    t = text.strip().replace("\u2212", "-").replace("\u2013", "-")
    if not re.fullmatch(r"-?\d+", t):
        fail("not a number: %r" % text)
    return int(t)


def parse_numbers(cell):
    t = cell.strip().replace("\u2013", "-")
    m = re.fullmatch(r"(\d+)(?:-(\d+))?", t)
    if not m:
        fail("bad Numbers cell: %r" % cell)
    lo = int(m.group(1))
    hi = int(m.group(2) or lo)
    return list(range(lo, hi + 1))


def parse_bits(cell, count):
    t = cell.strip()
    m = re.fullmatch(r"(\d+)\s*[×x]\s*(\d+)", t)
    if m:
        k, n = int(m.group(1)), int(m.group(2))
        if k != count:
            fail("run of %d numbers but %r" % (count, cell))
        return n
    n = num(t)
    if count != 1:
        fail("run of %d numbers needs 'k × n' bits, got %r" % (count, cell))
    return n


def parse_range(cell):
    t = cell.strip().replace("\u2212", "-")
    m = re.fullmatch(r"(-?\d+)\.\.(-?\d+)", t)
    if not m:
        fail("bad Range cell: %r" % cell)
    return int(m.group(1)), int(m.group(2))


def parse_defaults(cell, count):
    vals = [num(v) for v in cell.split(",")]
    if len(vals) == 1:
        return vals * count
    if len(vals) != count:
        fail("%d defaults for %d numbers: %r" % (len(vals), count, cell))
    return vals


def read_rows(path):
    sections = []
    fixes = []
    cur = None
    header = None
    with open(path, encoding="utf-8") as f:
        for lineno, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line.startswith("@section"):
                opts = dict(kv.split("=", 1) for kv in line.split()[1:])
                cur = {"part": opts["part"], "repeat": int(opts.get("repeat", 1)),
                       "number_step": int(opts.get("number_step", 0)),
                       "bit_step": int(opts.get("bit_step", 0)), "override": None, "rows": []}
                if "override" in opts:
                    row, nums = opts["override"].split(":")
                    cur["override"] = (int(row), [int(n) for n in nums.split(",")])
                sections.append(cur)
                header = None
            elif line.startswith("@fix"):
                parts = line.split()
                fixes.append((int(parts[1]), dict(kv.split("=", 1) for kv in parts[2:])))
            elif line.startswith("|"):
                cells = [c.strip() for c in line.strip().strip("|").split("|")]
                if cur is None:
                    fail("line %d: table row before any @section" % lineno)
                if header is None:
                    header = cells
                    continue
                if set(cells[0]) <= set("-"):
                    continue
                cur["rows"].append(dict(zip(header, cells)))
    return sections, fixes


def expand(sections):
    rows = {}
    for sec in sections:
        for copy in range(sec["repeat"]):
            for index, r in enumerate(sec["rows"], 1):
                numbers = parse_numbers(r["Numbers"])
                width = parse_bits(r["Bits"], len(numbers))
                defaults = parse_defaults(r["Default"], len(numbers))
                lo, hi = parse_range(r["Range"])
                bias = num(r["Bias"]) if r.get("Bias", "").strip() else 0
                start = num(r["From bit"]) + copy * sec["bit_step"]
                part = sec["part"]
                if part == "Performance":
                    part = "PerformancePart11" if r.get("Block", "").startswith("11") else "PerformancePart36"
                if part not in PARTS:
                    fail("unknown part %s" % part)
                use = r.get("Use", "").strip()
                for k, n in enumerate(numbers):
                    number = n + copy * sec["number_step"]
                    ov = sec["override"]
                    if ov and ov[0] == index:
                        if len(numbers) != 1:
                            fail("override on a run")
                        number = ov[1][copy]
                    if number in rows:
                        fail("number %d twice" % number)
                    rows[number] = {"number": number, "bit": start + k * width, "bits": width, "bias": bias,
                                    "default": defaults[k], "min": lo, "max": hi, "part": part, "use": use}
    return rows


def check(rows):
    for r in rows.values():
        if not 1 <= r["bits"] <= 32:
            fail("number %d: width %d" % (r["number"], r["bits"]))
        cap = (1 << r["bits"]) - 1
        for what in ("min", "max", "default"):
            stored = r[what] + r["bias"]
            if not 0 <= stored <= cap:
                fail("number %d: %s %d + bias %d does not fit %d bits" % (r["number"], what, r[what], r["bias"],
                                                                        r["bits"]))
        if not r["min"] <= r["default"] <= r["max"]:
            fail("number %d: default outside its range" % r["number"])
    # Fields of one part never overlap.
    by_part = {}
    for r in rows.values():
        by_part.setdefault(r["part"], []).append(r)
    for part, lst in by_part.items():
        lst.sort(key=lambda r: r["bit"])
        for a, b in zip(lst, lst[1:]):
            if a["bit"] + a["bits"] > b["bit"]:
                fail("%s: numbers %d and %d overlap" % (part, a["number"], b["number"]))


def c_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write(rows, out_path):
    lines = []
    lines.append("// Generated by tools/gen/gen_svd_params.py from tools/gen/svd_param_rows.md. Do not edit;")
    lines.append("// edit the rows file and run the script again.")
    lines.append('#include "roland/svd/svd_params.h"')
    lines.append("")
    lines.append("namespace velunor::roland {")
    lines.append("")
    lines.append("// number, byte offset, bit count, bit position, bias, default, minimum, maximum, part, use")
    lines.append("const SvdParamRow kSvdParamRows[kSvdParamRowCount] = {")
    for n in sorted(rows):
        r = rows[n]
        lines.append("    {%d, %d, %d, %d, %d, %d, %d, %d, SvdPart::k%s, %s}," % (
            n, r["bit"] // 8, r["bits"], r["bit"] % 8, r["bias"], r["default"], r["min"], r["max"], r["part"],
            c_string(r["use"])))
    lines.append("};")
    lines.append("")
    lines.append("}  // namespace velunor::roland")
    text = "\n".join(lines) + "\n"
    with open(out_path, "w", encoding="utf-8") as f:
        f.write(text)


def load_rows(rows_path=DEFAULT_ROWS):
    """The checked rows by number, hand corrections applied."""
    sections, fixes = read_rows(rows_path)
    rows = expand(sections)
    for number, changes in fixes:
        if number not in rows:
            fail("@fix of number %d, which has no row" % number)
        for col, val in changes.items():
            if col not in ("min", "max", "default", "bias"):
                fail("@fix column %s" % col)
            rows[number][col] = int(val)
    check(rows)
    return rows


def main():
    if len(sys.argv) != 3:
        fail("usage: gen_svd_params.py ROWS_FILE OUTPUT_FILE")
    rows_path, out_path = sys.argv[1], sys.argv[2]
    rows = load_rows(rows_path)
    os.makedirs(os.path.dirname(os.path.abspath(out_path)), exist_ok=True)
    write(rows, out_path)
    print("%d rows written to %s" % (len(rows), out_path))


if __name__ == "__main__":
    main()
