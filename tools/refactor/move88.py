#!/usr/bin/env python3
"""Moves source files into the folders that say what they hold, and mends everything that names them.

Run from the root of the repository on a tree without uncommitted changes:
    python3 tools/refactor/move88.py [--dry-run]
then regenerate (python3 tools/gen/gen_filetypes.py; python3 tools/gen/gen_records.py) and commit.

1. `git mv` by glob patterns (files added later at an old place move too); a rule whose files are already at
   their new place is skipped, so a second run changes nothing.
2. Split headers (explorer state, file edits): the files that replace them are copied from
   tools/refactor/move88_files/, the run-wide switch is read from the run flags, and each file that included a
   split header includes the headers of the symbols it uses.
3. `#include "..."` lines in app/ tests/ tools/ fuzz/ bench/ are rewritten by the old -> new header map
   (include lines only; a run of include lines that changed is sorted again); a moved file's includes of
   neighbours it left behind (by bare name or "../") name them from app/ or tests/.
4. Paths named in tools/check/*.tsv and tools/gen/records/*.tsv (the literal baseline, generated header
   targets) follow their files.
5. CMake: a new folder gets its CMakeLists.txt; a folder left without sources loses it; each library's DEPS
   are the libraries of the folders its files include (plus what it already had that is neither a peer
   format folder nor above it); each test's LIBS gain the libraries of the moved headers it includes.
Everything is staged (git add); prints a one-line summary.
"""
import argparse
import os
import fnmatch
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path.cwd()

# (old glob, new folder or new path). A target ending in "/" keeps the file name; otherwise the rule names one
# file. Rules run in order; the first rule that takes a file wins.
MOVES = [
    # SoundFont, SFZ and the Korg output object get folders of their own.
    # (A trailing "*" after the stem takes the steps a file is split into: soundfont_zones.cpp beside soundfont.cpp.)
    ('app/formats/giga/sf2_register.cpp', 'app/formats/soundfont/register.cpp'),
    ('app/formats/giga/soundfont*', 'app/formats/soundfont/'),
    ('app/formats/giga/sf_layers*', 'app/formats/soundfont/'),
    ('app/formats/giga/sf2_extract*', 'app/formats/soundfont/'),
    ('app/formats/giga/sf2_generators*', 'app/formats/soundfont/'),
    ('app/formats/giga/sfz*', 'app/formats/sfz/'),
    ('app/roland/triton*', 'app/formats/korg/'),
    # Converters join two formats; they sit above both.
    ('app/formats/togiga/*.cpp', 'app/converters/togiga/'),
    ('app/formats/togiga/*.h', 'app/converters/togiga/'),
    ('app/formats/emu/akai_esi*', 'app/converters/'),
    ('app/formats/ensoniq/akai_ensoniq*', 'app/converters/'),
    ('app/formats/ensoniq/ensoniq_bulk*', 'app/converters/'),
    ('app/formats/ensoniq/ensoniq_esi*', 'app/converters/'),
    ('app/formats/giga/sf2_assemble*', 'app/converters/'),
    ('app/formats/giga/sf2_write*', 'app/converters/'),
    ('app/formats/giga/sf2_ensoniq*', 'app/converters/'),
    ('app/formats/kurzweil/krz_eos*', 'app/converters/'),
    ('app/formats/reaktor/reaktor_convert*', 'app/converters/'),
    ('app/formats/reality/akai_to_reality*', 'app/converters/'),
    ('app/formats/reality/ensoniq_to_reality*', 'app/converters/'),
    ('app/formats/reality/reality_bulk*', 'app/converters/'),
    ('app/formats/samplecell/samplecell_exs*', 'app/converters/'),
    # Zone readers in one place; the zone frame and the output object they hand zones to sit below them.
    ('app/translate/zones.h', 'app/model/zone_frame.h'),
    ('app/translate/zones.cpp', 'app/model/zone_frame.cpp'),
    ('app/translate/driver_output.*', 'app/zones/'),
    ('app/translate/zone_register.cpp', 'app/zones/register.cpp'),
    ('app/translate/zone_*', 'app/zones/'),
    ('app/formats/soft/zone_*', 'app/zones/'),
    # Tests follow their sources.
    ('tests/formats/togiga/*.cpp', 'tests/converters/'),
    ('tests/formats/togiga/*.h', 'tests/converters/'),
    ('tests/formats/emu/akai_esi*_test.cpp', 'tests/converters/'),
    ('tests/formats/ensoniq/akai_ensoniq*_test.cpp', 'tests/converters/'),
    ('tests/formats/ensoniq/ensoniq_bulk*_test.cpp', 'tests/converters/'),
    ('tests/formats/ensoniq/ensoniq_esi*_test.cpp', 'tests/converters/'),
    ('tests/formats/giga/sf2_ensoniq*_test.cpp', 'tests/converters/'),
    ('tests/formats/giga/sf2_write*_test.cpp', 'tests/converters/'),
    ('tests/formats/giga/sf2_assemble*_test.cpp', 'tests/converters/'),
    ('tests/formats/kurzweil/krz_eos*_test.cpp', 'tests/converters/'),
    ('tests/formats/reaktor/reaktor_convert*_test.cpp', 'tests/converters/'),
    ('tests/formats/reality/*_to_reality*_test.cpp', 'tests/converters/'),
    ('tests/formats/reality/reality_bulk*_test.cpp', 'tests/converters/'),
    ('tests/formats/samplecell/samplecell_exs*_test.cpp', 'tests/converters/'),
    ('tests/formats/giga/soundfont*_test.cpp', 'tests/formats/soundfont/'),
    ('tests/formats/giga/sf_layers*_test.cpp', 'tests/formats/soundfont/'),
    ('tests/formats/giga/sf2_extract*_test.cpp', 'tests/formats/soundfont/'),
    ('tests/formats/giga/sfz*_test.cpp', 'tests/formats/sfz/'),
    ('tests/roland/triton*_test.cpp', 'tests/formats/korg/'),
    ('tests/translate/zone_*_test.cpp', 'tests/zones/'),
    ('tests/formats/soft/zone_*_test.cpp', 'tests/zones/'),
    ('tests/foundation/explorer_state_test.cpp', 'tests/foundation/run_flags_test.cpp'),
]

