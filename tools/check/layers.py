#!/usr/bin/env python3
"""Include edges between the app/ folders, checked against the layer list of app/CMakeLists.txt.

A folder may include the folders listed before it, never those after it (an upward include); no two folders
include each other (a two-way edge); and no formats/<family> folder includes another (format folders are
peers: what joins two formats lives in a converters folder above them). "formats/*" in the list stands for
every folder under app/formats/ at one layer. An include counts when the header is in app/ or lies in a listed
folder (the tables the build generates, such as "formats/akai/akai_sample_fields.h", are included by the path
they would have in app/).

Usage: layers.py [--root DIR] [-v]
Prints one summary line, then every fault (with -v also the count of include lines per folder pair).
Exit 0 when there is none, 1 when there is one, 2 when the layer list cannot be read.
"""
import argparse
import collections
import pathlib
import re
import sys

INCLUDE = re.compile(r'\s*#\s*include\s+"([^"]+)"')


def read_layers(root):
    """Folder -> rank; formats/* folders share one rank. Also the set of format folders."""
    text = (root / 'app/CMakeLists.txt').read_text()
    m = re.search(r'set\(_folders(.*?)\)', text, re.S)
    if not m:
        raise ValueError('app/CMakeLists.txt has no set(_folders ...) list')
    rank, formats = {}, set()
    for i, name in enumerate(m.group(1).split()):
        if name == 'formats/*':
            for d in sorted((root / 'app/formats').glob('*')):
                if d.is_dir():
                    f = f'formats/{d.name}'
                    rank[f] = i
                    formats.add(f)
        else:
            rank[name] = i
            if name.startswith('formats/'):
                formats.add(name)
    return rank, formats


def folder_of(rel, rank):
    """The listed folder that holds a path relative to app/ (the longest listed prefix), else its first part."""
    parts = rel.split('/')
    for n in range(len(parts) - 1, 0, -1):
        f = '/'.join(parts[:n])
        if f in rank:
            return f
    return parts[0]


def check(root):
    rank, formats = read_layers(root)
    app = root / 'app'
    edges = collections.Counter()
    up, side = [], []
    for p in sorted(app.rglob('*')):
        if p.suffix not in ('.cpp', '.h', '.inc') or not p.is_file():
            continue
        src = folder_of(p.relative_to(app).as_posix(), rank)
        for ln, line in enumerate(p.read_text(errors='replace').splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            dst = folder_of(m.group(1), rank)
            if not (app / m.group(1)).is_file() and dst not in rank:
                continue
            if dst == src:
                continue
            edges[(src, dst)] += 1
            where = f'{p.relative_to(root).as_posix()}:{ln}: {src} -> {dst}'
            if src in formats and dst in formats:
                side.append(where)
            elif rank.get(dst, -1) > rank.get(src, len(rank) + 1):
                up.append(where)
    cycles = sorted(f'{a} <-> {b}' for (a, b) in edges if a < b and (b, a) in edges)
    return rank, edges, up, cycles, side


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--root', default='.', help='the repository root (default: the current folder)')
    ap.add_argument('-v', action='store_true', help='also print every folder pair and its include count')
    a = ap.parse_args()
    root = pathlib.Path(a.root)
    try:
        rank, edges, up, cycles, side = check(root)
    except (OSError, ValueError) as e:
        print(f'layers.py: {e}', file=sys.stderr)
        return 2
    print(f'folders {len(rank)}, edges {len(edges)}, upward {len(up)}, two-way {len(cycles)}, '
          f'formats->formats {len(side)}')
    for line in up:
        print(f'upward: {line}')
    for line in cycles:
        print(f'two-way: {line}')
    for line in side:
        print(f'formats->formats: {line}')
    if a.v:
        for (s, d), c in sorted(edges.items()):
            print(f'  {s} -> {d}: {c}')
    return 1 if up or cycles or side else 0


if __name__ == '__main__':
    sys.exit(main())
