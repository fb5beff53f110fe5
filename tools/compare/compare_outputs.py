#!/usr/bin/env python3
"""Runs two builds of velunor-probe over the same sources and compares everything they leave behind.

  compare_outputs.py --before PROBE --after PROBE --corpus DIR [--soundfonts] [--variants] [--work DIR] [--keep]

For every source of the corpus (see make_corpus.sh) both probes run the same commands, each with a fresh
VELUNOR_HOME and destination:
  - disk and volume images: a breadth-first walk of `list {IMAGE}` (the tree, then `--items` of each node),
    and for every path printed `translate PATH --target 305` and `extract PATH --target 198`;
  - files: `list FILE --items`, `translate FILE --target T` for every target below, `extract FILE`;
  - with --soundfonts, the SoundFonts Debian ships into 305, 237, 202 and 207.
A run's record is its exit status, its stdout and stderr (the work folders replaced by placeholders, so the
questions asked that the probe prints are compared too) and the SHA-256 of every file it wrote (the random
16-byte IDs of .gig files zeroed). With --variants a record also holds the run's log (<HOME>/apilog.txt, its
dates and times masked), and every translate and extract run is repeated with the settings that other
roads than the default ones read (each group of VARIANT_SETTINGS stored in the fresh home before the run),
and every translate run that asked a question is repeated with an answers file that answers the first
question No, and once more Cancel (the next question then ends the run, as the scripted prompter has no
more answers). Prints one line per run that differs and a summary (with how many runs wrote files and how many failed,
so that a corpus that stopped reaching its roads shows); exit status 0 when
every run is the same, 1 otherwise.
"""
import argparse
import hashlib
import json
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
# --variants: groups of settings (section Settings) stored before a run, each set off its default so that
# a road reading it, or no longer reading it, shows. Options that pick between two roads of one target
# (GigaAdvancedConversion) sit apart from the options read on one of those roads (SFPreference).
VARIANT_SETTINGS = [
    ("drift-a", {"GigaAdvancedConversion": "0", "CombineStereo": "0", "Roland3Names": "0",
                 "RequireSamples": "1"}),
    ("drift-b", {"SFPreference": "1", "ForceEXSUnique": "0", "MacNameLengths": "1",
                 "FantomCustomArchiveName": "0"}),
]
# --variants: answers given to the first question of a run that asks one (6 Yes, 7 No, 1 OK, 2 Cancel).
# A naming question comes first on some roads (a text answer), so that the first message box after it is
# the one answered.
VARIANT_ANSWERS = [("first-no", 7), ("first-cancel", 2)]
NAMING_INPUTS = ("Name Fantom Archive: ",)
VARIANT_SOUNDFONT_SIZE = 32 << 20
SETTINGS_FILE = "Roland.Velunor.ini"  # the program root's store in the data folder
# The log's time stamps: "M/D/YYYY H:M:S" before each entry, "%x %X" in the session line.
LOG_DATES = re.compile(r"\b\d{1,2}/\d{1,2}/\d{2,4} \d{1,2}:\d{1,2}:\d{1,2}\b")
# The private temporary folder of a run (mkdtemp's random part), which the log names.
LOG_TEMP = re.compile(r"velunor-[A-Za-z0-9]{6}(?=/|$|\W)")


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
    def __init__(self, name, probe, work, corpus, log=False):
        self.name, self.probe, self.work, self.corpus, self.log = name, probe, work, corpus, log
        self.count = 0

    def run(self, args, writes, settings=None, answers=None):
        """Runs the probe with ARGS (DEST in them stands for a fresh destination, ANSWERS for a file holding
        ANSWERS), with SETTINGS stored in its fresh home first; returns the record."""
        self.count += 1
        home = os.path.join(self.work, "home-%d" % self.count)
        dest = os.path.join(self.work, "dest-%d" % self.count)
        os.makedirs(home)
        os.makedirs(dest)
        if settings:
            with open(os.path.join(home, SETTINGS_FILE), "w") as f:
                f.write("[Settings]\n" + "".join("%s=%s\n" % kv for kv in settings.items()))
        answers_file = os.path.join(self.work, "answers-%d.txt" % self.count)
        if answers is not None:
            with open(answers_file, "w") as f:
                f.write(answers)
        argv = [self.probe] + [dest if a == "DEST" else answers_file if a == "ANSWERS" else a for a in args]
        env = dict(os.environ, VELUNOR_HOME=home, QT_QPA_PLATFORM="offscreen")
        try:
            p = subprocess.run(argv, capture_output=True, env=env, timeout=600, cwd=self.corpus)
            status, out, err = p.returncode, p.stdout, p.stderr
        except subprocess.TimeoutExpired:
            status, out, err = "timeout", b"", b""

        def clean(b):
            t = b.decode("utf-8", "replace")
            for path, mark in ((dest, "<DEST>"), (home, "<HOME>"), (answers_file, "<ANSWERS>"),
                               (self.corpus, "<CORPUS>"), (os.path.dirname(self.probe), "<PROBE>")):
                t = t.replace(path, mark)
            return t

        record = {"status": status, "stdout": clean(out), "stderr": clean(err)}
        record["files"] = tree_hashes(dest) if writes else []
        if self.log:
            try:
                with open(os.path.join(home, "apilog.txt"), "rb") as f:
                    record["log"] = LOG_TEMP.sub("velunor-<TEMP>", LOG_DATES.sub("<DATE>", clean(f.read())))
            except FileNotFoundError:
                record["log"] = None
        if os.path.exists(answers_file):
            os.remove(answers_file)
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(dest, ignore_errors=True)
        return record


