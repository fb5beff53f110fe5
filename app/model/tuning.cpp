/*
 * Folds a zone's pitch fields into cents or a root key, and splits cents back into semitones and
 * remainder.
 */
#include "model/tuning.h"

#include <algorithm>

namespace velunor {

int32_t ZoneTuneCents(const CWAVFileInfo& w, int32_t sampleRoot) {
  return 100 * (w.CoarseTune + sampleRoot - w.RootKey) + w.FineTune;
}

int32_t ZoneFoldedRoot(const CWAVFileInfo& w) { return w.RootKey - w.CoarseTune; }

CoarseFine SplitTuneCents(int32_t cents, int32_t coarseLimit) {
  CoarseFine t;
  t.coarse = std::clamp(cents / 100, -coarseLimit, coarseLimit);
  t.fine = cents % 100;
  // 170 cents first gives 1 and 70, then 2 and -30.
  if (t.fine > 50) {
    ++t.coarse;
    t.fine -= 100;
  } else if (t.fine < -50) {
    --t.coarse;
    t.fine += 100;
  }
  return t;
}

}  // namespace velunor