# Headers split by what their users need. Files that take their place come from tools/refactor/move88_files/
# (the same path inside it); REMOVED files go. A file that included a split header includes, instead, the
# header of each symbol it uses (SYMBOLS), and the old header only while it still uses what is left there.
TEMPLATES = 'tools/refactor/move88_files'
REMOVED = ['app/foundation/explorer_state.h', 'app/foundation/explorer_state.cpp']
SYMBOLS = [
    (r'\b(ExplorerGlobals|ExplorerState)\b', 'ui/explorer_globals.h'),
    (r'\b(GetRunFlags|RunFlags|SetExplorerStatusText|SetExplorerStatusHook|ShowListingProgress|'
     r'SetListingProgressClock)\b', 'foundation/run_flags.h'),
    (r'\b(ReadDlsInstrumentList|GetGigaVersionLayout|OpenRiffFile|FindRiffChunk|ReadRiffU32|RiffFile)\b',
     'samples/riff_lists.h'),
    (r'\bLoadSoundFontHeaders\b', 'formats/soundfont/sf2_load.h'),
]
SPLIT_HEADERS = {
    'foundation/explorer_state.h': None,   # gone
    'foundation/fileedit.h': r'\b(AppendBytesToFile|AppendFile|InsertIntoFile|DeleteFromFile|TruncateFile|'
                             r'ReplaceFileKeepingTimes|kEditPassSize|kAppendPassSize|kCopyPassSize)\b',
}
# A header that brings another with it: a file that needs both includes the first only.
IMPLIES = {'ui/explorer_globals.h': 'foundation/run_flags.h'}
# Text rewrites for the split: the run-wide switch is read from the run flags, and a test that resets the
# window's state resets the run flags with it.
TEXT_REWRITES = [
    (r'\b(velunor::)?[A-Za-z_]\w*(\(\))?\.PreferTolvane\b', r'\1GetRunFlags().PreferTolvane'),
    (r'(?m)^([ \t]*)((velunor::)?ExplorerGlobals\(\) = (velunor::)?ExplorerState\{\};)[ \t]*\n(?![ \t]*(velunor::)?GetRunFlags)',
     r'\1\2\n\1\3GetRunFlags() = \3RunFlags{};\n'),
]
TEXT_REWRITE_SKIP = {'app/foundation/run_flags.h', 'app/foundation/run_flags.cpp', 'app/ui/explorer_globals.h',
                     'app/ui/explorer_globals.cpp'}

