#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into tests/fuzz-corpus/<target>/seed-*, from the fixture
builders in tests/fixtures and small files laid out here after each format's documented layout.

  fuzz/make_seeds.py BUILD_DIR

BUILD_DIR is a normal build (its tests/make_gig_waves writes the .gig seed). Inputs of a target whose first
byte picks a variant (see the target's source) get that byte in front. Existing seeds are replaced; the
crash-* inputs that reproduce fixed faults are left alone.
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIX = os.path.join(ROOT, "tests", "fixtures")
CORPUS = os.path.join(ROOT, "tests", "fuzz-corpus")


def put(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed-" + name), "wb") as f:
        f.write(data)


def chunk(tag, data):
    return tag.encode() + struct.pack("<I", len(data)) + data + (b"\0" if len(data) & 1 else b"")


def be_chunk(tag, data):
    return tag.encode() + struct.pack(">I", len(data)) + data + (b"\0" if len(data) & 1 else b"")


def wav(frames=40, channels=1, loop=True):
    fmt = struct.pack("<HHIIHH", 1, channels, 44100, 44100 * 2 * channels, 2 * channels, 16)
    data = b"".join(struct.pack("<h", (i * 997) % 20000 - 10000) for i in range(frames * channels))
    body = chunk("fmt ", fmt)
    if loop:
        smpl = struct.pack("<9I", 0, 0, 22675, 60, 0x40000000, 0, 0, 1, 0)
        smpl += struct.pack("<6I", 0, 0, 5, frames - 5, 0, 0)
        body += chunk("smpl", smpl)
    body += chunk("data", data)
    return b"RIFF" + struct.pack("<I", 4 + len(body)) + b"WAVE" + body


def akp_file(keygroups):
    """An S5000/S6000 program: program chunks, then one kgrp per (low key, high key, zone names)."""
    head = (chunk("prg ", bytes([1, 0, len(keygroups), 0, 2, 0])) + chunk("out ", bytes([1, 80, 0, 0, 0, 0, 0, 25]))
            + chunk("tune", bytes([1] + [0] * 14 + [2, 2] + [0] * 5))
            + chunk("lfo ", bytes([2, 1, 43, 0, 0, 0, 1, 15, 0, 0, 0, 0, 0, 0]))
            + chunk("lfo ", bytes([2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 5]))
            + chunk("mods", bytes([1, 4, 17, 0, 2, 1, 2, 3, 1, 8, 1, 6, 1, 1, 4, 6, 5, 6, 3,
                                   6, 7, 0, 8, 0, 6, 0, 0, 7, 0, 11, 2, 5, 9, 5, 9, 3, 9, 10])))
    body = b""
    for lo, hi, names in keygroups:
        inner = chunk("kloc", bytes([1, 3, 1, 4, lo, hi, 0, 0, 0, 0, 100, 0, 0, 0, 0, 0]))
        for env in ([1, 24, 0, 33, 80, 0, 0, 99], [1, 0, 0, 50, 45, 0, 0, 99], [1, 0, 50, 50, 15, 100, 100, 100]):
            inner += chunk("env ", bytes(env + [0] * 10))
        inner += chunk("filt", bytes([1, 0, 100, 0, 18, 0, 0, 0, 0, 0]))
        for z in range(4):
            name = names[z].encode() if z < len(names) else b""
            zone = bytearray(46)
            if name:
                zone[0], zone[1] = 1, len(name)
                zone[2:2 + len(name)] = name
                zone[34], zone[35], zone[40], zone[43] = 40 * z, 127, 4, 1
            inner += chunk("zone", bytes(zone))
        body += chunk("kgrp", inner)
    return b"RIFF" + struct.pack("<I", 4 + len(head) + len(body)) + b"APRG" + head + body


def ext80(rate):
    # an integer rate as an 80-bit IEEE extended number
    e = rate.bit_length()
    return struct.pack(">HQ", 16383 + e - 1, rate << (64 - e))


def aiff(frames=40):
    comm = struct.pack(">hIh", 1, frames, 16) + ext80(44100)
    ssnd = struct.pack(">II", 0, 0) + b"".join(struct.pack(">h", (i * 331) % 20000) for i in range(frames))
    mark = struct.pack(">H", 2) + struct.pack(">HI", 1, 4) + b"\x02a\0" + struct.pack(">HI", 2, 30) + b"\x02b\0"
    inst = bytes([60, 0, 0, 127, 0, 127]) + struct.pack(">h", 0) + struct.pack(">hhh", 1, 1, 2) + struct.pack(">hhh", 0, 0, 0)
    body = b"AIFF" + be_chunk("COMM", comm) + be_chunk("MARK", mark) + be_chunk("INST", inst) + be_chunk("SSND", ssnd)
    return b"FORM" + struct.pack(">I", len(body)) + body


def sti(version, regions, entry_items, lengths):
    """A SampleTank information file: regions, variable-length entries (item counts), sample lengths."""
    region, head, header = (356, 176, 40) if version == 2 else (256, 128, 32)
    b = bytearray(304 + region * regions)
    b[0:4] = b"I1TS"
    b[5] = version
    struct.pack_into("<III", b, 136, len(lengths), len(entry_items), regions)
    for items in entry_items:
        e = bytearray(head + 24 * items + 24)
        struct.pack_into("<I", e, head - 4, items)
        b += e
    for n in lengths:
        h = bytearray(header)
        struct.pack_into("<I", h, 12, n)
        b += h
    return bytes(b)


def run(args, **kw):
    subprocess.run(args, check=True, **kw)


def sf2(tmp, name, desc):
    d = os.path.join(tmp, name + ".json")
    out = os.path.join(tmp, name + ".sf2")
    with open(d, "w") as f:
        json.dump(desc, f)
    run([sys.executable, os.path.join(FIX, "make_sf2.py"), d, out])
    return open(out, "rb").read()


def reason_seeds():
    """NN-XT patches from tests/fixtures/make_sxt.py: references of each section kind, and zone items."""
    sys.path.insert(0, FIX)
    import make_sxt
    spec = {"refs": [{"steps": 2, "rel": ["Samples", "Kick.wav"], "name": "Kick.wav"},
                     {"abs": ["Disk (D_)", "Audio", "Snare.wav"], "kind": 3, "name": "Snare.wav"},
                     {"name": "Hat.wav"}], "items": [1, 0, 1]}
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "p.sxt")
        make_sxt.make(out, spec)
        with open(out, "rb") as f:
            patch = f.read()
    for k, name in enumerate(["list", "body", "write", "zones"]):
        put("reason", name, bytes([k]) + patch)


def main():
    build = sys.argv[1]
    tmp = tempfile.mkdtemp()

    # Sample headers: the selector picks the type (0 WAV, 1 AIFF, ... see sample_header.cpp).
    put("sample_header", "wav", b"\x00" + wav())
    put("sample_header", "wav-stereo", b"\x00" + wav(30, 2, False))
    put("sample_header", "aiff", b"\x01" + aiff())
    for sel, name in ((4, "mpc"), (5, "korg"), (6, "pulsar"), (7, "emux"), (8, "fusion"), (9, "sd2")):
        put("sample_header", name, bytes([sel]) + bytes((i * 7) & 0xFF for i in range(600)))

    # The direct .gig conversions: a ReCycle loop, a WAV and an AIFF file.
    recycle = os.path.join(tmp, "loop.rcy")
    run([sys.executable, os.path.join(FIX, "make_recycle.py"), recycle, "--slices", "0,3", "--frames", "20"])
    put("togiga", "recycle", b"\x00" + open(recycle, "rb").read())
    put("togiga", "wav", b"\x01" + wav())
    put("togiga", "aiff", b"\x02" + aiff())
    # The volume and object images of the Akai and S-700 seeds (selectors 3 and 4).
    for target, name, sel in (("akai", "s3000-image", 3), ("roland", "image", 4)):
        with open(os.path.join(CORPUS, target, "seed-" + name), "rb") as f:
            put("togiga", name, bytes([sel]) + f.read()[1:])
    # An EXS24 kit in both byte orders (selector 5) and the HALion zone seed's program (selector 6).
    for name, flags in (("exs-kit", []), ("exs-big", ["--big"])):
        out = os.path.join(tmp, name + ".exs")
        run([sys.executable, os.path.join(FIX, "make_exs.py"), "kit", out, tmp] + flags)
        put("togiga", name, b"\x05" + open(out, "rb").read())
    with open(os.path.join(CORPUS, "halion_zones", "seed-program"), "rb") as f:
        halion = bytearray(f.read())
    if len(halion) > 67:
        halion[67] = 248
    put("togiga", "halion", b"\x06" + bytes(halion))

    # Reality banks from an Akai program (selector 0) and Ensoniq instruments (selector 1).
    path = os.path.join(tmp, "reality.ak1")
    run([sys.executable, os.path.join(FIX, "make_akai.py"), "image", "reality", path])
    put("reality_convert", "akai", b"\x00" + open(path, "rb").read())
    for kind in ("layers", "single"):
        path = os.path.join(tmp, "reality-" + kind + ".efe")
        run([sys.executable, os.path.join(FIX, "make_ensoniq.py"), "reality", path, kind])
        put("reality_convert", kind, b"\x01" + open(path, "rb").read())

    # E-mu banks into .gig: EOS presets with pans, Mod cords and links; ESi presets with links.
    for sel, kind in ((0, "giga"), (0, "links"), (1, "esilayers"), (1, "esifine")):
        path = os.path.join(tmp, "emu-" + kind)
        run([sys.executable, os.path.join(FIX, "make_emu.py"), kind, path], stdout=subprocess.DEVNULL)
        put("emu_togiga", kind, bytes([sel]) + open(path, "rb").read())
    # Kurzweil files and an Ensoniq instrument into .gig (selectors 2 and 3).
    for kind in ("giga", "many:3"):
        path = os.path.join(tmp, "krz-giga")
        run([sys.executable, os.path.join(FIX, "make_krz.py"), "file", kind, path], stdout=subprocess.DEVNULL)
        put("emu_togiga", "krz-" + kind.replace(":", ""), b"\x02" + open(path, "rb").read())
    path = os.path.join(tmp, "ens-giga.efe")
    run([sys.executable, os.path.join(FIX, "make_ensoniq.py"), "inst", path, "giga"], stdout=subprocess.DEVNULL)
    put("emu_togiga", "ensoniq", b"\x03" + open(path, "rb").read())

    # SoundFont banks from the fixture builder.
    one = {"name": "Bank",
           "samples": [{"name": "Tone-L", "frames": 60, "rate": 44100, "key": 60, "correction": 0,
                        "loop": [10, 50], "type": 4, "link": 1, "seed": 3},
                       {"name": "Tone-R", "frames": 60, "rate": 44100, "key": 60, "correction": 0,
                        "loop": [10, 50], "type": 2, "link": 0, "seed": 5}],
           "instruments": [{"name": "Inst", "zones": [{"gens": [[17, 100]], "sample": None},
                                                      {"gens": [[43, [0, 63]], [51, 2]], "sample": 0},
                                                      {"gens": [[43, [64, 127]], [17, -200]], "sample": 1}]}],
           "presets": [{"name": "Pre", "program": 0, "bank": 0,
                        "zones": [{"gens": [[8, -1200]], "instrument": None},
                                  {"gens": [[51, 3], [44, [0, 100]]], "instrument": 0}]}]}
    bank = sf2(tmp, "one", one)
    put("soundfont", "bank", bank)
    plain = dict(one, samples=[dict(one["samples"][0], type=1, link=0)],
                 instruments=[{"name": "Solo", "zones": [{"gens": [], "sample": 0}]}])
    put("soundfont", "solo", sf2(tmp, "solo", plain))
    put("sf2_ensoniq", "bank", bank)
    put("sf2_ensoniq", "solo", sf2(tmp, "solo", plain))
    put("sf2_togiga", "bank", bank)
    put("sf2_togiga", "solo", sf2(tmp, "solo", plain))

    # The PlugSound container index: two entries.
    def entry(key, data):
        return b"UVII" + struct.pack("<II", 8 + len(key) + len(data), len(key)) + key + struct.pack("<I", len(data)) + data
    put("plugsound", "index", b"UVIM" + struct.pack("<I", 2) + entry(b"bank.dat", b"a.wav|0|10") +
        entry(b"other.dat", b"b.wav|10|4|c.wav|14|2"))

    # .gig from the libgig fixture program.
    gig = os.path.join(tmp, "waves.gig")
    run([os.path.join(build, "tests", "make_gig_waves"), gig])
    put("gig", "waves", open(gig, "rb").read())
    dims = os.path.join(tmp, "dims.gig")
    run([os.path.join(build, "tests", "make_gig_dims"), dims])
    put("gig", "dims", open(dims, "rb").read())
    put("gigcheck", "waves", open(gig, "rb").read())
    put("gigcheck", "dims", open(dims, "rb").read())
    regions = os.path.join(tmp, "regions.gig")
    run([os.path.join(build, "tests", "make_gig_waves"), regions, "--regions"])
    put("batchjobs", "gig-regions", b"\x00" + open(regions, "rb").read())
    # The editing tools' walks: a stereo wave list, the instrument list and the whole stereo file.
    stereo = os.path.join(tmp, "stereo.gig")
    run([os.path.join(build, "tests", "make_gig_waves"), stereo, "--stereo"])
    sb = open(stereo, "rb").read()
    put("gigedit", "file", b"\x02" + sb)
    put("gigedit", "instruments", b"\x03" + sb)
    at = sb.find(b"wave", sb.find(b"wvpl")) - 8
    put("gigedit", "wave", b"\x00" + sb[at:at + 8 + struct.unpack_from("<I", sb, at + 4)[0]])
    lins = sb.find(b"lins") - 8
    put("gigedit", "lins", b"\x01" + sb[lins:lins + 8 + struct.unpack_from("<I", sb, lins + 4)[0]])
    zoned = os.path.join(tmp, "zones.gig")
    run([os.path.join(build, "tests", "make_gig_dims"), zoned, "--zones"])
    put("zone_import", "gig-fantom", b"\x00" + open(zoned, "rb").read())
    put("zone_import", "gig-xv", b"\x02" + open(dims, "rb").read())
    kontakt = (b"<NiSS_Program>\r<Groups>\r<NiSS_Group index=\"0\">\r<IntModulators>\r"
               b"<NiSS_IntMod index=\"3\" version=\"0.70\">\r<V name=\"target\" value=\"volume\"/>\r"
               b"<Envelope type=\"ahdsr\">\r<V name=\"attack\" value=\"10\"/>\r<V name=\"release\" value=\"0\"/>\r"
               b"</Envelope>\r</NiSS_IntMod>\r</IntModulators>\r<ExtModulators>\r</ExtModulators>\r</NiSS_Group>\r"
               b"</Groups>\r</NiSS_Program>")
    put("batchjobs", "kontakt-envelope", b"\x01" + kontakt)
    put("batchjobs", "xml-element", b"\x02<Zone index=\"2\">\r<V name=\"a\" value=\"1\"/>\r<Loop>\r</Zone>\r")

    # SFZ texts.
    put("sfz", "regions", b"<control> default_path=s/\n<group> lokey=10 hikey=80 ampeg_release=0.4\n"
        b"<region> sample=a.wav pitch_keycenter=60 loop_mode=loop_continuous loop_start=5 loop_end=30\n"
        b"<region> sample=b c.wav lovel=1 hivel=64 tune=-20 volume=-3 pan=40 // comment\n")
    put("sfz", "global", b"<global> cutoff=800 fil_type=lpf_2p\n<region>sample=../x/y.wav key=c#4 offset=10 end=99\n")

    # Kontakt containers from the fixture writer.
    text = os.path.join(tmp, "k.xml")
    with open(text, "wb") as f:
        f.write(b"<?xml version=\"1.0\"?><K4Program name=\"P\"><Zones><Zone/></Zones></K4Program>")
    for magic, order in (("7FA89012", "le"), ("AB85EF01", "be"), ("10874353", "le")):
        out = os.path.join(tmp, "k.nki")
        run([sys.executable, os.path.join(FIX, "durnix_kontakt.py"), "write", out, text, magic, order])
        put("kontakt", magic.lower() + "-" + order, open(out, "rb").read())

    # .svd images: the Fantom image the program writes for the small bank (its head: the directory and the
    # first records), and an XV-5080 image laid out here (svd_image.h), numbers big-endian.
    probe = os.path.join(build, "bin", "velunor-probe")
    dest = os.path.join(tmp, "out-fantom")
    os.makedirs(dest, exist_ok=True)
    subprocess.run([probe, "translate", os.path.join(tmp, "solo.sf2"), "--target", "305", "--dest", dest],
                   check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for dirpath, _, files in os.walk(dest):
        for fn in files:
            if fn.lower().endswith(".svd"):
                put("svd", "fantom-head", open(os.path.join(dirpath, fn), "rb").read()[:16384])
    xv = [("PRFaXV88", 64, 926), ("PATaXV88", 128, 938), ("RHYaXV88", 4, 10808), ("SYSaXV88", 1, 394),
          ("FVRaXV88", 64, 3), ("CTGaXV88", 128, 1)]
    head = bytearray(struct.pack(">H", 110) + b"SVD1" + bytes(10))
    body = bytearray()
    offset = 16 + 16 * len(xv)
    for tag, count, size in xv:
        length = 16 + count * size
        head += tag.encode() + struct.pack(">II", offset, length)
        records = bytearray(count * size)
        for k in range(count):
            records[k * size:k * size + min(size, 12)] = b"INIT PATCH  "[:min(size, 12)]
        body += struct.pack(">IIII", count, size, 16, 0) + records
        offset += length
    put("svd", "xv", bytes(head + body))

    # .svp files (svp_file.h): the empty file and one with a partial and a sample entry.
    def svp(partials, samples):
        sizes = (32, 32, 128, 48)
        counts = (len(partials), len(samples), len(partials), len(samples))
        tags = ("PTLaXV88", "SMLaXV88", "PTPaXV88", "SMPaXV88")
        chunks = [b"".join(bytes(32) for _ in partials), b"".join(bytes(32) for _ in samples),
                  b"".join(partials), b"".join(samples)]
        out = struct.pack(">H", 78) + b"SVD1" + struct.pack(">HII", 0, 3939948, 0)
        offset = 80
        directory = b""
        for k in range(4):
            length = 16 + len(chunks[k])
            directory += tags[k].encode() + struct.pack(">II", offset, length)
            offset += length
        out += directory
        for k in range(4):
            out += struct.pack(">IIII", counts[k], sizes[k], 16, 0) + chunks[k]
        return out
    put("svp", "empty", svp([], []))
    partial = b"Partial 1".ljust(16) + struct.pack("<h", 0) + bytes(14) + b"\xff\xff" * 24 + bytes(48)
    sample = b"Sample 1".ljust(16) + bytes(1) + bytes([0, 0, 0, 10, 0, 0, 90, 0, 0, 99]) + bytes(9) + bytes([0]) + bytes(7) + bytes([3, 60]) + bytes(2)
    put("svp", "entries", svp([partial[:128]], [sample[:48]]))

    # File-type identification: the selector picks the extension (see filetype.cpp).
    exts = [".wav", ".aif", ".aiff", ".snd", ".akp", ".akm", ".pgm", ".sf2", ".gig"]
    put("filetype", "wav", bytes([exts.index(".wav")]) + wav())
    put("filetype", "aif", bytes([exts.index(".aif")]) + aiff())
    put("filetype", "sf2", bytes([exts.index(".sf2")]) + bank[:512])
    put("filetype", "gig", bytes([exts.index(".gig")]) + open(gig, "rb").read()[:512])
    put("filetype", "akp", bytes([exts.index(".akp")]) + b"RIFF\x00\x01\x00\x00APRG" + bytes(64))

    # Template files: the fixture builder's records and the program's own file.
    tpl = os.path.join(tmp, "t.dat")
    run([sys.executable, os.path.join(FIX, "make_template_file.py"), tpl])
    put("template", "records", b"\x01" + open(tpl, "rb").read())
    run([sys.executable, os.path.join(FIX, "make_template_file.py"), tpl, "--huge"])
    put("template", "huge", b"\x05" + open(tpl, "rb").read())
    dat = open(os.path.join(build, "bin", "sampler.dat"), "rb").read()
    put("template", "sampler-dat-head", b"\x00" + dat[:4096])

    # MPC program image: tagged records (see mpc_extract.h).
    def mpc_record(tag, name, data):
        r = tag + struct.pack("<I", len(name)) + name + (b"\0" if len(name) & 1 else b"")
        return r + b"MPCD" + struct.pack("<I", len(data)) + data
    img = mpc_record(b"MPCP", b"Prog", bytes(64)) + mpc_record(b"MPCS", b"Kick", wav(30))
    img += mpc_record(b"MPCS", b"Pad", wav(20, 2, False))
    put("mpc", "program", b"\x00" + img)
    put("mpc", "program-split", b"\x01" + img)

    # Unity bank: one listed record (the layout of soft_extract.h), numbers big-endian.
    def unity_record(name, frames):
        n = len(name)
        h = (8 + n + 1) // 2 * 2
        r = bytearray(h + 70)
        r[0:4] = b"SREC"
        r[4:8] = struct.pack(">I", n)
        r[8:8 + n] = name
        r[h:h + 8] = struct.pack(">d", 44100.0)
        r[h + 20:h + 40] = struct.pack(">5I", 1, 16, frames, 4, frames - 4)
        return bytes(r) + b"".join(struct.pack(">h", i * 100) for i in range(frames))
    head = b"DS-1 test bank".ljust(32, b"\0")
    rec1 = unity_record(b"Bass", 40)
    rec2 = unity_record(b"Lead", 30)
    body = head + rec1 + (b"\0" if len(rec1) & 1 else b"") + rec2
    second = 1 + 32 + len(rec1) + (len(rec1) & 1)
    put("unity", "bank", bytes([2]) + struct.pack("<II", 33, second) + body)

    # A whole Unity DS-1 bank for the walks: head, one program (two oscillators on map 1, two filter
    # sections, a route, an envelope and an LFO), one sample map of one zone, the two records above.
    def named(tag, text):
        r = tag + struct.pack(">I", len(text)) + text
        return r + (b"\0" if len(r) & 1 else b"")
    def oscillator(size):
        return bytes(4) + struct.pack(">II", 0, 3) + b"Osc\0" + struct.pack(">I", 1) + bytes(size - 4)
    prog = named(b"prog", b"Keys") + bytes(596) + struct.pack(">I", 0) + bytes(8)
    prog += oscillator(64) + oscillator(72) + bytes(53) + bytes(53)
    prog += struct.pack(">II", 0, 1) + bytes(4) + struct.pack(">HHd", 9, 1, 1.0)
    prog += struct.pack(">II", 0, 2) + b"enve" + bytes(52) + b"LFO " + bytes(50)
    prog += struct.pack(">II", 0, 0) + struct.pack(">II", 0, 0)
    zone = bytes(8) + struct.pack(">I", 4) + b"Bass" + struct.pack(">IHH", 1, 0, 128) + bytes(60)
    smap = named(b"smap", b"Map") + bytes(14) + struct.pack(">I", 1) + zone
    bank = b"DS1b" + bytes(8) + named(b"vers", b"0001") + named(b"info", b"ab") + bytes(14)
    bank += struct.pack(">I", 1) + prog + bytes(12) + struct.pack(">I", 1) + smap
    bank += bytes(12) + struct.pack(">I", 2) + rec1 + (b"\0" if len(rec1) & 1 else b"") + rec2
    put("unity_walk", "bank", bank)

    # WaveFrame instrument texts.
    put("waveframe", "instrument", b"Instrument\r\nName Choir\r\nSPS\r\nSigUFn 000000001A2B\r\nEndSPS\r\n"
        b"SPS\r\nSigUFn 000000000001\r\nEndSPS\r\nEndInstrument\r\n")

    # Reality bank (the layout of reality_extract.h; positions 1-based).
    b = bytearray(4000)
    def L(pos, v):
        b[pos - 1:pos + 3] = struct.pack("<I", v)
    B, A, C = 600, 700, 800
    L(585, B); L(B + 213, A); L(B + 245, C); L(A + 69, 2)
    R, D = C + 72, 2000
    for i, (name, frames) in enumerate(((b"Kick", 100), (b"Snare", 80))):
        n = len(name) + 1
        L(R + 5, n)
        b[R + 8:R + 8 + len(name)] = name
        L(R + n + 33, D); L(R + n + 45, 10); L(R + n + 49, frames - 5); L(R + n + 69, 22050); L(R + n + 73, frames)
        b[R + n + 76] = 1
        b[R + n + 80] = 48
        b[D] = 2
        for f in range(frames):
            b[D + 8 + 2 * f:D + 10 + 2 * f] = struct.pack("<h", i * 1000 + f)
        D += 8 + 2 * frames + 16
        R += n + 108
    put("reality", "bank", bytes(b))

    # Family detection: one image per signature from the fixture builder.
    fam = os.path.join(tmp, "families")
    run([sys.executable, os.path.join(FIX, "family_images.py"), fam])
    for fn in sorted(os.listdir(fam)):
        data = open(os.path.join(fam, fn), "rb").read()
        # The images that carry a signature at block 4608 are left out: 2 MB inputs slow every run down.
        if len(data) <= 128 * 1024:
            put("family", os.path.splitext(fn)[0], b"\x00" + data)

    # Block images: an Akai partition header whose volume chains the FAT follows, and an Ensoniq image.
    img = bytearray(512 * 24)
    img[202:214] = b"VOLUME 1".ljust(12)
    img[214] = 1
    img[216:218] = struct.pack("<H", 5)
    fat_at = 4 * 512
    img[fat_at + 10:fat_at + 12] = struct.pack("<H", 6)
    img[fat_at + 12:fat_at + 14] = struct.pack("<H", 0x4000)
    put("blocks", "akai", b"\x00" + bytes(img))
    put("blocks", "ensoniq", b"\x80" + open(os.path.join(fam, sorted(f for f in os.listdir(fam) if "nsoniq" in f or f.startswith("12-"))[0]), "rb").read())

    # Akai volumes (akai.cpp): volume images (selector 0 converts to S3000, 2 to S1000) and small disks
    # (selector 1, 3 programs only) from the fixture builder, with short samples.
    sys.path.insert(0, FIX)
    import make_akai as ak
    def s1000(tag):
        return [(tag + " KIT", 0x70, ak.program_record(tag + " KIT", [[tag + " KICK"], [tag + " SNARE", tag + " KICK"]], False)),
                (tag + " KICK", 0x73, ak.sample_record(tag + " KICK", 100, False)),
                (tag + " SNARE", 0x73, ak.sample_record(tag + " SNARE", 120, False))]
    def s3000(tag):
        return [(tag + " PADS", 0xF0, ak.program_record(tag + " PADS", [[tag + " PAD-L", tag + " PAD-R"]], True)),
                (tag + " PAD-L", 0xF3, ak.sample_record(tag + " PAD-L", 100, True)),
                (tag + " PAD-R", 0xF3, ak.sample_record(tag + " PAD-R", 100, True))]
    put("akai", "s1000-image", b"\x00" + ak.volume_image(s1000("TW"), False))
    put("akai", "s1000-image-to-s1000", b"\x02" + ak.volume_image(s1000("TW"), False))
    put("akai", "s3000-image", b"\x02" + ak.volume_image(s3000("V3"), True))
    part = ak.Partition(14)
    part.volume("OLD", False, s1000("OL"))
    part.volume("NEW", True, s3000("NW"), scatter=True)
    put("akai", "disk-mixed", b"\x01" + ak.build_disk([part]))
    part = ak.Partition(14)
    part.volume("BROKEN", False, s1000("BR"))
    part.fat[part.slots[0][2] + 1] = part.slots[0][2] + 1
    put("akai", "disk-loop", b"\x03" + ak.build_disk([part, ak.Partition(4)]))

    # Pulsar and MESA programs (pulsar_mesa.cpp): a .p program (0), the same with an STS trailer (1), a MESA
    # program of nibble records (2) and a lone sample (3).
    prog = ak.program_record("TW KIT", [["TW KICK"], ["TW SNARE", "TW KICK"]], False)
    put("pulsar_mesa", "p", b"\x00" + prog)
    trailer = b""
    for k, zones in enumerate((["/x/TW KICK.s"], ["TW SNARE.s", "C:\\TW KICK.s"])):
        trailer += b"CW" if k else b"XX"
        for z in range(4):
            t = zones[z].encode() if z < len(zones) else b""
            trailer += struct.pack("<I", len(t)) + t
        trailer += bytes(4) + struct.pack("<I", 2) + bytes(6)
    put("pulsar_mesa", "sts", b"\x01" + prog + trailer + b"CW")
    p3 = ak.program_record("V3 PADS", [["V3 PAD-L", "V3 PAD-R"]], True)
    def nib(b):
        return bytes(x for c in b for x in (c & 15, c >> 4))
    mesa = b"PSYSSS30" + struct.pack(">I", 1)
    rec = bytes([0xF0, 0x47, 0, 7, 0x48, 0, 0]) + nib(p3[:192]) + b"\xf7"
    mesa += struct.pack(">I", len(rec)) + rec
    rec = bytes([0xF0, 0x47, 0, 9, 0x48, 0, 0, 0]) + nib(p3[192:384]) + b"\xf7"
    mesa += struct.pack(">I", len(rec)) + rec
    put("pulsar_mesa", "s3p", b"\x02" + mesa)
    put("pulsar_mesa", "sample", b"\x03" + ak.sample_record("TW KICK", 100, False))

    # Akai drive log, strip and rebuild (akai_drive.cpp): the small mixed disk with scattered S3000 chains,
    # logged with whole samples and rebuilt from records (selector 2), or with a .s folder and stripped (14).
    part = ak.Partition(14)
    part.volume("OLD", False, s1000("OL"))
    part.volume("NEW", True, s3000("NW"), scatter=True)
    put("akai_drive", "mixed-whole", b"\x02" + ak.build_disk([part]))
    put("akai_drive", "mixed-strip", b"\x0e" + ak.build_disk([part]))
    put("akai_drive", "loop-headers", b"\x09" + ak.build_disk([ak.Partition(4)]))

    # S5000/S6000 programs (akp.cpp): two keygroups with named, overlapping zones; the same behind a "z48"
    # chunk; and one cut inside its keygroup.
    prog = akp_file([(36, 60, ["SOFT", "LOUD"]), (50, 72, ["PAD"])])
    put("akp", "two-keygroups", prog)
    put("akp", "z48", prog[:12] + chunk("z48 ", b"\x01\x02\x03") + prog[12:])
    put("akp", "truncated", prog[:400])

    # MPC disks (mpc_disk.cpp, selector 0): a tiny FAT16 volume at block 0 (1 reserved block, two FATs of
    # one block, a root of one block, clusters of one block) with the partition table in its boot code,
    # holding a program that names two samples, one on a fragmented chain; and the program alone as a PC
    # file (selector 1).
    def mpc_disk():
        blocks = 40
        img = bytearray(512 * blocks)
        img[0:3] = b"\xeb\x3c\x90"
        img[3:11] = b"MPC2000 "
        struct.pack_into("<HBHBHHBH", img, 11, 512, 1, 1, 2, 16, blocks, 0xF8, 1)
        struct.pack_into("<I", img, 64, 0)
        img[510:512] = b"\x55\xaa"
        prog = bytearray(6 + 17 * 2 + 16)
        struct.pack_into("<H", prog, 2, 2)
        prog[4:20] = b"KICK".ljust(16)
        prog[21:37] = b"SNARE".ljust(16)
        prog[40:56] = b"KIT".ljust(16)
        files = [(b"KIT     PGM", [2], bytes(prog)), (b"KICK    SND", [3, 5], bytes(range(200)) * 4),
                 (b"SNARE   SND", [4], bytes(300))]
        fat = bytearray(512)
        struct.pack_into("<HH", fat, 0, 0xFFF8, 0xFFFF)
        root = 3 * 512
        for i, (name, chain, data) in enumerate(files):
            e = root + 32 * i
            img[e:e + 11] = name
            struct.pack_into("<HI", img, e + 26, chain[0], len(data))
            for k, c in enumerate(chain):
                struct.pack_into("<H", fat, 2 * c, chain[k + 1] if k + 1 < len(chain) else 0xFFFF)
                part = data[512 * k:512 * (k + 1)]
                img[(4 + c - 2) * 512:(4 + c - 2) * 512 + len(part)] = part
        img[512:1024] = fat
        img[1024:1536] = fat
        return bytes(img), bytes(prog)
    disk, prog = mpc_disk()
    put("mpc_disk", "disk", b"\x00" + disk)
    put("mpc_disk", "pgm", b"\x01" + prog)

    # Synclavier disks (synclavier.cpp): the fixture disk, as WAV (selector 0) and AIFF (1).
    import make_synclavier as sy
    syn, _ = sy.build("SYNDISK")
    put("synclavier", "disk-wav", b"\x00" + syn)
    put("synclavier", "disk-aiff", b"\x01" + syn)

    # Ensoniq volumes (ensoniq.cpp): the fixture volume, cut to the blocks it uses, in the four image kinds
    # (selector 0-3), and two instruments as EFE files (selector 4).
    import make_ensoniq as en
    en.Volume.__init__.__defaults__ = (80, "VELUNOR")
    ens = os.path.join(tmp, "ensoniq")
    en.build(ens)
    for sel, ext in enumerate((".img", ".gkh", ".eda", ".ede")):
        put("ensoniq", "volume" + ext.replace(".", "-"), bytes([sel]) + open(os.path.join(ens, "vol" + ext), "rb").read())
    put("ensoniq", "choir-efe", b"\x04" + open(os.path.join(ens, "choir.efe"), "rb").read())
    bidi = os.path.join(tmp, "bidi.efe")
    run([sys.executable, os.path.join(FIX, "make_ensoniq.py"), "inst", bidi, "bidi"], stdout=subprocess.DEVNULL)
    put("ensoniq", "bidi-efe", b"\x04" + open(bidi, "rb").read())
    # Sample files into instruments (selector 8 + 0 .wav, 1 .aif): a looped mono WAV, a stereo WAV, an AIFF.
    put("ensoniq", "sample-wav", b"\x08" + wav())
    put("ensoniq", "sample-wav-stereo", b"\x08" + wav(channels=2, loop=False))
    put("ensoniq", "sample-aif", b"\x09" + aiff())

    # E-mu (emu.cpp): the EOS and ESi banks as saved (selector 0), and a small disk laid out as the fixture
    # builder's (selector 1; 3 also reads a preset): one folder, an EOS bank and an E3X bank.
    import make_emu as em
    put("emu", "eos-bank", b"\x00" + em.eos_bank(True))
    put("emu", "esi-bank", b"\x00" + em.e3_bank("esi"))
    # EOS banks into ESi banks (esi_make.cpp): the bank file as saved.
    put("esi_make", "eos-bank", em.eos_bank(True))
    put("esi_make", "eos3-bank", em.eos_bank(True, em.eos3_chunks(1)))
    # ... and E3/ESi banks into Ensoniq instruments, WAV files into ESi sample objects.
    put("esi_make", "esi-bank", em.e3_bank("esi"))
    import struct as _st
    _pcm = b"".join(_st.pack("<h", (i * 37) % 3000) for i in range(64))
    _smpl = _st.pack("<9I", 0, 0, 0, 60, 0, 0, 0, 1, 0) + _st.pack("<6I", 0, 0, 2, 60, 0, 0)
    _body = (b"WAVE" + b"fmt " + _st.pack("<IHHIIHH", 16, 1, 1, 22050, 44100, 2, 16) +
             b"data" + _st.pack("<I", len(_pcm)) + _pcm + b"smpl" + _st.pack("<I", len(_smpl)) + _smpl)
    put("esi_make", "loop-wav", b"RIFF" + _st.pack("<I", len(_body)) + _body)
    import make_akai as _ak
    put("esi_make", "akai-volume", _ak.piano_image())
    fat_at, fold_at, dir_at, data_at, clusters = 2, 3, 4, 5, 4
    img = bytearray((data_at + clusters * em.CB) * 512)
    fat = [0] * (clusters + 1)
    def bank(slot, name, body, first, tag, length):
        n = -(-len(body) // em.CLUSTER)
        for i in range(n):
            fat[first + i] = first + i + 1 if i + 1 < n else 0x7FFF
            at = (data_at + (first + i - 1) * em.CB) * 512
            piece = body[i * em.CLUSTER:(i + 1) * em.CLUSTER]
            img[at:at + len(piece)] = piece
        img[dir_at * 512 + 32 * slot:dir_at * 512 + 32 * slot + 32] = em.entry(name, slot, first, length, tag)
        return first + n
    eos = em.eos_bank(True)
    e3x = em.e3_bank("e3x")
    nxt = bank(0, "EOS Toc", eos, 1, b"E4B0", len(eos))
    bank(1, "E3X Bank", e3x, nxt, None, len(e3x))
    img[fold_at * 512:fold_at * 512 + 16] = em.name16("Banks")
    img[fold_at * 512 + 17] = 64
    img[fold_at * 512 + 18:fold_at * 512 + 32] = em.le16(dir_at) + b"\xff\xff" * 6
    fat[0] = 0x8000
    for i, v in enumerate(fat):
        img[fat_at * 512 + 2 * i:fat_at * 512 + 2 * i + 2] = em.le16(v)
    h = bytearray(512)
    h[0:4] = b"EMU3"
    for off, v in ((4, len(img) // 512), (8, fold_at), (12, 1), (16, dir_at), (20, 1), (24, fat_at), (28, 1),
                   (32, data_at), (36, clusters)):
        h[off:off + 4] = em.le32(v)
    h[510:512] = em.le16(sum(struct.unpack("<255H", bytes(h[:510]))) & 0xFFFF)
    img[0:512] = h
    put("emu", "disk", b"\x01" + bytes(img))
    put("emu", "disk-presets", b"\x03" + bytes(img))
    device_report_seeds(fam, bytes(img))

    kurzweil_seeds()
    capture_and_sample_seeds()
    samplepaths_seeds()
    roland_seeds()
    media_walks_seeds(tmp)
    mac_exs_seeds(tmp)
    media_edits_seeds()
    put("rate_field", "wav", wav(8, 2, False))
    put("rate_field", "aiff", aiff(8))
    reason_seeds()
    put("sampletank", "v1", b"\x02" + sti(1, 2, [0, 3], [100, 200, 300]))
    put("sampletank", "v2", b"\x01" + sti(2, 1, [1], [64, 32]))
    media_extract_seeds()
    instrument_zones_seeds()
    akai_zones_seeds()
    preview_media_seeds()
    kit_seeds()
    zone_import_seeds(tmp)
    halion_machfive_seeds()
    container_seeds()
    samplecell_seeds()
    reaktor_seeds(tmp)
    editor_seeds(tmp, build, bytes(img))


def container_seeds():
    """containers_soft.cpp (the selector is the kind's index in its table) and waveframe_records.cpp (the
    selector the record's block)."""
    text = (b'<?xml version="1.0"?>\r<NiSS_Program name="Kit">\r<Groups>\r<NiSS_Group index="0" name="Drums">\r'
            b'</NiSS_Group>\r</Groups>\r<Zones>\r<NiSS_Zone index="0" groupIdx="0">\r<Parameters>\r'
            b'<V name="lowKey" value="36"/>\r</Parameters>\r<Sample>\r<V name="file" value="Samples\\Kick.wav"/>\r'
            b'</Sample>\r</NiSS_Zone>\r</Zones>\r</NiSS_Program>\r')
    def kontakt(t):
        return struct.pack("<IIHHIIHHIII", 0x7FA89012, 36, 80, 0, 0, 0, 2, 0, 0, len(t), 0) + zlib.compress(t)
    put("containers_soft", "nki", b"\x00" + kontakt(text))
    put("containers_soft", "nkm", b"\x01" + kontakt(b"<NiSS_Bank>" + text[text.index(b"<NiSS_Program"):] + b"</NiSS_Bank>"))
    put("containers_soft", "group", b"\x02" + kontakt(text))
    put("containers_soft", "kit", b"\x03" + b'<Cell><Sample file="Kick.wav"/><Sample file="..\\x\\Snare.wav"/></Cell>')
    put("containers_soft", "lm4", b"\x04" + b"vst samples,\r\n0,1,2,3,4,Tom.wav,6,7,8,9,10,11,12,13,14\r\n")
    table = bytearray(740 + 128 * 12)
    struct.pack_into(">II", table, 740, 0, 20)
    struct.pack_into(">II", table, 752, 20, 30)
    appl = be_chunk("APPL", bytes(table[8:]))
    comm = be_chunk("COMM", struct.pack(">hIh", 1, 50, 16) + ext80(44100))
    form = b"AIFF" + comm + appl + be_chunk("SSND", bytes(108))
    put("containers_soft", "rex", b"\x05" + b"FORM" + struct.pack(">I", len(form)) + form)
    exb = bytearray(20 + 2 * 78 + 40)
    struct.pack_into("<I", exb, 16, 2 * 78)
    exb[20:24] = b"E5P1"
    struct.pack_into("<IIH", exb, 24, 100, 180, 1)
    exb[20 + 14:20 + 20] = "Pno".encode("utf-16-le")
    exb[98:102] = b"E5SL"
    struct.pack_into("<IIH", exb, 102, 50, 190, 2)
    struct.pack_into("<H", exb, 198, 3)
    put("containers_soft", "exb", b"\x07" + bytes(exb))
    sample = bytearray(8) + b"/x/a.wav\0a\0" + bytes(300)
    struct.pack_into(">I", sample, 0, 4110)
    program = bytes(60) + be_chunk("HaPa", bytes(400)) + be_chunk("HaSm", bytes(sample)) + be_chunk("Harp", b"")
    put("containers_soft", "halion", b"\x08" + program)
    put("containers_soft", "halion-program", b"\x09" + program)
    keyg = bytearray(864)
    keyg[0:4] = b"keyg"
    keyg[840:844] = b"SRf1"
    struct.pack_into(">I", keyg, 860, 9)
    m5p = bytearray(3664)
    struct.pack_into(">I", m5p, 3660, 2)
    put("containers_soft", "m5p", b"\x0b" + bytes(m5p) + bytes(keyg) + b"S/Kick.wv" + b"keyg" + bytes(964))

    disk = bytearray(40 * 512)
    disk[0:8] = b"WFD disk"
    rec = bytearray(4096)
    rec[2:6] = b"taFD"
    rec[6:12] = (1).to_bytes(6, "big")
    struct.pack_into("<hII", rec, 34, 6, 2, 3)
    rec[64:80] = b"\0Name\0Choir\0\0\0\0\0"
    disk[8 * 512:8 * 512 + 4096] = rec
    disk[16 * 512:16 * 512 + 12] = b"Name Choir\r\n"
    put("waveframe_records", "disk", b"\x08" + bytes(disk))


def kit_seeds():
    """kontakt_zones.cpp: an instrument text with two groups (filter, start criteria, modulators with a table)
    and three zones; drum_kits.cpp: a Battery kit (selector 0) and an LM4 kit (selector 1)."""
    def v(name, value):
        return '<V name="%s" value="%s" />\r' % (name, value)

    def params(pairs):
        return "<Parameters>\r" + "".join(v(n, x) for n, x in pairs) + "</Parameters>\r"

    table = '<ModTable version="0.0">\r' + "".join(v("t%d" % k, "%.4f" % (k / 127)) for k in range(0, 128, 9)) + "</ModTable>\r"
    group0 = ('<NiSS_Group index="0">\r' + params([("volume", "0.5"), ("tune", "2"), ("keyTracking", "yes")])
              + "<GroupStart>\r" + v("a", "1") + v("b", "2") + v("c", "3") + v("d", "4")
              + '<StartCriteria index="0" version="0.70">\r' + v("mode", "on_key") + v("key_min", "24")
              + v("key_max", "25") + "</StartCriteria>\r</GroupStart>\r<IntModulators>\r"
              + '<NiSS_IntMod index="0">\r<Envelope type="fm7" version="0.1">\r' + v("releaseEnd", "2")
              + v("time0", "1") + v("level0", "1") + v("time1", "2") + v("level1", "0.5") + v("time2", "3")
              + v("level2", "0") + "</Envelope>\r" + v("target", "volume") + v("intensity", "1") + v("bypass", "no")
              + "</NiSS_IntMod>\r</IntModulators>\r<ExtModulators>\r" + '<NiSS_ExtMod index="0">\r'
              + v("source", "midiCC") + v("ccNumber", "11") + v("target", "volume") + v("intensity", "0.6")
              + v("bypass", "no") + table + "</NiSS_ExtMod>\r</ExtModulators>\r"
              + '<Filter version="0.50">\r' + v("type", "lp4pole") + v("resonance", "0.5") + "</Filter>\r</NiSS_Group>\r")
    group1 = '<NiSS_Group index="1">\r' + params([("volume", "1")]) + '<StartCriteria version="0.60">\r' + v("mode", "cycle_round_robin") + "</StartCriteria>\r</NiSS_Group>\r"

    def zone(group, ref, loops):
        return ('<NiSS_Zone index="0" groupIdx="%d">\r' % group
                + params([("lowKey", "36"), ("highKey", "48"), ("lowVelocity", "2"), ("zoneTune", "1.5")])
                + "<Sample>\r" + ref + "</Sample>\r" + loops + "</NiSS_Zone>\r")

    loops = "<Loops>\r" + v("loopStart", "10") + v("looplength", "20") + v("mode", "until_end") + "</Loops>\r"
    text = ('<?xml version="1.0"?>\r<NiSS_Program name="Seed">\r' + params([("masterVolume", "1"), ("masterPan", "0.5")])
            + "<Groups>\r" + group0 + group1 + "</Groups>\r<Zones>\r"
            + zone(0, v("file", "Kick.wav"), loops) + zone(0, v("file", "") + v("file_ex", "@f008000Kick.wav"), "")
            + zone(1, v("file", "Samples\\Snare.wav"), "") + "</Zones>\r</NiSS_Program>\r")
    put("kontakt_zones", "instrument", text.encode())
    kit = ('<BatteryKit>\n<SampleSlot index="0" status="258" lowKey="36" highKey="38" rootKey="37" pitch="8" '
           'volume="0.5" layerVolume="1" pan="0.25" vattack="10" vsustain="100" pamount="8">\n'
           '<Sample file="kick.wav" lowVelo="0" highVelo="40"/>\n<Sample file="kick.wav" lowVelo="41" highVelo="127"/>\n'
           '</SampleSlot>\n<SampleSlot index="1" status="0" lowKey="40">\n<Sample file="x\\kick.wav"/>\n</SampleSlot>\n'
           "</BatteryKit>\n")
    put("drum_kits", "battery", b"\x00" + kit.encode())
    lm4 = "k,0,0,36,0,kick.wav,2,127,36,36,0,0,0,0,0\r\nk,0,0,38,0,kick.wav,10,100,38,38,0,0,0,0\nk,0,0,40,0,KICK.WAV,0,127,40,41,0,0,0,0,0\r"
    put("drum_kits", "lm4", b"\x01" + lm4.encode())


def zone_import_seeds(tmp):
    """zone_import.cpp: EXS24 instruments of make_exs.py (selector bit 0 set; bit 1 the XV-5080)."""
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "make_exs.py")
    for name, sel, flags in (("exs-kit", 1, []), ("exs-big", 3, ["--big"]), ("exs-noparams", 1, ["--no-params"])):
        out = os.path.join(tmp, name + ".exs")
        run(["python3", script, "kit", out, tmp] + flags)
        put("zone_import", name, bytes([sel]) + open(out, "rb").read())


def halion_machfive_seeds():
    """halion_zones.cpp: a program with a version-0 and a version-2 sample chunk (keys, loop, volume, a
    trigger table, envelope points and a modulation slot with a curve record); machfive_zones.cpp: a preset
    with a keygroup naming a sample and routing two LFOs (selector 0) and a ShortCircuit file (selector 1)."""
    def sample_chunk(code, body_fill):
        body = bytearray(1600)
        body_fill(body)
        strings = b"/x/a.wav\0a\0"
        data = bytearray(8) + strings + bytes(body)
        struct.pack_into(">I", data, 0, code)
        return be_chunk("HaSm", bytes(data))

    def v0(b):
        struct.pack_into(">h", b, 686, 36)
        struct.pack_into(">h", b, 690, 60)
        struct.pack_into(">d", b, 8, 900.0)
        struct.pack_into(">I", b, 44, 1)
        struct.pack_into(">d", b, 584, 0.5)
        struct.pack_into(">III", b, 512, 7, 22, 3)
        struct.pack_into(">f", b, 732, 0.5)
        struct.pack_into(">III", b, 1296, 2, 1, 5)

    def v2(b):
        struct.pack_into(">I", b, 68, 1)       # one filter-envelope point
        struct.pack_into(">dd", b, 72 + 4, 0.1, 1.0)
        s9 = 72 + 24
        struct.pack_into(">I", b, s9 + 40, 2)  # two amplifier points
        struct.pack_into(">dd", b, s9 + 44 + 4, 0.2, 1.0)
        s10 = s9 + 44 + 48
        struct.pack_into(">I", b, s10, 1)
        s3 = s10 + 190
        struct.pack_into(">III", b, s3, 7, 22, 3)
        struct.pack_into(">f", b, s10 + 336, -0.5)
        struct.pack_into(">f", b, s10 + 336 + 144, -1.0)
        s5 = s3 + 450
        struct.pack_into(">I", b, s5 + 392, 1)
        b[s5 + 392 + 4 + 1] = 0
        b[s5 + 392 + 4 + 3] = 1
        struct.pack_into(">hh", b, s5 + 26 + 230, 40, 80)

    head = bytearray(60)
    program = bytes(head) + be_chunk("HaPa", bytes(16)) + sample_chunk(4110, v0) + sample_chunk(4112, v2) + be_chunk("Harp", b"")
    put("halion_zones", "program", program)

    def keygroup(name, routes):
        r = bytearray(864 if name else 968)
        r[0:4] = b"keyg"
        struct.pack_into(">iiiii", r, 4, 36, 60, 1, 127, 48)
        struct.pack_into(">f", r, 72, 0.5)
        struct.pack_into(">if", r, 100, 4, 1000.0)
        for at, code in routes:
            struct.pack_into(">if", r, at, code, 0.5)
        if name:
            r[840:844] = b"SRf1"
            struct.pack_into(">i", r, 860, len(name))
            r += name
        return bytes(r)

    preset = bytearray(3664)
    struct.pack_into(">iii", preset, 60, 1, 250, 2)
    struct.pack_into(">i", preset, 3660, 2)
    preset += keygroup(b"s/a.wav", [(64, 4), (80, 11), (124, 6)]) + keygroup(b"", [])
    put("machfive_zones", "preset", b"\x00" + bytes(preset))
    sc = bytes(2696) + keygroup(b"a.wav", [(92, 10)]) + keygroup(b"b.wav", [])
    put("machfive_zones", "shortcircuit", b"\x01" + sc)


def instrument_zones_seeds():
    """instrument_zones.cpp: the S-700 object image of the roland seeds (selector 0) and the Ensoniq
    instrument of the media_extract seeds (selector 1)."""
    for target, name, sel in (("roland", "image", 0), ("media_extract", "ensoniq", 1)):
        with open(os.path.join(CORPUS, target, "seed-" + name), "rb") as f:
            put("instrument_zones", name, bytes([sel]) + f.read()[1:])


def akai_zones_seeds():
    """instrument_zones.cpp: the S3000 volume of the akai seeds (selector 2), the two-keygroup program file of
    the akp seeds (selector 3) and an MPC program image with layered and velocity-switched pads (selector 4)."""
    with open(os.path.join(CORPUS, "akai", "seed-s3000-image"), "rb") as f:
        put("instrument_zones", "akai-s3000", b"\x02" + f.read()[1:])
    with open(os.path.join(CORPUS, "akp", "seed-two-keygroups"), "rb") as f:
        put("instrument_zones", "akai-akp", b"\x03" + f.read())
    n, length = 2, 8
    prog = bytearray(34 + 17 * n + 3 + 64 * length)
    struct.pack_into("<H", prog, 2, n)
    prog[34 + 17 * n + 2] = length
    def note(x, *fields):
        at = 34 + 17 * n + 3 + length * (x - 35)
        prog[at + 1:at + 1 + len(fields)] = bytes(fields)
    note(36, 1, 0), note(37, 1, 0), note(40, 1, 2, 40, 41, 90, 42), note(41, 2, 0), note(42, 2, 1, 0, 41, 0, 20)
    def record(tag, name, data):
        name = name.encode()
        pad = b"\x00" if len(name) % 2 else b""
        return tag + struct.pack("<I", len(name)) + name + pad + b"MPCD" + struct.pack("<I", len(data)) + data
    put("instrument_zones", "akai-mpc", b"\x04" + record(b"MPCP", "KIT", bytes(prog)) + record(b"MPCS", "A.wav", wav(8, 1, False)))


def preview_media_seeds():
    # Kind byte, location, header offset, then the image (see targets/preview_media.cpp).
    def seed(name, kind, location, offset, body):
        put("preview_media", name, bytes([kind]) + struct.pack("<IH", location, offset) + body)

    ramp = b"".join(struct.pack("<h", i * 300 - 6000) for i in range(40))
    # E3 sample at block 2, offset 100.
    img = bytearray(4 * 512)
    h = 2 * 512 + 100
    img[h + 1:h + 5] = b"Kick"
    img[h + 59] = 0x20
    img[h + 29:h + 33] = struct.pack("<I", 96 + len(ramp))
    img[h + 53:h + 57] = struct.pack("<I", 32000)
    img[h + 97:h + 97 + len(ramp)] = ramp
    seed("e3", 0, 2, 100, bytes(img))
    # Ensoniq wavesample at block 1: packed length 288 + data, rate code 1, loop mode 2.
    img = bytearray(3 * 512)
    total = 288 + len(ramp)
    img[512:516] = bytes([(total >> 4) & 0xFF, (total & 0xF) << 4, (total >> 16) & 0xFF, ((total >> 12) & 0xF) << 4])
    img[512 + 238] = 2
    img[512 + 260] = 10
    img[512 + 268] = 61
    img[512 + 272] = 1
    img[512 + 288:512 + 288 + len(ramp)] = ramp
    seed("ensoniq", 2, 1, 0, bytes(img))
    # Kurzweil sample at block 1, header at 100, data 0x400 into the object, two channels.
    img = bytearray(512 + 1024 + 200)
    b = 512
    img[b + 4:b + 8] = struct.pack(">I", 0x400)
    k = 8
    img[b + 108:b + 110] = struct.pack(">h", k)
    img[b + 110:b + 116] = b"Snare1"
    img[b + 100 + k + 14] = 1
    img[b + 100 + k + 40:b + 100 + k + 44] = struct.pack(">I", 40)
    img[b + 100 + k + 48:b + 100 + k + 52] = struct.pack(">I", 20000)
    img[b + 100 + k + 60:b + 100 + k + 64] = struct.pack(">I", 44)
    img[b + 0x400:b + 0x400 + len(ramp)] = ramp
    seed("kurzweil", 3, 1, 100, bytes(img))
    # Akai partition header at block 0 with one used volume slot and a directory entry.
    img = bytearray(24 * 512)
    img[202 + 12] = 1
    img[202 + 14:202 + 16] = struct.pack("<H", 1)
    img[16 * 512:16 * 512 + 12] = b"PIANO       "
    img[16 * 512 + 16] = ord("p")
    seed("akai-peek", 20, 0, 16, bytes(img))


def media_extract_seeds():
    """The seeds of media_extract (its first byte picks the source, see media_extract.cpp)."""
    sys.path.insert(0, FIX)
    import make_akai as ak
    objs = [(n, t, ak.sample_record(n, 60, t == 0xF3)) for n, t, _ in ak.extract_objects(False)]
    put("media_extract", "akai", b"\x00" + ak.volume_image(objs, False))
    put("media_extract", "akai-split", b"\x01" + ak.volume_image(objs, False))
    put("media_extract", "akai-detached", b"\x10" + ak.volume_image(objs, False))
    with tempfile.TemporaryDirectory() as tmp:
        for sel, kind in ((2, "eos"), (3, "e3slots")):
            path = os.path.join(tmp, kind)
            run([sys.executable, os.path.join(FIX, "make_emu.py"), kind, path], stdout=subprocess.DEVNULL)
            bank = open(path, "rb").read()
            if kind == "eos":  # without the long filler sample
                bank = bank[:bank.rfind(b"E3S1")]
            put("media_extract", kind, bytes([sel]) + b"Seed Bank".ljust(512, b"\0") + bank)
        path = os.path.join(tmp, "delay.efe")
        run([sys.executable, os.path.join(FIX, "make_ensoniq.py"), "inst", path, "delay"], stdout=subprocess.DEVNULL)
        efe = open(path, "rb").read()
        put("media_extract", "ensoniq", b"\x04" + efe)
        at = efe.find(b"B\0I\0D\0I") - 10
        put("media_extract", "wavesample", b"\x05" + efe[at:at + 288 + 600])
        path = os.path.join(tmp, "pairs.krz")
        run([sys.executable, os.path.join(FIX, "make_krz.py"), "file", "pairs", path], stdout=subprocess.DEVNULL)
        krz = open(path, "rb").read()
        put("media_extract", "kurzweil", b"\x06" + krz)
        put("media_extract", "kurzweil-xv", b"\x07" + b"PAIRS.KRZ".ljust(512, b"\0") + krz)
        for sel, kind in ((0, "links"),):
            path = os.path.join(tmp, kind)
            run([sys.executable, os.path.join(FIX, "make_emu.py"), kind, path], stdout=subprocess.DEVNULL)
            put("bank_translate", "eos-" + kind, bytes([sel]) + open(path, "rb").read())
        path = os.path.join(tmp, "trio.krz")
        run([sys.executable, os.path.join(FIX, "make_krz.py"), "file", "trio", path], stdout=subprocess.DEVNULL)
        put("bank_translate", "krz-trio", b"\x01" + open(path, "rb").read())
        put("bank_translate", "krz-trio-xv", b"\x03" + open(path, "rb").read())
        for kind in ("esilayers", "esi"):
            path = os.path.join(tmp, kind)
            run([sys.executable, os.path.join(FIX, "make_emu.py"), kind, path], stdout=subprocess.DEVNULL)
            bank = open(path, "rb").read()
            put("esi_translate", kind, b"\x00" + bank)
            put("esi_translate", kind + "-xv", b"\x02" + b"Seed Bank".ljust(512, b"\0") + bank)


def device_report_seeds(families, emu_disk):
    """The properties report reads each family's own counts: an E-mu disk, an Ensoniq volume's system
    blocks, an Akai partition table and the family images' first blocks."""
    put("device_report", "emu", emu_disk)
    ens = bytearray(6 * 512)
    ens[550:552] = b"ID"
    ens[1052:1054] = b"OS"
    ens[526:530] = struct.pack(">I", 3200)
    ens[1024:1028] = struct.pack(">I", 1000)
    ens[543:550] = b"SOUNDS "
    put("device_report", "ensoniq", bytes(ens))
    akai = bytearray(35 * 512)
    akai[128:136] = b";4@AENJ["
    akai[34 * 512 + 256] = 2
    akai[34 * 512 + 258:34 * 512 + 262] = struct.pack("<HH", 0x0F10, 0x0381)
    put("device_report", "akai", bytes(akai))
    for fn in sorted(os.listdir(families)):
        if fn.split("-")[0] in ("10", "11", "12", "13", "14"):
            data = open(os.path.join(families, fn), "rb").read()
            if len(data) <= 16 * 1024:
                put("device_report", os.path.splitext(fn)[0], data)


def kurzweil_seeds():
    """kurzweil.cpp: a small Kurzweil file, a split part, a .mac file (selector 0), and a tiny FAT16 disk with
    the file in its root, read (1) and copied in bulk (3)."""
    import make_krz as kz
    drums = kz.small("Drums", 1)
    put("kurzweil", "file", b"\x00" + drums)
    put("kurzweil", "split-part", b"\x00" + kz.bank(1))
    put("kurzweil", "mac", b"\x00" + kz.mac())
    # Boot block, FATs at 1 and 2, a one-block root (16 entries) at 3, one-block clusters from 4.
    blocks = 4 + 16
    img = bytearray(blocks * 512)
    img[11:13] = struct.pack("<H", 512)
    img[13], img[14], img[16], img[17], img[19], img[22] = 1, 1, 2, 16, blocks, 1
    n = -(-len(drums) // 512)
    for i in range(n):
        nxt = 0xFFFF if i + 1 == n else 3 + i
        for fat in (1, 2):
            img[fat * 512 + 2 * (2 + i):fat * 512 + 2 * (2 + i) + 2] = struct.pack("<H", nxt)
    img[4 * 512:4 * 512 + len(drums)] = drums
    entry = bytearray(32)
    entry[0:11] = b"DRUMS   KRZ"
    entry[26:28] = struct.pack("<H", 2)
    entry[28:32] = struct.pack("<I", len(drums))
    img[3 * 512:3 * 512 + 32] = entry
    put("kurzweil", "disk", b"\x01" + bytes(img))
    put("kurzweil", "disk-bulk", b"\x03" + bytes(img))


def media_edits_seeds():
    """media_edits.cpp: the Akai, E-mu, Ensoniq and S-700 disks of the media_walks seeds, under this
    target's selectors."""
    for name, selector in (("akai", 0), ("emu", 1), ("ensoniq", 2), ("s700", 3)):
        with open(os.path.join(CORPUS, "media_walks", "seed-" + name), "rb") as f:
            put("media_edits", name, bytes([selector]) + f.read()[1:])


def media_walks_seeds(tmp):
    """media_walks.cpp: the disks of the other targets' seeds under this target's selectors, a small S-550
    disk, an Emulator II directory and an HFS volume made with hfsutils (when installed)."""
    def seed_of(target, name):
        with open(os.path.join(CORPUS, target, "seed-" + name), "rb") as f:
            return f.read()[1:]
    put("media_walks", "ensoniq", b"\x00" + seed_of("ensoniq", "volume-img"))
    put("media_walks", "ensoniq-gkh", b"\x01" + seed_of("ensoniq", "volume-gkh"))
    put("media_walks", "kurzweil", b"\x02" + seed_of("kurzweil", "disk"))
    put("media_walks", "mpc", b"\x03" + seed_of("mpc_disk", "disk"))
    put("media_walks", "synclavier", b"\x04" + seed_of("synclavier", "disk-wav"))
    put("media_walks", "s700", b"\x08" + seed_of("roland", "disk-all"))
    put("media_walks", "akai", b"\x09" + seed_of("akai", "disk-mixed"))
    put("media_walks", "emu", b"\x0a" + seed_of("emu", "disk"))
    s550 = bytearray(24 * 512)
    s550[0:16] = b"* ROLAND S-550 *"
    s550[304:312] = struct.pack(">II", 2, 1)
    s550[1024:1032] = b"DISK ONE"
    s550[1024 + 48:1024 + 52] = struct.pack(">I", 8)
    for p in range(8):
        s550[8 * 512 + 256 * p:8 * 512 + 256 * p + 7] = b"PATCH %d" % p
    put("media_walks", "s550", b"\x05" + bytes(s550))
    e2 = bytearray(63 * 512)
    for k, name in enumerate((b"STRINGS         BANK 1", b"BRASS")):
        e2[144 + 64 * k:144 + 64 * k + len(name)] = name
        e2[144 + 64 * k + 35] = ord("X")
    put("media_walks", "emulator2", b"\x06" + bytes(e2))
    wf = bytearray(160 * 512)
    for j, (name, typ, extra) in enumerate(((b"Choir", b"Instrument", b""), (b"Choir A", b"Signal",
                                             b"\0Size\0 48000\0NumberOfChannels\0002\0SiblingUfns\00001A"))):
        at = (128 + 8 * j) * 512
        wf[at + 2:at + 6] = b"taFD"
        wf[at + 34:at + 36] = struct.pack("<h", 6)
        rec = b"\0Name\0" + name + b"\0Type\0" + typ + extra + b"\0"
        wf[at + 64:at + 64 + len(rec)] = rec
    put("media_walks", "waveframe", b"\x0f" + bytes(wf))
    with open(os.path.join(CORPUS, "svd", "seed-fantom-head"), "rb") as f:
        put("media_walks", "svd", b"\x10" + f.read())
    if shutil.which("hformat"):
        mac = os.path.join(tmp, "mac.img")
        with open(mac, "wb") as f:
            f.write(bytes(800 * 1024))
        env = dict(os.environ, HOME=tmp)
        subprocess.run(["hformat", "-l", "Seed", mac], env=env, check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["hmkdir", "Sub"], env=env, check=True)
        note = os.path.join(tmp, "tone.aiff")
        with open(note, "wb") as f:
            f.write(aiff(20))
        subprocess.run(["hcopy", "-r", note, ":"], env=env, check=True)
        subprocess.run(["hattrib", "-t", "AIFF", ":tone.aiff"], env=env, check=True)
        subprocess.run(["humount"], env=env, check=True)
        with open(mac, "rb") as f:
            # The volume's structures and its one file lie in the first 16 KB (the copy of the master
            # directory block at the end is left off).
            put("media_walks", "mac", b"\x07" + f.read(32 * 512))


def roland_seeds():
    """The seeds of roland.cpp: sparse S-700 disks, an object image, S-50/S-550 sources."""
    blocks = {}
    def put_bytes(at, data):
        for i, b in enumerate(data):
            blk, off = divmod(at + i, 512)
            blocks.setdefault(blk, bytearray(512))[off] = b
    def name16(t):
        return t.encode().ljust(16, b" ")[:16]
    put_bytes(4, b"S770")
    put_bytes(256, name16("ID0: FUZZ DISK"))
    put_bytes(278, struct.pack("<hhhh", 1, 1, 2, 1))
    fat = 1028 * 512
    put_bytes(fat, struct.pack("<HH", 0xFFFA, 100))
    put_bytes(fat + 2 * 116, struct.pack("<HH", 117, 0xFFF8))
    put_bytes(841728, name16("ID0:SAMPLE") + b"D" + bytes(11) + struct.pack("<HH", 116, 2))
    rec = bytearray(48)
    rec[0:16] = name16("ID0:SAMPLE")
    rec[21:24] = (100).to_bytes(3, "little")
    rec[25:28] = (5000).to_bytes(3, "little")
    rec[33:36] = (5000).to_bytes(3, "little")
    rec[36], rec[44], rec[45] = 4, 1, 60
    put_bytes(2447360, bytes(rec))
    for n in range(2):
        put_bytes(710656 + 32 * n, name16("ID0:PART %d" % n) + b"C")
        put_bytes(1923072 + 128 * n, name16("ID0:PART %d" % n) + struct.pack("<h", 0) + bytes(14) +
                  struct.pack("<h", -1) + bytes(14) + struct.pack("<h", -1) + bytes(14) + struct.pack("<h", -1))
    put_bytes(677888, name16("ID0:PATCH") + b"B")
    put_bytes(1398784, name16("ID0:PATCH") + bytes(240) + b"".join(struct.pack("<h", k // 44) for k in range(88)))
    put_bytes(661504, name16("ID0:PERF") + b"A")
    perf = bytearray(512)
    perf[0:16] = name16("ID0:PERF")
    perf[64] = 0x80
    perf[256:320] = struct.pack("<h", 0) + struct.pack("<h", -1) * 31
    put_bytes(1136640, bytes(perf))
    put_bytes(657408, name16("ID0:VOLUME") + b"@")
    put_bytes(1103872, name16("ID0:VOLUME") + bytes(16) + struct.pack("<h", 0) + struct.pack("<h", -1) * 63)
    data = (5548 + 18 * 114) * 512
    put_bytes(data, b"".join(struct.pack("<h", (i * 37) % 20000 - 10000) for i in range(300)))
    sparse = b"".join(struct.pack("<I", b)[:3] + bytes(v) for b, v in sorted(blocks.items()))
    for sel, name in ((0, "disk-patch"), (1, "disk-perf"), (2, "disk-volume"), (3, "disk-all")):
        put("roland", name, bytes([sel]) + sparse)
    # An object image: one patch, one partial, one sample of one unit.
    img = bytearray(9216 * 2)
    img[0:17] = name16("ID0:PATCH") + b"B"
    for off, v in ((44, 1), (48, 2), (60, 3), (64, 4), (68, 5), (72, 18)):
        img[off:off + 4] = struct.pack("<I", v)
    img[80:86] = struct.pack("<hhh", 1, 1, 1)
    img[512:529] = name16("ID0:PART") + b"C"
    img[1024:1041] = name16("ID0:SAMPLE-L") + b"D"
    img[1024 + 28:1024 + 32] = struct.pack("<HH", 1, 1)
    img[1536 + 256:1536 + 256 + 176] = struct.pack("<h", 0) * 88
    img[2048 + 16:2048 + 18] = struct.pack("<h", 0)
    img[2048 + 32:2048 + 34] = struct.pack("<h", -1)
    r = bytearray(48)
    r[0:16] = name16("ID0:SAMPLE-L")
    r[21:24] = (10).to_bytes(3, "little")
    r[25:28] = (200).to_bytes(3, "little")
    r[36], r[44] = 4, 1
    img[2560:2608] = r
    for i in range(300):
        img[9216 + 2 * i:9218 + 2 * i] = struct.pack("<h", i * 20 - 3000)
    put("roland", "image", b"\x04" + bytes(img))
    # S-550: two patches, two tones, a little packed data.
    s5 = bytearray(9216 + 3000)
    s5[0:5] = b"GRAND"
    s5[256:261] = b"GRAND"
    s5[26:135] = bytes(0 if k < 50 else 1 for k in range(109))
    for t in range(2):
        tone = 4608 + 128 * t
        s5[tone:tone + 5] = b"TONE%d" % t
        s5[tone + 12], s5[tone + 15], s5[tone + 25] = 60, 1, 2 - t
        s5[tone + 19:tone + 22] = (1000).to_bytes(3, "big")
    s5[9216:9219] = b"\x12\x34\x56"
    put("roland", "s550-device", b"\x05" + bytes(s5))
    put("roland", "s550-file", b"\x06" + bytes(64512) + bytes(s5))
    # An XV-5080 object package: one patch whose keys name one partial playing one sample.
    pkg = bytearray(512)
    pkg[1] = 1
    pkg[2:6] = struct.pack(">HH", 1, 1)
    pkg[256:264] = b"/nowhere"
    patch = bytearray(938)
    patch[0:10] = b"PKG PATCH "
    for k in range(88):
        patch[234 + 8 * k:236 + 8 * k] = struct.pack(">H", 1)
    partial = bytearray(32 + 128)
    partial[0:16] = name16("PART")
    partial[48:50] = struct.pack("<h", 0)
    for off in (64, 80, 96):
        partial[off:off + 2] = struct.pack("<h", -1)
    sample = bytearray(32 + 48)
    sample[0:16] = name16("SAMPLE")
    sample[16:18] = struct.pack(">H", 1)
    put("roland", "package", b"\x07" + bytes(pkg + patch + partial + sample))


def capture_and_sample_seeds():
    """The seeds of capture, softrefs and samplecell (their first byte as the targets' sources say)."""
    # A capture of "AB" + ten fill bytes + "C": the literals "AB", a run of 0xFD from byte 3, the last byte.
    runs = struct.pack("<IIB", 3, 10, 0xFD) + struct.pack("<IIB", 13, 1, ord("C"))
    put("capture", "object", b"TZP1" + struct.pack("<I", 2) + b"AB" + b"TZPH" + struct.pack("<I", len(runs)) + runs)
    put("capture", "single-run", b"TZP1" + struct.pack("<I", 0) + b"TZPH" + struct.pack("<I", 9) +
        struct.pack("<IIB", 1, 40, 0))

    # EXS24: a little-endian header chunk counting one sample, then the sample chunk (exs_chunks.h).
    def exs_chunk(kind, data, name=b""):
        head = bytearray(84)
        head[0] = 1
        head[3] = kind
        head[4:8] = struct.pack("<I", len(data))
        head[20:20 + len(name)] = name
        return bytes(head) + data
    header = bytearray(16)
    header[12:16] = struct.pack("<I", 1)  # offset 96: the sample count
    sample = bytearray(420 - 84)
    body = bytearray(exs_chunk(3, bytes(sample), b"Kick.wav"))
    body[164:164 + 13] = b"/Samples/Drum"
    put("softrefs", "exs", b"\x00" + exs_chunk(0, bytes(header), b"Kit") + bytes(body))
    # A big-endian instrument: one zone in one group, one sample, no parameter chunk (the lookup appends one).
    def exs_be(kind, size):
        head = bytearray(84 + size)
        head[1], head[3] = 1, kind
        head[4:8] = struct.pack(">I", size)
        head[16:20] = b"SOBT"
        return head
    hdr = exs_be(0, 40)
    hdr[88:104] = struct.pack(">iiii", 1, 1, 1, 0)
    zone = exs_be(1, 104)
    zone[84], zone[93], zone[94] = 8, 5, 120
    group = exs_be(2, 104)
    group[89], group[90] = 10, 100
    smp = exs_be(3, 336)
    smp[164:177] = b"Disk:Samples:"
    put("softrefs", "exs-zones", b"\x00" + bytes(hdr + zone + group + smp))
    # HALion: the 60-byte head, a program chunk and a sample chunk (path at +16, then the name).
    hasm = bytes(8) + b"C:\\Samples\\Kick.wav\0Kick\0"
    halion = bytearray(60) + b"HaPa" + struct.pack(">I", 4) + bytes(4) + b"HaSm" + struct.pack(">I", len(hasm)) + hasm
    halion[4:8] = struct.pack(">I", len(halion))
    put("softrefs", "halion", b"\x01" + bytes(halion))
    put("softrefs", "battery", b"\x02<?xml version=\"1.0\"?>\n<BatteryKit>\n <Cell><Layer><Sample file=\"Kick.wav\" />"
        b"</Layer></Cell>\n <Cell><Sample file=\"..\\Snares\\Snare.wav\" /></Cell>\n</BatteryKit>\n")
    put("softrefs", "kontakt", b"\x03<?xml version=\"1.0\"?><NiSS_Program><Zones><Sample><V name=\"size\" value=\"4\" />"
        b"<V name=\"file_ex\" value=\"@b001d005Drumsf008000Kick.wav\" /></Sample></Zones>")
    put("softrefs", "kontakt-path", b"\x04@v002C:d007Samplesb001F00000008003Pad.wav")
    zone = bytearray(241)
    zone[1:3] = bytes([48, 72])
    zone[8] = 60
    zone[181:183] = struct.pack("<h", 1)
    body = bytearray(18) + struct.pack(">I", 1) + bytes(5) + bytes(7) + struct.pack(">I", 1) + zone
    body = body[8:]
    put("softrefs", "reason", b"\x05FORM" + struct.pack(">I", 4 + 8 + len(body)) + b"PTCH" + be_chunk("BODY", bytes(body)))
    put("softrefs", "remap-rules", b"\x0660\x0072\x00x10\x0020\x00y")

    # SampleCell instrument: the name, a "dfID" entry and the chunk holding its AIFF image.
    entry = b"\x04AIFF\x0217\x08Kick.aif"
    entry += b"\0" if len(entry) & 1 else b""
    img = b"Strings".ljust(512, b"\0") + be_chunk("dfID", entry) + be_chunk("sdat", aiff(300))
    put("samplecell", "instrument", b"\x00" + img)
    # A bank of one part for the driver: the bank chunks, its instrument (grown past the matrix) and sample.
    sys.path.insert(0, FIX)
    import make_samplecell as msc
    def dfid(kind, ident, name):
        e = b"\x04" + kind + bytes([len(str(ident))]) + str(ident).encode() + bytes([len(name)]) + name
        return be_chunk("dfID", e + (b"\0" if len(e) & 1 else b""))
    ins = bytearray(msc.instrument(["Kick"], ids=[17])) + bytes(400)
    ins[4:8] = struct.pack(">I", len(ins) - 8)
    bank = (b"Kit".ljust(512, b"\0") + msc.bank(["Drums"], ids=[200]) + dfid(b"SCin", 200, b"Drums") + bytes(ins)
            + dfid(b"AIFF", 17, b"Kick") + aiff(300))
    put("samplecell_translate", "bank", b"\x00" + bank)
    put("samplecell_translate", "bank-xv", b"\x02" + bank)
    zgr = bytearray(400 + 16)
    for i, p in enumerate((0, 100, 300)):
        zgr[68 + 4 * i:72 + 4 * i] = struct.pack("<I", p ^ 49)
    zgr[200:209] = b"Positions"
    zgr[209:213] = struct.pack("<I", 3)
    zgr[220:231] = b"Zero-X Grid"
    zgr[263:267] = struct.pack("<I", 7)
    zgr[300:308] = b"Wav Path"
    zgr[308:312] = struct.pack("<I", 16)
    zgr[312:328] = b"C:\\old\\hits.wav\0"
    put("samplecell", "zgr", b"\x01" + bytes(zgr))
    w = wav(300, 1, False)
    strc = bytearray(44 + 3 * 32)
    strc[12:16] = struct.pack("<I", 3)
    for i in range(3):
        strc[44 + 32 * i:48 + 32 * i] = struct.pack("<I", i * 100)
    w += chunk("strc", bytes(strc[8:]))
    put("samplecell", "wav-strc", b"\x02" + w[:4] + struct.pack("<I", len(w) - 8) + w[8:])
    a = aiff(300)
    trns = bytearray(88 + 2 * 24)
    trns[80:84] = struct.pack(">I", 2)
    trns[88:92] = struct.pack(">I", 0)
    trns[112:116] = struct.pack(">I", 150)
    a += be_chunk("trns", bytes(trns[8:]))
    put("samplecell", "aif-trns", b"\x03" + a[:4] + struct.pack(">I", len(a) - 8) + a[8:])
    appl = bytearray(740 + 128 * 12)
    appl[740:748] = struct.pack(">ii", 0, 100)
    appl[764:772] = struct.pack(">ii", 120, 50)
    r = aiff(300) + be_chunk("APPL", bytes(appl[8:]))
    put("samplecell", "recycle", b"\x04" + r[:4] + struct.pack(">I", len(r) - 8) + r[8:])
    sfil = bytearray(1336 + 400)
    sfil[184:188] = struct.pack(">I", 400)
    sfil[752:760] = struct.pack(">ii", 20, 360)
    sfil[1022:1024] = struct.pack(">H", 22050)
    for i in range(200):
        sfil[1336 + 2 * i:1338 + 2 * i] = struct.pack(">h", i * 50 - 5000)
    put("samplecell", "sfil", b"\x05" + bytes(sfil))
    put("samplecell", "sd2f", b"\x06" + struct.pack("<H", 0) + b"".join(struct.pack(">h", i * 90) for i in range(200)))
    put("samplecell", "aiff", b"\x07" + aiff(200))
    put("samplecell", "wave", b"\x08" + wav(200))
    put("samplecell", "snd", b"\x09" + bytes(40) + bytes((i * 13) & 0xFF for i in range(400)))
    obj = bytes(range(64)) + bytes((i * 7) & 0xFF for i in range(256)) + bytes(32)
    put("samplecell", "splitter", b"\x0a" + struct.pack("<II", 64, 256) + obj)


def samplepaths_seeds():
    """The seeds of samplepaths: kind byte, the tag (big-endian 16-bit), then the node's file."""
    def ens_length(v):
        return bytes([(v >> 4) & 0xFF, (v & 15) << 4, (v >> 16) & 0xFF, (v >> 8) & 0xF0])

    def ens_pointer(v):
        return bytes([(v >> 12) & 0xFF, 0, (v >> 4) & 0xFF, (v >> 16) & 0xFF])

    # A wavesample header at 1024 that copies wavesample 0, whose pointer (at 132) leads back to it.
    ens = bytearray(4096)
    ens[1024:1028] = ens_length(288)
    ens[132:136] = ens_pointer(1024)
    put("samplepaths", "ensoniq-file", b"\x00" + struct.pack(">H", 1024) + bytes(ens))
    put("samplepaths", "ensoniq-image", b"\x01" + struct.pack(">H", 1024) + bytes(ens))
    exs = bytearray(420)
    exs[0] = 1
    exs[4:8] = struct.pack("<I", 336)
    exs[20:28] = b"kick.wav"
    exs[164:177] = b"/nowhere/old/"
    put("samplepaths", "exs", b"\x02" + struct.pack(">H", 0) + bytes(exs))
    t292 = bytearray(1100)
    t292[860:864] = struct.pack(">I", 9)
    t292[864:872] = b"a/b.wav\0"
    put("samplepaths", "type292", b"\x03" + struct.pack(">H", 0) + bytes(t292))
    put("samplepaths", "emax", b"\x04" + struct.pack(">H", 3) + b"EMAX\nBANK" + bytes(500))
    put("samplepaths", "battery", b"\x05" + struct.pack(">H", 1) + b'<BatteryKit><Sample file="Kick.wav" /></BatteryKit>')
    halion = bytearray(200)
    halion[76:90] = b"/nowhere/x.wav"
    put("samplepaths", "halion", b"\x06" + struct.pack(">H", 60) + bytes(halion))


def tiny_hfs_volume(files):
    """A small HFS volume laid out by hand: the MDB in block 2, a two-node catalogue at block 4 and the files
    (name, Mac type, bytes) of the root from block 6 on, each in whole blocks."""
    sizes = [(len(data) + 511) // 512 for _, _, data in files]
    blocks = 6 + sum(sizes)
    d = bytearray(blocks * 512)
    mdb = 1024
    d[mdb:mdb + 2] = b"BD"
    d[mdb + 2:mdb + 6] = struct.pack(">I", 0x12345678)
    d[mdb + 20:mdb + 24] = struct.pack(">I", 512)
    d[mdb + 28:mdb + 30] = struct.pack(">h", 4)  # allocation block 0 = block 4
    d[mdb + 36:mdb + 42] = b"\x05Cells"
    d[mdb + 150:mdb + 154] = struct.pack(">HH", 0, 2)  # catalogue: allocation blocks 0 and 1
    cat = 4 * 512
    d[cat + 24:cat + 28] = struct.pack(">I", 1)
    d[cat + 36:cat + 40] = struct.pack(">I", 2)
    leaf = cat + 512
    d[leaf + 8] = 255
    d[leaf + 10:leaf + 12] = struct.pack(">h", 2)

    def file_record(name, ftype, start, length):
        key = bytes([6 + len(name)]) + b"\0" + struct.pack(">I", 2) + bytes([len(name)]) + name
        if len(key) % 2:
            key += b"\0"
        rec = bytearray(102)
        rec[0] = 2
        rec[4:8] = ftype
        rec[20:24] = struct.pack(">I", 20 + start)
        rec[26:30] = struct.pack(">I", length)
        rec[74:78] = struct.pack(">HH", start, (length + 511) // 512)
        return key + bytes(rec)

    records, start = [], 2
    for (name, ftype, data), n in zip(files, sizes):
        records.append(file_record(name, ftype, start, len(data)))
        start += n
    at = 14
    for i, r in enumerate(records):
        d[leaf + at:leaf + at + len(r)] = r
        d[leaf + 510 - 2 * i:leaf + 512 - 2 * i] = struct.pack(">H", at)
        at += len(r)
    at = 6 * 512
    for (_, _, data), n in zip(files, sizes):
        d[at:at + len(data)] = data
        at += n * 512
    return d


def mac_exs_seeds(tmp):
    """mac_exs.cpp: make_exs.py's Macintosh kit in both byte orders as instruments (selector 0, 1), a
    volume holding the big-endian kit at block 6 and its first sample (selector 131), and one holding a
    MESA program and a WAV file beside it (selector 195)."""
    for order, sel in (("--big", 0), ("--little", 1)):
        out = os.path.join(tmp, "kit%d.exs" % sel)
        run([sys.executable, os.path.join(FIX, "make_exs.py"), "mac", out, "Kick.aif,Snare.aif", "--folder", "Cells"]
            + ([order] if order == "--big" else []))
        kit = open(out, "rb").read()
        put("mac_exs", "kit" + order, bytes([sel]) + kit)
    kit = open(os.path.join(tmp, "kit0.exs"), "rb").read()
    put("mac_exs", "volume", bytes([131]) + bytes(tiny_hfs_volume([(b"Kit", b".exs", kit), (b"Kick.aif", b"AIFF", aiff(8))])))
    mesa = b"PSYSSS30" + struct.pack(">I", 0) + struct.pack(">I", 4) + bytes([0xF0, 0x47, 0x00, 0xF7])
    put("mac_exs", "mesa-volume", bytes([195]) + bytes(tiny_hfs_volume([(b"PIANO.s3p", b"MESA", mesa), (b"PIANO C4.wav", b"WAVE", wav())])))


def samplecell_seeds():
    """samplecell_files.cpp and mac_disk.cpp: instruments, banks, version-1 and RIFF forms of
    make_samplecell.py, and a small HFS volume laid out by hand (MDB in block 2, a two-node catalogue, a
    SampleCell instrument and the AIFF sample it names)."""
    sys.path.insert(0, FIX)
    import make_samplecell as sc
    ins = sc.instrument(["Tone"], ids=[2])
    put("samplecell_files", "instrument", b"\x00" + ins)
    put("samplecell_files", "bank", b"\x00" + sc.bank(["Piano"]))
    put("samplecell_files", "v1-stereo", b"\x01" + sc.v1(["Low", "High"], stereo=True))
    put("samplecell_files", "riff", b"\x02" + sc.riff(["a.wav"]))
    image = bytearray(512) + ins
    dfid = lambda t, i, n: b"dfID" + struct.pack(">I", len(str(i)) + len(n) + 7) + b"\x04" + t + bytes([len(str(i))]) + str(i).encode() + bytes([len(n)]) + n
    image += dfid(b"AIFF", 2, b"Tone") + aiff(8)
    put("samplecell_files", "image", b"\x03" + bytes(image))
    # A bank of one instrument on all channels, the instrument and its sample, for the .gig conversion.
    bank = bytearray(b"Bank".ljust(512, b"\0")) + sc.bank(["Piano"])
    bank += dfid(b"SCin", 200, b"Piano") + sc.instrument(["Tone"], ids=[2]) + dfid(b"AIFF", 2, b"Tone") + aiff(120)
    put("samplecell_togiga", "bank", bytes(bank))

    d = tiny_hfs_volume([(b"Piano", b"SCin", ins), (b"Tone", b"AIFF", aiff(8))])
    put("mac_disk", "volume", b"\x03" + bytes(d))


def reaktor_seeds(tmp):
    """reaktor_map.cpp: maps of tests/fixtures/make_nimap.py, read (selector 0) and translated (selector 1)."""
    for kind, extra in (("older", []), ("older", ["big"]), ("newer", ["/nowhere/piano.wav"]), ("names", [])):
        out = os.path.join(tmp, "seed.map")
        subprocess.run([sys.executable, os.path.join(FIX, "make_nimap.py"), kind, out] + extra, check=True)
        data = open(out, "rb").read()
        name = kind + ("-big" if extra == ["big"] else "")
        put("reaktor_map", name, b"\x00" + data)
        put("reaktor_map", name + "-driver", b"\x01" + data)
    # The writers' sources: an Akai volume with one keygroup and an Ensoniq instrument.
    out = os.path.join(tmp, "seed.ak1")
    subprocess.run([sys.executable, os.path.join(FIX, "make_akai.py"), "image", "reaktor", out], check=True)
    put("reaktor_map", "akai-writer", b"\x02" + open(out, "rb").read())
    out = os.path.join(tmp, "seed.efe")
    subprocess.run([sys.executable, os.path.join(FIX, "make_ensoniq.py"), "inst", out, "reaktor"], check=True)
    put("reaktor_map", "ensoniq-writer", b"\x06" + open(out, "rb").read())

def editor_seeds(tmp, build, emu_disk):
    """The readers of the media and file editors: emu_repair.cpp (the small E-mu disk of the emu seeds, whole
    and with its folder area wiped; selector 0 automatic, 1 from scratch), giga_art.cpp (a .gig and its
    .art from make_art.py, the .art's length in front), akai_programs.cpp (volume images and an S5000 program;
    selector 0 clean-up, 1 expansion, 2 clean-up with the name rule), akp_import.cpp (the S5000 programs of
    make_akai.py), halion_edit.cpp (a program with a child program and samples from make_halion.py)."""
    wiped = bytearray(emu_disk)
    wiped[3 * 512:4 * 512] = bytes(512)  # the folder area of that disk (block 3)
    put("emu_repair", "disk-auto", b"\x00" + emu_disk)
    put("emu_repair", "disk-scratch", b"\x01" + emu_disk)
    put("emu_repair", "wiped-auto", b"\x00" + bytes(wiped))

    gig = os.path.join(tmp, "waves.gig")
    if not os.path.exists(gig):
        run([os.path.join(build, "tests", "make_gig_waves"), gig])
    art = os.path.join(tmp, "waves.art")
    run([sys.executable, os.path.join(FIX, "make_art.py"), gig, art])
    art_bytes, gig_bytes = open(art, "rb").read(), open(gig, "rb").read()
    put("giga_art", "pair", struct.pack("<I", len(art_bytes)) + art_bytes + gig_bytes)

    for kind, name, selectors in (("image", "piano", (0, 1, 2)), ("image", "merge", (0,)),
                                  ("image", "tracking", (0, 1)), ("image", "six", (1,)), ("akp", "splits", (0,))):
        out = os.path.join(tmp, "seed-" + name)
        run([sys.executable, os.path.join(FIX, "make_akai.py"), kind, name, out])
        data = open(out, "rb").read()
        for sel in selectors:
            put("akai_programs", "%s-%d" % (name, sel), bytes([sel]) + data)
        if kind == "akp":
            put("akp_import", name, data)
    sys.path.insert(0, FIX)
    import make_akai as _ak
    for name in _ak.AKP_FILES:
        put("akp_import", name, _ak.AKP_FILES[name]())

    program = {"samples": [{"path": "C:\\Samples\\a.wav", "name": "a", "keys": [0, 63]},
                        {"path": "/x/b.wav", "name": "b", "word": 4110}],
            "programs": [{"samples": [{"path": "/x/c.wav", "name": "c", "keys": [64, 127]}], "programs": []}]}
    desc_path, fxp = os.path.join(tmp, "edit.json"), os.path.join(tmp, "edit.fxp")
    with open(desc_path, "w") as f:
        json.dump(program, f)
    run([sys.executable, os.path.join(FIX, "make_halion.py"), fxp, desc_path], stdout=subprocess.DEVNULL)
    put("halion_edit", "tree", open(fxp, "rb").read())


if __name__ == "__main__":
    main()
