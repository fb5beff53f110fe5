# Shared by the comparison scripts (sourced): the probe of the commit compared against, and the hashes of
# an output tree.

# build_before_probe COMMIT WORK: prints the path of a velunor-probe built from COMMIT in a temporary worktree
# under WORK (same configuration as the usual build, four jobs), or BEFORE_PROBE when that is set (a probe
# inside a whole build's bin folder: it needs its data files and libdurnix.so beside it).
build_before_probe() {
  local commit=$1 work=$2 here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  if [[ -n ${BEFORE_PROBE:-} ]]; then
    echo "$BEFORE_PROBE"
    return
  fi
  git -C "$here" worktree add --detach "$work/tree" "$commit" >/dev/null
  cmake -S "$work/tree" -B "$work/tree/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log" >&2; return 2; }
  cmake --build "$work/tree/build" -j4 --target velunor-probe >"$work/build.log" 2>&1 ||
    { tail -30 "$work/build.log" >&2; return 2; }
  echo "$work/tree/build/bin/velunor-probe"
}

# remove_before_probe WORK: removes the temporary worktree build_before_probe made.
remove_before_probe() {
  local here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  git -C "$here" worktree remove --force "$1/tree" >/dev/null 2>&1 || true
}

# tree_hashes DIR: every file of DIR as "sha256 relative path", sorted (the random .gig IDs zeroed).
tree_hashes() {
  python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import compare_outputs
for row in compare_outputs.tree_hashes(sys.argv[2]): print(row)' "$(dirname "${BASH_SOURCE[0]}")" "$1"
}
