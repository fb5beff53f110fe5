#!/usr/bin/env bash
# Translates the SoundFonts Debian ships into the Fantom (305), XV-5080 (237) and .gig (202) targets with
# this tree's velunor-probe and with the one built from a given commit, and compares the two output trees
# file by file (names and SHA-256 of the contents; the random IDs of .gig files left out).
#
#   tools/compare/compare_roads.sh COMMIT [PROBE]
#
# PROBE defaults to build/bin/velunor-probe of this tree. The commit is checked out into a temporary
# worktree and its probe built there (same configuration as the usual build, four jobs); with
# BEFORE_PROBE set to a probe already built from that commit, that one is used instead. An empty output
# tree counts as a difference. Exit status 0 when
# every road gives identical trees, 1 when any differs, 2 on a usage or build error.
set -euo pipefail

commit=${1:?usage: compare_roads.sh COMMIT [PROBE]}
here=$(cd "$(dirname "$0")/../.." && pwd)
probe=${2:-$here/build/bin/velunor-probe}
[[ -x $probe ]] || { echo "no probe at $probe" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/velunor-compare-XXXXXX")
cleanup() {
  git -C "$here" worktree remove --force "$work/tree" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

if [[ -n ${BEFORE_PROBE:-} ]]; then
  before=$BEFORE_PROBE
else
git -C "$here" worktree add --detach "$work/tree" "$commit" >/dev/null
cmake -S "$work/tree" -B "$work/tree/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; exit 2; }
cmake --build "$work/tree/build" -j4 --target velunor-probe >"$work/build.log" 2>&1 ||
  { tail -30 "$work/build.log" >&2; exit 2; }
before=$work/tree/build/bin/velunor-probe
fi

# Every file of a tree as "sha256  relative path", sorted. A .gig file carries a fresh random 16-byte ID in
# each "dlid" chunk: those bytes are zeroed before hashing.
hashes() {
  python3 - "$1" <<'PY'
import hashlib, os, re, sys
root = sys.argv[1]
for dirpath, _, files in sorted(os.walk(root)):
    for name in sorted(files):
        path = os.path.join(dirpath, name)
        with open(path, "rb") as f:
            data = bytearray(f.read())
        if name.lower().endswith(".gig"):
            for m in re.finditer(rb"dlid\x10\x00\x00\x00", bytes(data)):
                data[m.end():m.end() + 16] = bytes(16)
        print(hashlib.sha256(data).hexdigest(), os.path.relpath(path, root))
PY
}

status=0
for sf2 in /usr/share/sounds/sf2/*.sf2; do
  [[ -f $sf2 && ! -L $sf2 ]] || continue
  for target in 305 237 202; do
    name=$(basename "$sf2" .sf2)-$target
    for side in before after; do
      exe=$before
      [[ $side == after ]] && exe=$probe
      mkdir -p "$work/$side/$name" "$work/home-$side-$name"
      VELUNOR_HOME="$work/home-$side-$name" "$exe" translate "$sf2" --target "$target" \
        --dest "$work/$side/$name" >"$work/$side-$name.log" 2>&1 || echo "exit $? ($side)" >>"$work/$side-$name.log"
    done
    if [[ -n "$(hashes "$work/after/$name")" && "$(hashes "$work/before/$name")" == "$(hashes "$work/after/$name")" ]] &&
       diff -q <(tail -1 "$work/before-$name.log") <(tail -1 "$work/after-$name.log") >/dev/null; then
      echo "same      $name ($(find "$work/after/$name" -type f | wc -l) files)"
    else
      echo "DIFFERENT $name"
      diff <(hashes "$work/before/$name") <(hashes "$work/after/$name") | head -10 || true
      tail -2 "$work/after-$name.log"
      status=1
    fi
    # Only one road's trees at a time on the disk.
    rm -rf "$work/before/$name" "$work/after/$name" "$work/home-before-$name" "$work/home-after-$name"
  done
done
exit $status
