#!/usr/bin/env python3
"""Runs two builds of velunor-probe over the same sources and compares everything they leave behind.

  compare_outputs.py --before PROBE --after PROBE --corpus DIR [--soundfonts] [--work DIR] [--keep]

For every source of the corpus (see make_corpus.sh) both probes run the same commands, each with a fresh
VELUNOR_HOME and destination:
  - disk and volume images: a breadth-first walk of `list {IMAGE}` (the tree, then `--items` of each node),
    and for every path printed `translate PATH --target 305` and `extract PATH --target 198`;
  - files: `list FILE --items`, `translate FILE --target T` for every target below, `extract FILE`;
  - with --soundfonts, the SoundFonts Debian ships into 305, 237, 202 and 207.
A run's record is its exit status, its stdout and stderr (the work folders replaced by placeholders, so the
questions asked that the probe prints are compared too) and the SHA-256 of every file it wrote (the random
16-byte IDs of .gig files zeroed). Prints one line per run that differs and a summary (with how many runs wrote files and how many failed,
so that a corpus that stopped reaching its roads shows); exit status 0 when
every run is the same, 1 otherwise.
"""
import argparse
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile

TARGETS = ["305", "237", "202", "207", "232", "206", "192", "225", "203", "221"]
SOUNDFONT_TARGETS = ["305", "237", "202", "207"]
MEDIA = (".img", ".gkh", ".eda", ".ede")
WALK_LIMIT = 400  # nodes per image
ROAD_LIMIT = 60   # item paths per image given to translate and extract


def tree_hashes(root):
    rows = []
    for dirpath, dirs, files in os.walk(root):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(dirpath, name)
            with open(path, "rb") as f:
                data = bytearray(f.read())
            if name.lower().endswith(".gig"):
                for m in re.finditer(rb"dlid\x10\x00\x00\x00", bytes(data)):
                    data[m.end():m.end() + 16] = bytes(16)
            rows.append("%s %s" % (hashlib.sha256(data).hexdigest(), os.path.relpath(path, root)))
    return rows


class Side:
    def __init__(self, name, probe, work, corpus):
        self.name, self.probe, self.work, self.corpus = name, probe, work, corpus
        self.count = 0

    def run(self, args, writes):
        """Runs the probe with ARGS (DEST in them stands for a fresh destination); returns the record."""
        self.count += 1
        home = os.path.join(self.work, "home-%d" % self.count)
        dest = os.path.join(self.work, "dest-%d" % self.count)
        os.makedirs(home)
        os.makedirs(dest)
        argv = [self.probe] + [dest if a == "DEST" else a for a in args]
        env = dict(os.environ, VELUNOR_HOME=home, QT_QPA_PLATFORM="offscreen")
        try:
            p = subprocess.run(argv, capture_output=True, env=env, timeout=600, cwd=self.corpus)
            status, out, err = p.returncode, p.stdout, p.stderr
        except subprocess.TimeoutExpired:
            status, out, err = "timeout", b"", b""

        def clean(b):
            t = b.decode("utf-8", "replace")
            for path, mark in ((dest, "<DEST>"), (home, "<HOME>"), (self.corpus, "<CORPUS>")):
                t = t.replace(path, mark)
            return t

        record = {"status": status, "stdout": clean(out), "stderr": clean(err)}
        record["files"] = tree_hashes(dest) if writes else []
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(dest, ignore_errors=True)
        return record


def listed_paths(stdout):
    """The paths of `list` TSV output (the first field of each row; a \\t inside a field is escaped)."""
    return [line.split("\t", 1)[0] for line in stdout.splitlines() if "\t" in line]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--before", required=True)
    ap.add_argument("--after", required=True)
    ap.add_argument("--corpus", required=True)
    ap.add_argument("--soundfonts", action="store_true")
    ap.add_argument("--work")
    ap.add_argument("--keep", action="store_true")
    a = ap.parse_args()
    corpus = os.path.abspath(a.corpus)
    work = a.work or tempfile.mkdtemp(prefix="velunor-outputs-")
    sides = [Side(n, os.path.abspath(p), os.path.join(work, n), corpus)
             for n, p in (("before", a.before), ("after", a.after))]
    for s in sides:
        os.makedirs(s.work, exist_ok=True)
    same = differ = wrote = failed = 0

    def both(label, args, writes=True):
        nonlocal same, differ, wrote, failed
        before, after = (s.run(args, writes) for s in sides)
        wrote += bool(after["files"])
        failed += after["status"] != 0
        if before == after:
            same += 1
        else:
            differ += 1
            print("DIFFERENT %s" % label)
            for key in ("status", "stdout", "stderr", "files"):
                if before[key] != after[key]:
                    b, f = before[key], after[key]
                    if key == "files":
                        b, f = sorted(set(b) - set(f))[:4], sorted(set(f) - set(b))[:4]
                    print("  %s: before %r\n  %s  after  %r" % (key, str(b)[:400], " " * len(key), str(f)[:400]))
        return after

    for name in sorted(os.listdir(corpus)):
        path = os.path.join(corpus, name)
        if not os.path.isfile(path) or name.endswith(".json"):
            continue
        if name.lower().endswith(MEDIA):
            root = "{" + path + "}"
            queue, seen, roads = [root], set(), []
            while queue and len(seen) < WALK_LIMIT:
                node = queue.pop(0)
                if node in seen:
                    continue
                seen.add(node)
                tree = both("list %s" % node.replace(corpus, "<CORPUS>"), ["list", node], False)
                both("list --items %s" % node.replace(corpus, "<CORPUS>"), ["list", node, "--items"], False)
                for child in listed_paths(tree["stdout"]):
                    child = child.replace("<CORPUS>", corpus)
                    if child not in seen:
                        queue.append(child)
                        roads.append(child)
            for item in roads[:ROAD_LIMIT]:
                shown = item.replace(corpus, "<CORPUS>")
                both("translate %s 305" % shown, ["translate", item, "--target", "305", "--dest", "DEST"])
                both("extract %s" % shown, ["extract", item, "--target", "198", "--dest", "DEST"])
        else:
            both("list --items %s" % name, ["list", path, "--items"], False)
            for t in TARGETS:
                both("translate %s %s" % (name, t), ["translate", path, "--target", t, "--dest", "DEST"])
            both("extract %s" % name, ["extract", path, "--target", "198", "--dest", "DEST"])
    if a.soundfonts:
        for sf2 in sorted(os.listdir("/usr/share/sounds/sf2")):
            path = os.path.join("/usr/share/sounds/sf2", sf2)
            if os.path.islink(path) or not sf2.endswith(".sf2"):
                continue
            for t in SOUNDFONT_TARGETS:
                both("translate %s %s" % (sf2, t), ["translate", path, "--target", t, "--dest", "DEST"])
    print("%d runs the same, %d different (%d wrote files, %d exited non-zero)" % (same, differ, wrote, failed))
    if not a.keep and not a.work:
        shutil.rmtree(work, ignore_errors=True)
    return 0 if differ == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
