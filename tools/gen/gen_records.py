#!/usr/bin/env python3
"""Generates the record field headers from the readable record descriptions in tools/gen/records/*.tsv.

Each .tsv describes one binary record (or one list, see "@form generators" below). Lines:
  # text                      a comment, ignored
  @out PATH                   the header to write, as it is included (relative to the --out folder) or
                              absolute (required)
  @doc TEXT                   a line of the generated header's top comment (repeatable)
  @size N                     the record's size in bytes: every field must lie inside it (emits kSize)
  @const NAME N               an extra constant kNAME of the record (a stride, a count, a tag offset)
  @overlap                    fields may share bytes (a record read two ways); otherwise overlap is refused
  field offset width order bits bias min max note      the header row, then one row per field

Field columns (tab-separated, "-" for empty):
  field   CamelCase name; the header gets kName, and kAll lists {"Name", kName} in row order for dumps
  offset  bytes from the record's start (the reader adds the record's base)
  width   stored bytes, 1..4
  order   le | be | u8 (u8 only for width 1)
  bits    lo:n for a bit field (n bits from bit lo of the stored value) or - for the whole value
  bias    stored = value + bias
  min max the value's range; a field whose stored range (min + bias) goes below 0 is read sign-extended
  note    free text, copied as the constant's comment

Fields that share a stored value must be bit fields over the same offset and width with disjoint bits.

"@form generators" files list numbered entries instead (the SoundFont generator list):
  number name amount default limit preset note
  amount  signed | range | index | unused       default  the value before any zone sets it
  limit   lo..hi or -                          preset   no when a preset zone may not set it, else yes
and the header gets enum class SfGen, kSfGenNames and kSfGens (the per-generator facts in number order).

Usage: gen_records.py [--check] [--out DIR] [FILE.tsv ...]
  Without files every tools/gen/records/*.tsv is read. --out names the folder the relative @out paths lie in
  (the build writes them into its generated folder; a relative @out without --out is refused). Without --check
  the headers are written; with --check nothing is written and the exit status is 1 when a header differs
  from what its description gives.
"""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
SRC = ROOT / "tools" / "gen" / "records"
FIELD_COLUMNS = ["field", "offset", "width", "order", "bits", "bias", "min", "max", "note"]
GEN_COLUMNS = ["number", "name", "amount", "default", "limit", "preset", "note"]
AMOUNTS = {"signed": "kSigned", "range": "kRange", "index": "kIndex", "unused": "kUnused"}
ORDERS = {"le": "kLE", "be": "kBE", "u8": "kU8"}


class DescriptionError(Exception):
    pass


def fail(src, n, msg):
    raise DescriptionError(f"{src.name}:{n}: {msg}")


def integer(src, n, text, what):
    t = text.strip()
    if not re.fullmatch(r"-?(0x[0-9A-Fa-f]+|\d+)", t):
        fail(src, n, f"{what} is not a number: {text!r}")
    return int(t, 0)


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def constant_name(name):
    return "k" + name[0].upper() + name[1:]


