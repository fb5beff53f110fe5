#!/usr/bin/env bash
# Translates the SoundFonts Debian ships into the Fantom (305), XV-5080 (237) and .gig (202) targets with
# this tree's velunor-probe and with the one built from a given commit, and compares the two output trees
# file by file (names and SHA-256 of the contents; the random IDs of .gig files left out).
#
#   tools/compare/compare_roads.sh COMMIT [PROBE]
#
# PROBE defaults to build/bin/velunor-probe of this tree. The commit is checked out into a temporary
# worktree and its probe built there (same configuration as the usual build, four jobs); with
# BEFORE_PROBE set to a probe already built from that commit (inside its whole build's bin folder, which
# holds the data files and libdurnix.so it needs), that one is used instead. An empty output tree counts as
# a difference. Exit status 0 when every road gives identical trees, 1 when any differs, 2 on a usage or
# build error.
set -euo pipefail

commit=${1:?usage: compare_roads.sh COMMIT [PROBE]}
here=$(cd "$(dirname "$0")/../.." && pwd)
probe=${2:-$here/build/bin/velunor-probe}
[[ -x $probe ]] || { echo "no probe at $probe" >&2; exit 2; }

source "$here/tools/compare/common.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/velunor-compare-XXXXXX")
cleanup() {
  remove_before_probe "$work"
  rm -rf "$work"
}
trap cleanup EXIT
before=$(build_before_probe "$commit" "$work") || exit 2
hashes() { tree_hashes "$1"; }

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