# Files that stay where they are although a rule above would take them (they drive, they do not read zones).
KEEP = {
    'app/translate/zone_lm4.cpp', 'app/translate/zone_lm4.h',
    'app/translate/zone_reaktor.cpp', 'app/translate/zone_reaktor.h',
}

# Library folders: the include prefix that names a folder, and its library. Longest prefix wins.
def library_of(include):
    parts = include.split('/')
    if parts[0] == 'formats' and len(parts) > 2:
        return 'velunor_' + parts[1]
    if len(parts) > 1 and parts[0] in LIB_FOLDERS:
        return 'velunor_' + parts[0]
    return None

LIB_FOLDERS = {'foundation', 'platform', 'devices', 'model', 'samples', 'roland', 'zones', 'converters',
               'translate', 'directory', 'dispatch', 'ui'}
LOWER = ['foundation', 'platform', 'devices', 'model', 'samples', 'roland']
UPPER = ['zones', 'converters', 'translate', 'directory', 'dispatch', 'ui']

# New folders and the CMakeLists.txt each gets (DEPS are filled in by step 4).
NEW_LIBRARY_CMAKE = {
    'app/formats/soundfont': 'velunor_library(NAME soundfont DEPS velunor_foundation)\n',
    'app/formats/sfz': 'velunor_library(NAME sfz DEPS velunor_foundation)\n',
    'app/formats/korg': 'velunor_library(NAME korg DEPS velunor_foundation)\n',
    'app/zones': 'velunor_library(NAME zones DEPS velunor_foundation)\n',
    'app/converters': (
        '# Converters from one format into another (into Giga in togiga/, into Reality, Akai -> ESi, Akai ->\n'
        '# Ensoniq, SoundFont from and into the hardware formats): the one place that sees several formats.\n'
        'file(GLOB _converters_sub CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/togiga/*.cpp)\n'
        'velunor_library(NAME converters DEPS velunor_foundation EXTRA_SOURCES ${_converters_sub})\n'),
}
NEW_TEST_CMAKE = {
    'tests/formats/soundfont': (
        'velunor_test(NAME test_soundfont LIBS velunor_soundfont velunor_samples velunor_foundation)\n'),
    'tests/formats/sfz': 'velunor_test(NAME test_sfz LIBS velunor_sfz velunor_foundation)\n',
    'tests/formats/korg': 'velunor_test(NAME test_korg LIBS velunor_korg velunor_foundation)\n',
    'tests/zones': (
        'velunor_test(NAME test_zones LIBS velunor_zones velunor_foundation)\n'
        '# Some readers reach the helper library (compressed Kontakt text): the test finds libdurnix.so on the\n'
        "# program's search path.\n"
        'if(TARGET test_zones)\n'
        '  set_target_properties(test_zones PROPERTIES BUILD_RPATH ${PROJECT_BINARY_DIR}/bin)\n'
        '  if(TARGET durnix)\n'
        '    add_dependencies(test_zones durnix)\n'
        '  endif()\n'
        '  if(TARGET velunor-probe)\n'
        '    add_dependencies(test_zones velunor-probe)\n'
        '  endif()\n'
        'endif()\n'),
}
# Test folders whose CMakeLists.txt moves with them (renamed target).
MOVED_TEST_CMAKE = {'tests/formats/togiga': ('tests/converters', 'test_togiga', 'test_converters')}
# Renamed libraries.
RENAMED_LIBS = {'velunor_togiga': 'velunor_converters'}

SCAN_DIRS = ['app', 'tests', 'tools', 'fuzz', 'bench']
PATH_TEXT_GLOBS = ['tools/check/*.tsv', 'tools/gen/records/*.tsv']
INCLUDE_RE = re.compile(r'^(\s*#\s*include\s+")([^"]+)(".*)$')


def git(*args, check=True):
    return subprocess.run(['git', *args], cwd=ROOT, check=check, text=True, capture_output=True).stdout


def tracked():
    return [l for l in git('ls-files').splitlines() if l]


def plan_moves(files):
    """old path -> new path for every tracked file a rule takes."""
    out = {}
    for old_glob, target in MOVES:
        for f in files:
            if f in out or f in KEEP or not fnmatch.fnmatchcase(f, old_glob):
                continue
            # fnmatch's "*" crosses "/": a rule names files of one folder only.
            if f.count('/') != old_glob.count('/'):
                continue
            name = f.rsplit('/', 1)[1]
            out[f] = target + name if target.endswith('/') else target
    return out