def parse(src):
    """The directives and rows of one description."""
    d = {"out": None, "doc": [], "size": None, "consts": [], "overlap": False, "form": "fields", "rows": []}
    header = None
    for n, line in enumerate(src.read_text(encoding="utf-8").splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        if line.startswith("@"):
            key, _, value = line[1:].partition(" ")
            value = value.strip()
            if key == "out":
                d["out"] = value
            elif key == "doc":
                d["doc"].append(value)
            elif key == "size":
                d["size"] = integer(src, n, value, "size")
            elif key == "const":
                name, _, number = value.partition(" ")
                if not re.fullmatch(r"[A-Z][A-Za-z0-9]*", name):
                    fail(src, n, f"constant name {name!r} is not CamelCase")
                d["consts"].append((name, integer(src, n, number, "constant")))
            elif key == "overlap":
                d["overlap"] = True
            elif key == "form":
                if value not in ("fields", "generators"):
                    fail(src, n, f"unknown form {value!r}")
                d["form"] = value
            else:
                fail(src, n, f"unknown directive @{key}")
            continue
        cells = line.split("\t")
        if header is None:
            header = [c.strip() for c in cells]
            want = FIELD_COLUMNS if d["form"] == "fields" else GEN_COLUMNS
            if header != want:
                fail(src, n, "header row must be: " + "\t".join(want))
            continue
        if len(cells) > len(header):
            fail(src, n, f"{len(cells)} cells for {len(header)} columns")
        cells += ["-"] * (len(header) - len(cells))
        d["rows"].append((n, dict(zip(header, (c.strip() for c in cells)))))
    if d["out"] is None:
        fail(src, 1, "no @out line")
    if header is None:
        fail(src, 1, "no header row")
    return d


def stored_range(width_bits, signed):
    if signed:
        return -(1 << (width_bits - 1)), (1 << (width_bits - 1)) - 1
    return 0, (1 << width_bits) - 1


def fields(src, d):
    out = []
    names = set()
    for n, r in d["rows"]:
        name = r["field"]
        if not re.fullmatch(r"[A-Z][A-Za-z0-9]*", name):
            fail(src, n, f"field name {name!r} is not CamelCase")
        if name in names or name == "Size" or name in (c for c, _ in d["consts"]):
            fail(src, n, f"name {name} given twice")
        names.add(name)
        offset = integer(src, n, r["offset"], "offset")
        width = integer(src, n, r["width"], "width")
        order = r["order"]
        if offset < 0:
            fail(src, n, "negative offset")
        if not 1 <= width <= 4:
            fail(src, n, f"width {width} outside 1..4")
        if order not in ORDERS:
            fail(src, n, f"order {order!r} is not le, be or u8")
        if order == "u8" and width != 1:
            fail(src, n, "u8 needs width 1")
        if r["bits"] == "-":
            lo, bits = 0, 8 * width
        else:
            m = re.fullmatch(r"(\d+):(\d+)", r["bits"])
            if not m:
                fail(src, n, f"bits {r['bits']!r} is not lo:n")
            lo, bits = int(m.group(1)), int(m.group(2))
            if bits < 1 or lo + bits > 8 * width:
                fail(src, n, f"bits {lo}:{bits} do not fit {width} bytes")
        bias = 0 if r["bias"] == "-" else integer(src, n, r["bias"], "bias")
        signed_default = stored_range(bits, False)
        vmin = signed_default[0] - bias if r["min"] == "-" else integer(src, n, r["min"], "min")
        vmax = signed_default[1] - bias if r["max"] == "-" else integer(src, n, r["max"], "max")
        if vmin > vmax:
            fail(src, n, f"min {vmin} above max {vmax}")
        signed = vmin + bias < 0
        smin, smax = stored_range(bits, signed)
        if not (smin <= vmin + bias and vmax + bias <= smax):
            fail(src, n, f"range {vmin}..{vmax} + bias {bias} does not fit {bits} bits")
        if d["size"] is not None and offset + width > d["size"]:
            fail(src, n, f"bytes {offset}..{offset + width - 1} lie outside the record's {d['size']} bytes")
        note = "" if r["note"] == "-" else r["note"]
        out.append({"n": n, "name": name, "offset": offset, "width": width, "order": order, "lo": lo, "bits": bits,
                    "bias": bias, "min": vmin, "max": vmax, "note": note})
    if not d["overlap"]:
        for i, a in enumerate(out):
            for b in out[:i]:
                if a["offset"] < b["offset"] + b["width"] and b["offset"] < a["offset"] + a["width"]:
                    same = a["offset"] == b["offset"] and a["width"] == b["width"]
                    disjoint = a["lo"] + a["bits"] <= b["lo"] or b["lo"] + b["bits"] <= a["lo"]
                    if not (same and disjoint):
                        fail(src, a["n"], f"{a['name']} overlaps {b['name']} (line {b['n']})")
    return out


def header_top(src, d):
    rel = src.relative_to(ROOT).as_posix() if src.is_relative_to(ROOT) else src.name
    lines = [f"// Generated by tools/gen/gen_records.py from {rel}. Do not edit.\n"]
    for doc in d["doc"]:
        lines.append(f"// {doc}\n" if doc else "//\n")
    lines.append("#pragma once\n\n")
    return lines


def fields_header(src, d):
    rows = fields(src, d)
    ns = src.stem
    out = header_top(src, d)
    out.append('#include "foundation/fields.h"\n\n')
    out.append(f"namespace velunor::rec::{ns} {{\n\n")
    if d["size"] is not None:
        out.append(f"inline constexpr int32_t kSize = {d['size']};\n")
    for name, value in d["consts"]:
        out.append(f"inline constexpr int32_t k{name} = {value};\n")
    if d["size"] is not None or d["consts"]:
        out.append("\n")
    for f in rows:
        comment = f"  // {f['note']}" if f["note"] else ""
        out.append(f"inline constexpr Field {constant_name(f['name'])}{{{f['offset']}, {f['width']}, "
                   f"Order::{ORDERS[f['order']]}, {f['lo']}, {f['bits']}, {f['bias']}, {f['min']}, {f['max']}}};"
                   f"{comment}\n")
    out.append("\n// Every field in row order, for dumps.\n")
    out.append("inline constexpr NamedField kAll[] = {\n")
    for f in rows:
        out.append(f"    {{{c_string(f['name'])}, {constant_name(f['name'])}}},\n")
    out.append("};\n\n")
    out.append(f"}}  // namespace velunor::rec::{ns}\n")
    return "".join(out)


def generators_header(src, d):
    entries = []
    for n, r in d["rows"]:
        number = integer(src, n, r["number"], "number")
        if number != len(entries):
            fail(src, n, f"number {number} out of order (expected {len(entries)})")
        name = r["name"]
        if not re.fullmatch(r"[a-z][A-Za-z0-9]*", name):
            fail(src, n, f"generator name {name!r}")
        if r["amount"] not in AMOUNTS:
            fail(src, n, f"amount {r['amount']!r} is not one of {', '.join(AMOUNTS)}")
        default = integer(src, n, r["default"], "default")
        if not -32768 <= default <= 32767:
            fail(src, n, f"default {default} does not fit 16 bits")
        if r["limit"] == "-":
            limited, lo, hi = False, 0, 0
        else:
            m = re.fullmatch(r"(-?\d+)\.\.(-?\d+)", r["limit"])
            if not m or int(m.group(1)) > int(m.group(2)):
                fail(src, n, f"limit {r['limit']!r} is not lo..hi")
            limited, lo, hi = True, int(m.group(1)), int(m.group(2))
        if r["preset"] not in ("yes", "no"):
            fail(src, n, "preset must be yes or no")
        entries.append({"name": name, "amount": AMOUNTS[r["amount"]], "default": default, "limited": limited,
                        "lo": lo, "hi": hi, "preset": r["preset"] == "yes",
                        "note": "" if r["note"] == "-" else r["note"]})
    out = header_top(src, d)
    out.append("#include <cstddef>\n#include <cstdint>\n#include <string_view>\n\n")
    out.append("namespace velunor {\n\n")
    out.append(f"inline constexpr size_t kSfGenCount = {len(entries)};\n\n")
    out.append("enum class SfGen : uint16_t {\n")
    for i, e in enumerate(entries):
        comment = f"  // {e['note']}" if e["note"] else ""
        out.append(f"  {constant_name(e['name'])} = {i},{comment}\n")
    out.append("};\n\n")
    out.append("// How a generator's two amount bytes are read: a signed word, a lo/hi byte pair, an index into\n"
               "// the next list, or not used.\n")
    out.append("enum class SfAmount : uint8_t { kSigned, kRange, kIndex, kUnused };\n\n")
    out.append("struct SfGenInfo {\n"
               "  std::string_view name;\n"
               "  SfAmount amount;\n"
               "  int16_t defaultValue;   // before any zone sets it\n"
               "  bool limited;           // a resolved value is clamped to lo..hi\n"
               "  int32_t lo, hi;\n"
               "  bool presetMaySet;      // false: a preset zone's record of it is ignored\n"
               "};\n\n")
    out.append("inline constexpr std::string_view kSfGenNames[kSfGenCount] = {\n")
    for e in entries:
        out.append(f"    {c_string(e['name'])},\n")
    out.append("};\n\n")
    out.append("inline constexpr SfGenInfo kSfGens[kSfGenCount] = {\n")
    for e in entries:
        out.append(f"    {{{c_string(e['name'])}, SfAmount::{e['amount']}, {e['default']}, "
                   f"{'true' if e['limited'] else 'false'}, {e['lo']}, {e['hi']}, "
                   f"{'true' if e['preset'] else 'false'}}},\n")
    out.append("};\n\n")
    out.append("constexpr size_t Index(SfGen g) { return static_cast<size_t>(g); }\n\n")
    out.append("// The value of generator g in an array indexed by generator number (const or not).\n")
    out.append("template <class Values>\n"
               "constexpr auto& Gen(Values& values, SfGen g) { return values[Index(g)]; }\n\n")
    out.append("constexpr const SfGenInfo& Info(SfGen g) { return kSfGens[Index(g)]; }\n\n")
    out.append("}  // namespace velunor\n")
    return "".join(out)


def generate(src, out_dir):
    d = parse(src)
    text = fields_header(src, d) if d["form"] == "fields" else generators_header(src, d)
    path = Path(d["out"])
    if not path.is_absolute():
        if out_dir is None:
            raise DescriptionError(f"{src.name}: @out {d['out']} is relative: name its folder with --out DIR")
        path = out_dir / path
    return path, text


def main(argv):
    argv = list(argv)
    check = "--check" in argv
    out_dir = None
    if "--out" in argv:
        i = argv.index("--out")
        if i + 1 >= len(argv):
            print("gen_records: --out needs a folder", file=sys.stderr)
            return 2
        out_dir = Path(argv[i + 1]).resolve()
        del argv[i:i + 2]
    files = [Path(a).resolve() for a in argv if a != "--check"]
    if not files:
        files = sorted(SRC.glob("*.tsv"))
    outputs = {}
    stale = []
    try:
        for src in files:
            path, text = generate(src, out_dir)
            if path in outputs:
                raise DescriptionError(f"{src.name}: @out {path} also written by {outputs[path].name}")
            outputs[path] = src
            if check:
                if not path.exists() or path.read_text(encoding="utf-8") != text:
                    stale.append(str(path.relative_to(ROOT)) if path.is_relative_to(ROOT) else str(path))
            else:
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(text, encoding="utf-8")
    except DescriptionError as e:
        print(f"gen_records: {e}", file=sys.stderr)
        return 2
    if stale:
        print("stale record headers (run tools/gen/gen_records.py): " + ", ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
