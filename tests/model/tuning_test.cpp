#include "model/tuning.h"

#include <gtest/gtest.h>

namespace {

using velunor::CWAVFileInfo;

CWAVFileInfo Zone(int root, int coarse, int fine) {
  CWAVFileInfo w;
  w.RootKey = root;
  w.CoarseTune = coarse;
  w.FineTune = fine;
  return w;
}

// A zone's pitch folded against the root a target keeps with the sample: the same pitch whatever that root.
TEST(ZoneTuning, FoldsRootCoarseAndFineAgainstTheSampleRoot) {
  struct C { int root, coarse, fine, sampleRoot, cents, folded; };
  for (const C c : {C{48, 0, 75, 48, 75, 48}, C{48, 1, -25, 48, 75, 47}, C{60, -2, 10, 62, 10, 62},
                    C{0, 0, -50, 127, 12650, 0}, C{60, 8, 0, 60, 800, 52}}) {
    const CWAVFileInfo w = Zone(c.root, c.coarse, c.fine);
    EXPECT_EQ(velunor::ZoneTuneCents(w, c.sampleRoot), c.cents) << c.root << " " << c.coarse << " " << c.fine;
    EXPECT_EQ(velunor::ZoneFoldedRoot(w), c.folded);
  }
}

// The split keeps the fine part the remainder of the cents even where the coarse part is limited (a fine
// part of 275 cents does not fit the target's byte).
TEST(ZoneTuning, SplitBeyondTheCoarseLimit) {
  struct C { int cents, limit, coarse, fine; };
  for (const C c : {C{5075, 48, 49, -25}, C{-5030, 48, -48, -30}, C{75, 48, 1, -25}, C{-50, 48, 0, -50}}) {
    const velunor::CoarseFine t = velunor::SplitTuneCents(c.cents, c.limit);
    EXPECT_EQ(t.coarse, c.coarse) << c.cents;
    EXPECT_EQ(t.fine, c.fine) << c.cents;
  }
}

}  // namespace