def include_key(path):
    """The text an #include names a file by: relative to app/ or to tests/."""
    for base in ('app/', 'tests/'):
        if path.startswith(base):
            return path[len(base):]
    return None


def header_map(moves):
    m = {}
    for old, new in moves.items():
        if not old.endswith(('.h', '.inc')):
            continue
        ko, kn = include_key(old), include_key(new)
        if ko and kn and ko != kn:
            m[ko] = kn
    return m


def all_moves_ever(files):
    """Every move a rule describes, also those already done (so a second run still knows the header map)."""
    moves = plan_moves(files)
    present = set(files)
    for old_glob, target in MOVES:
        if target.endswith('/'):
            # Files already at their new place: find them by name in the target folder.
            pat = target + old_glob.rsplit('/', 1)[1]
            for f in present:
                if fnmatch.fnmatchcase(f, pat) and f.count('/') == pat.count('/'):
                    old = old_glob.rsplit('/', 1)[0] + '/' + f.rsplit('/', 1)[1]
                    if old not in present and old not in KEEP:
                        moves.setdefault(old, f)
        elif target in present:
            if '*' not in old_glob and old_glob not in present:
                moves.setdefault(old_glob, target)
    return moves


def sort_changed_runs(lines, changed, keep_first):
    """Sorts each run of consecutive #include "..." lines that holds a changed line; with keep_first the first
    include of the file (a .cpp's own header) stays where it is."""
    first = next((n for n, l in enumerate(lines) if INCLUDE_RE.match(l)), None)
    i = 0
    while i < len(lines):
        if keep_first and i == first:
            i += 1
            continue
        if not INCLUDE_RE.match(lines[i]):
            i += 1
            continue
        j = i
        while j < len(lines) and INCLUDE_RE.match(lines[j]):
            j += 1
        if any(k in changed for k in range(i, j)):
            lines[i:j] = sorted(lines[i:j], key=lambda l: INCLUDE_RE.match(l).group(2))
        i = j
    return lines


def rewrite_includes(hmap, dry):
    changed_files = 0
    changed_lines = 0
    for d in SCAN_DIRS:
        for p in sorted((ROOT / d).rglob('*')):
            if p.suffix not in ('.cpp', '.h', '.inc', '.c', '.cc') or not p.is_file():
                continue
            text = p.read_text()
            lines = text.split('\n')
            changed = set()
            for n, line in enumerate(lines):
                mm = INCLUDE_RE.match(line)
                if mm and mm.group(2) in hmap:
                    lines[n] = mm.group(1) + hmap[mm.group(2)] + mm.group(3)
                    changed.add(n)
            if not changed:
                continue
            sort_changed_runs(lines, changed, keep_first=p.suffix != '.h')
            new = '\n'.join(lines)
            if new != text:
                changed_files += 1
                changed_lines += len(changed)
                if not dry:
                    p.write_text(new)
    return changed_files, changed_lines


def fix_sibling_includes(moves, dry):
    """A moved file that included a neighbour by its bare name ("key_values.h") or by a path relative to its
    folder ("../../roland/s700_fixture.h") names it by its path from app/ or tests/ instead."""
    n = 0
    for old, new in sorted(moves.items()):
        p = ROOT / new
        if not p.is_file() or p.suffix not in ('.cpp', '.h', '.inc', '.c'):
            continue
        old_dir, new_dir = old.rsplit('/', 1)[0], new.rsplit('/', 1)[0]
        if old_dir == new_dir:
            continue
        lines = p.read_text().split('\n')
        changed = set()
        for i, line in enumerate(lines):
            mm = INCLUDE_RE.match(line)
            if not mm:
                continue
            name = mm.group(2)
            if '/' in name and not name.startswith('../'):
                continue   # named from app/ or tests/: the header map handles it
            sibling = os.path.normpath(f'{old_dir}/{name}')
            where = moves.get(sibling, sibling)
            if where.rsplit('/', 1)[0] == new_dir or not (ROOT / where).is_file():
                continue
            key = include_key(where)
            if key:
                lines[i] = mm.group(1) + key + mm.group(3)
                changed.add(i)
        if changed:
            n += 1
            sort_changed_runs(lines, changed, keep_first=p.suffix != '.h')
            if not dry:
                p.write_text('\n'.join(lines))
    return n


