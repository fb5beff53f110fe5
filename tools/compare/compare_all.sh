#!/usr/bin/env bash
# Compares this tree's velunor-probe with the one built from COMMIT over the whole comparison corpus
# (make_corpus.sh: one small source per family, walked and translated into every target and extracted)
# and the SoundFonts Debian ships: every file written, every exit status and every line printed, the
# questions asked included. The check for changes that must not change behaviour.
#
#   tools/compare/compare_all.sh COMMIT [PROBE]
#
# PROBE defaults to build/bin/velunor-probe of this tree; BEFORE_PROBE, when set, is used instead of
# building COMMIT. With VARIANTS=1 the runs are repeated with settings off their defaults and with
# scripted answers, and the logs are compared too (compare_outputs.py --variants). Exit status 0 when every run is the same, 1 when any differs, 2 on a usage or build error.
set -euo pipefail

commit=${1:?usage: compare_all.sh COMMIT [PROBE]}
here=$(cd "$(dirname "$0")/../.." && pwd)
probe=${2:-$here/build/bin/velunor-probe}
[[ -x $probe ]] || { echo "no probe at $probe" >&2; exit 2; }

source "$here/tools/compare/common.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/velunor-compare-all-XXXXXX")
cleanup() {
  remove_before_probe "$work"
  rm -rf "$work"
}
trap cleanup EXIT
before=$(build_before_probe "$commit" "$work") || exit 2

gig_maker=$(dirname "$(dirname "$probe")")/tests/make_gig_fixture
[[ -x $gig_maker ]] && export VELUNOR_MAKE_GIG=$gig_maker
"$here/tools/compare/make_corpus.sh" "$work/corpus" >/dev/null
variants=()
[[ ${VARIANTS:-} == 1 ]] && variants=(--variants)
python3 "$here/tools/compare/compare_outputs.py" --before "$before" --after "$probe" --corpus "$work/corpus" \
  --soundfonts "${variants[@]}" --work "$work/runs"