def first_difference(b, f):
    """The first line where two logs part, with its number."""
    bl, fl = b.splitlines(), f.splitlines()
    for i in range(max(len(bl), len(fl))):
        x = bl[i] if i < len(bl) else "<end>"
        y = fl[i] if i < len(fl) else "<end>"
        if x != y:
            return "line %d: %s" % (i + 1, x), "line %d: %s" % (i + 1, y)
    return "", ""


def listed_paths(stdout):
    """The paths of `list` TSV output (the first field of each row; a \\t inside a field is escaped)."""
    return [line.split("\t", 1)[0] for line in stdout.splitlines() if "\t" in line]


def asked_questions(stdout):
    """The questions a translate run printed ("asked":[...] of its JSON line), or []."""
    for line in stdout.splitlines():
        if line.startswith("{") and '"asked":' in line:
            try:
                return json.loads(line).get("asked") or []
            except ValueError:
                return []
    return []


def first_answers(asked, answer):
    """An answers file that answers the first message box of ASKED with ANSWER (a naming question before it
    given a name), then nothing more."""
    lines = []
    for q in asked:
        if q.startswith(NAMING_INPUTS):
            lines.append("input\t%s\tCMP" % q.split(": ", 1)[0])
            continue
        lines.append("message\t\t%d" % answer)
        break
    return "".join(l + "\n" for l in lines)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--before", required=True)
    ap.add_argument("--after", required=True)
    ap.add_argument("--corpus", required=True)
    ap.add_argument("--soundfonts", action="store_true")
    ap.add_argument("--variants", action="store_true")
    ap.add_argument("--work")
    ap.add_argument("--keep", action="store_true")
    a = ap.parse_args()
    corpus = os.path.abspath(a.corpus)
    work = a.work or tempfile.mkdtemp(prefix="velunor-outputs-")
    sides = [Side(n, os.path.abspath(p), os.path.join(work, n), corpus, a.variants)
             for n, p in (("before", a.before), ("after", a.after))]
    for s in sides:
        os.makedirs(s.work, exist_ok=True)
    same = differ = wrote = failed = 0

    def both(label, args, writes=True, settings=None, answers=None):
        nonlocal same, differ, wrote, failed
        before, after = (s.run(args, writes, settings, answers) for s in sides)
        wrote += bool(after["files"])
        failed += after["status"] != 0
        if before == after:
            same += 1
        else:
            differ += 1
            print("DIFFERENT %s" % label)
            for key in ("status", "stdout", "stderr", "files", "log"):
                if before.get(key) != after.get(key):
                    b, f = before[key], after[key]
                    if key == "files":
                        b, f = sorted(set(b) - set(f))[:4], sorted(set(f) - set(b))[:4]
                    elif key == "log":
                        b, f = first_difference(b or "", f or "")
                    print("  %s: before %r\n  %s  after  %r" % (key, str(b)[:400], " " * len(key), str(f)[:400]))
        return after

    def road(label, args):
        """A translate or extract run, and with --variants the same run under each variant."""
        after = both(label, args)
        if not a.variants:
            return after
        for name, settings in VARIANT_SETTINGS:
            both("%s [%s]" % (label, name), args, settings=settings)
        asked = asked_questions(after["stdout"])
        if args[0] == "translate" and asked:
            for name, answer in VARIANT_ANSWERS:
                both("%s [%s]" % (label, name), args + ["--answers", "ANSWERS"],
                     answers=first_answers(asked, answer))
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
                road("translate %s 305" % shown, ["translate", item, "--target", "305", "--dest", "DEST"])
                road("extract %s" % shown, ["extract", item, "--target", "198", "--dest", "DEST"])
        else:
            both("list --items %s" % name, ["list", path, "--items"], False)
            for t in TARGETS:
                road("translate %s %s" % (name, t), ["translate", path, "--target", t, "--dest", "DEST"])
            road("extract %s" % name, ["extract", path, "--target", "198", "--dest", "DEST"])
    if a.soundfonts:
        for sf2 in sorted(os.listdir("/usr/share/sounds/sf2")):
            path = os.path.join("/usr/share/sounds/sf2", sf2)
            if os.path.islink(path) or not sf2.endswith(".sf2"):
                continue
            # The variants only on the small SoundFonts: the large one takes long and reads nothing more.
            run = road if os.path.getsize(path) < VARIANT_SOUNDFONT_SIZE else both
            for t in SOUNDFONT_TARGETS:
                run("translate %s %s" % (sf2, t), ["translate", path, "--target", t, "--dest", "DEST"])
    print("%d runs the same, %d different (%d wrote files, %d exited non-zero)" % (same, differ, wrote, failed))
    if not a.keep and not a.work:
        shutil.rmtree(work, ignore_errors=True)
    return 0 if differ == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