def source_files():
    for d in SCAN_DIRS:
        for p in sorted((ROOT / d).rglob('*')):
            if p.suffix in ('.cpp', '.h', '.inc', '.c', '.cc') and p.is_file():
                yield p


def apply_templates(dry):
    """Copies the files of the split into place and removes the ones they replace; returns (written, removed)."""
    written, removed = [], []
    base = ROOT / TEMPLATES
    if base.is_dir():
        for t in sorted(base.rglob('*')):
            if not t.is_file():
                continue
            rel = t.relative_to(base).as_posix()
            dst = ROOT / rel
            if dst.is_file() and dst.read_text() == t.read_text():
                continue
            written.append(rel)
            if not dry:
                dst.parent.mkdir(parents=True, exist_ok=True)
                dst.write_text(t.read_text())
                git('add', rel)
    for rel in REMOVED:
        if (ROOT / rel).exists():
            removed.append(rel)
            if not dry:
                git('rm', '-q', '-f', rel)
    return written, removed


def apply_text_rewrites(dry):
    n = 0
    for p in source_files():
        rel = p.relative_to(ROOT).as_posix()
        if rel in TEXT_REWRITE_SKIP or rel.startswith(TEMPLATES):
            continue
        text = p.read_text()
        new = text
        for pat, rep in TEXT_REWRITES:
            new = re.sub(pat, rep, new)
        if new != text:
            n += 1
            if not dry:
                p.write_text(new)
    return n


def fix_split_includes(dry):
    """A file that includes a split header includes the headers of the symbols it uses instead."""
    n = 0
    for p in source_files():
        rel = p.relative_to(ROOT).as_posix()
        if rel.startswith(TEMPLATES):
            continue
        text = p.read_text()
        lines = text.split('\n')
        at = [i for i, l in enumerate(lines) if INCLUDE_RE.match(l) and INCLUDE_RE.match(l).group(2) in SPLIT_HEADERS]
        if not at:
            continue
        own = include_key(rel)
        own_header = own.rsplit('.', 1)[0] + '.h' if own else None
        body = '\n'.join(l for l in lines if not INCLUDE_RE.match(l))
        need = [h for pat, h in SYMBOLS if re.search(pat, body) and h != own_header]
        for i in at:
            old = INCLUDE_RE.match(lines[i]).group(2)
            rest = SPLIT_HEADERS[old]
            if old == own_header or (rest and re.search(rest, body)):
                need.insert(0, old)
        need = [h for h in dict.fromkeys(need) if not any(IMPLIES.get(o) == h for o in need)]
        present = {INCLUDE_RE.match(l).group(2) for l in lines if INCLUDE_RE.match(l)} - set(
            INCLUDE_RE.match(lines[i]).group(2) for i in at)
        need = [h for h in need if h not in present]
        first = at[0]
        mm = INCLUDE_RE.match(lines[first])
        replacement = [mm.group(1) + h + mm.group(3) for h in need]
        for i in reversed(at):
            del lines[i]
        lines[first:first] = replacement
        changed = set(range(first, first + len(replacement)))
        sort_changed_runs(lines, changed, keep_first=p.suffix != '.h')
        new = '\n'.join(lines)
        if new != text:
            n += 1
            if not dry:
                p.write_text(new)
    return n


def rewrite_path_texts(moves, dry):
    n = 0
    for g in PATH_TEXT_GLOBS:
        for p in sorted(ROOT.glob(g)):
            text = p.read_text()
            new = text
            for old, dst in moves.items():
                new = re.sub(r'(?<![\w/.])' + re.escape(old) + r'(?![\w/.])', dst, new)
            if new != text:
                n += 1
                if not dry:
                    p.write_text(new)
    return n


def folder_of_source(rel):
    """app/formats/giga/x.cpp -> formats/giga; app/roland/svd/x.cpp -> roland; app/converters/togiga/x -> converters."""
    parts = rel.split('/')[1:]
    if parts[0] == 'formats':
        return '/'.join(parts[:2])
    return parts[0]


def library_folders():
    out = []
    for p in sorted((ROOT / 'app').rglob('CMakeLists.txt')):
        text = p.read_text()
        mm = re.search(r'velunor_library\(\s*NAME\s+(\w+)', text)
        if mm:
            out.append((p, mm.group(1)))
    return out


def rank_of(lib):
    folder = lib[len('velunor_'):]
    if folder in LOWER:
        return LOWER.index(folder)
    if folder in UPPER:
        return 100 + UPPER.index(folder)
    return 50  # a format folder: one layer, peers


def included_libs(folder_path):
    """The libraries of the app/ headers the folder's files include (a test helper header of tests/ that they
    include counts with its own includes)."""
    libs = set()
    seen = set()
    todo = [p for p in folder_path.rglob('*') if p.suffix in ('.cpp', '.h', '.inc', '.c') and p.is_file()]
    while todo:
        p = todo.pop()
        if p in seen:
            continue
        seen.add(p)
        for line in p.read_text(errors='replace').split('\n'):
            mm = INCLUDE_RE.match(line)
            if not mm:
                continue
            if (ROOT / 'app' / mm.group(2)).exists():
                lib = library_of(mm.group(2))
                if lib:
                    libs.add(lib)
            elif (ROOT / 'tests' / mm.group(2)).is_file() and folder_path.is_relative_to(ROOT / 'tests'):
                todo.append(ROOT / 'tests' / mm.group(2))
    return libs


CALL_RE = {
    'library': re.compile(r'(velunor_library\(\s*NAME\s+(\w+))(.*?)(\))', re.S),
    'test': re.compile(r'(velunor_test\(\s*NAME\s+(\w+))(.*?)(\))', re.S),
}


def split_args(body):
    """'DEPS a b EXTRA_SOURCES c' -> {'DEPS': [...], ...}, keeping the keyword order."""
    out = {}
    key = None
    order = []
    for tok in body.split():
        if tok in ('DEPS', 'PUBLIC_DEPS', 'EXTRA_SOURCES', 'LIBS', 'SOURCES'):
            key = tok
            out.setdefault(key, [])
            order.append(key)
        elif key:
            out[key].append(tok)
    return out, order


def join_args(head, args, order, indent):
    line = head
    out = []
    for key in order:
        words = [key] + args[key]
        for w in words:
            if len(line) + 1 + len(w) > 118:
                out.append(line)
                line = indent + w
            else:
                line += ' ' + w
    out.append(line)
    return '\n'.join(out) + ')'


def existing_libs():
    return {'velunor_' + name for _, name in library_folders()}


def fix_library_deps(dry):
    libs = existing_libs()
    changed = 0
    for cm, name in library_folders():
        me = 'velunor_' + name
        text = cm.read_text()
        mm = CALL_RE['library'].search(text)
        args, order = split_args(mm.group(3))
        old = args.get('DEPS', [])
        inc = included_libs(cm.parent) - {me}
        kept = []
        for d in old:
            d = RENAMED_LIBS.get(d, d)
            if not d.startswith('velunor_'):
                kept.append(d)
                continue
            if d not in libs or d == me:
                continue
            if rank_of(d) == 50 and rank_of(me) == 50:
                continue   # a peer format folder: only through the converters
            if rank_of(d) > rank_of(me):
                continue   # a higher layer: only through hooks
            kept.append(d)
        velunor = sorted({d for d in kept if d.startswith('velunor_')} | (inc & libs),
                         key=lambda d: (-rank_of(d), d))
        other = [d for d in kept if not d.startswith('velunor_')]
        if 'DEPS' not in args:
            order.insert(0, 'DEPS')
        if args.get('DEPS') == velunor + other:
            continue
        args['DEPS'] = velunor + other
        head = mm.group(1)
        new_call = join_args(head, args, order, ' ' * len('velunor_library('))
        new = text[:mm.start()] + new_call + text[mm.end():]
        if new != text:
            changed += 1
            if not dry:
                cm.write_text(new)
    return changed


def fix_test_libs(hmap, full, dry):
    """Renamed libraries are renamed; a test that includes a moved header links the library that now holds it;
    the tests of the folders in full link every library whose headers they include."""
    libs = existing_libs()
    moved_libs = {library_of(v) for v in list(hmap.values()) + [h for _, h in SYMBOLS]} - {None}
    changed = 0
    cmakes = sorted((ROOT / 'tests').rglob('CMakeLists.txt')) + sorted((ROOT / 'bench').rglob('CMakeLists.txt'))
    for cm in cmakes:
        text = cm.read_text()
        new = text
        for old, dst in RENAMED_LIBS.items():
            new = re.sub(r'\b' + old + r'\b', dst, new)
        mm = CALL_RE['test'].search(new)
        if mm:
            args, order = split_args(mm.group(3))
            if 'LIBS' in args:
                wanted = libs if str(cm.parent.relative_to(ROOT)) in full else moved_libs & libs
                need = (included_libs(cm.parent) & wanted) - set(args['LIBS'])
                if need:
                    args['LIBS'] = args['LIBS'] + sorted(need, key=lambda d: (-rank_of(d), d))
                    new_call = join_args(mm.group(1), args, order, ' ' * len('velunor_test('))
                    new = new[:mm.start()] + new_call + new[mm.end():]
        if new != text:
            changed += 1
            if not dry:
                cm.write_text(new)
    return changed


def has_sources(folder):
    return any(p.suffix in ('.cpp', '.h') for p in (ROOT / folder).rglob('*') if p.is_file())


def fix_folder_cmakes(dry):
    made, removed = [], []
    for folder, body in list(NEW_LIBRARY_CMAKE.items()) + list(NEW_TEST_CMAKE.items()):
        cm = ROOT / folder / 'CMakeLists.txt'
        if has_sources(folder) and not cm.exists():
            made.append(folder)
            if not dry:
                cm.write_text(body)
                git('add', str(cm.relative_to(ROOT)))
    for old, (new, old_name, new_name) in MOVED_TEST_CMAKE.items():
        src, dst = ROOT / old / 'CMakeLists.txt', ROOT / new / 'CMakeLists.txt'
        if src.exists() and not has_sources(old) and not dst.exists():
            made.append(new)
            if not dry:
                dst.parent.mkdir(parents=True, exist_ok=True)
                git('mv', str(src.relative_to(ROOT)), str(dst.relative_to(ROOT)))
                dst.write_text(re.sub(r'\b' + old_name + r'\b', new_name, dst.read_text()))
    # Folders a move emptied.
    for cm in sorted((ROOT / 'app').rglob('CMakeLists.txt')) + sorted((ROOT / 'tests').rglob('CMakeLists.txt')):
        folder = cm.parent
        if folder in (ROOT / 'app', ROOT / 'tests'):
            continue
        if not any(p for p in folder.iterdir() if p.name != 'CMakeLists.txt'):
            removed.append(str(folder.relative_to(ROOT)))
            if not dry:
                git('rm', '-q', str(cm.relative_to(ROOT)))
    return made, removed


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--dry-run', action='store_true', help='print what would change, change nothing')
    a = ap.parse_args()
    if not (ROOT / 'app/CMakeLists.txt').exists():
        sys.exit('run from the root of the repository')
    if not a.dry_run and git('status', '--porcelain', '--untracked-files=no').strip():
        sys.exit('the tree has uncommitted changes: commit or stash them first')
    files = tracked()
    todo = plan_moves(files)
    for old, new in sorted(todo.items()):
        if (ROOT / new).exists():
            sys.exit(f'{new} exists already: {old} cannot move there')
    for old, new in sorted(todo.items()):
        if a.dry_run:
            print(f'mv {old} -> {new}')
            continue
        (ROOT / new).parent.mkdir(parents=True, exist_ok=True)
        git('mv', old, new)
    moves = all_moves_ever(tracked() if not a.dry_run else files)
    moves.update(todo)
    hmap = header_map(moves)
    written, gone = apply_templates(a.dry_run)
    nrewrites = apply_text_rewrites(a.dry_run)
    nfiles, nlines = rewrite_includes(hmap, a.dry_run)
    nfiles += fix_sibling_includes(moves, a.dry_run)
    nsplit = fix_split_includes(a.dry_run)
    ntexts = rewrite_path_texts(moves, a.dry_run)
    made, removed = fix_folder_cmakes(a.dry_run)
    ndeps = fix_library_deps(a.dry_run)
    full = set(NEW_TEST_CMAKE) | {new for new, _, _ in MOVED_TEST_CMAKE.values()}
    ntests = fix_test_libs(hmap, full, a.dry_run)
    if not a.dry_run:
        git('add', '-u')
    print(f'moved {len(todo)} files ({len(moves)} in the map, {len(hmap)} headers); '
          f'split files written: {len(written)}, removed: {len(gone)}; text rewrites in {nrewrites} files; '
          f'includes rewritten: {nlines} lines in {nfiles} files; split includes mended in {nsplit} files; '
          f'path lists mended: {ntexts}; '
          f'CMakeLists made: {", ".join(made) or "none"}; removed: {", ".join(removed) or "none"}; '
          f'library DEPS changed: {ndeps}; test LIBS changed: {ntests}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
