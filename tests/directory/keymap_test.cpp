// The key map: layout of the plane, reference colours, hit queries and the arrow-key neighbours.
#include "directory/keymap.h"

#include <gtest/gtest.h>

#include "directory/cdirectory.h"
#include "support/test_support.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"

namespace {

using velunor::CKeyMap;
using velunor::CWAVFileInfo;

// By default a zone covers the whole velocity range, so tests about keys alone can leave velocity
// out.
CWAVFileInfo Zone(int lo, int hi, int loVel = 0, int hiVel = 127, std::string name = {}, int ss = 0) {
  CWAVFileInfo z;
  z.LoKey = lo;
  z.HiKey = hi;
  z.LoVel = loVel;
  z.HiVel = hiVel;
  z.Name = std::move(name);
  z.SS = ss;
  return z;
}

TEST(KeyMap, RowsFontSizeAndLowestKey) {
  struct Case {
    int lo, hi;
    int rows, font;
  };
  // Rows are the distance between the lowest and highest key, but at least 24: 60..60 gives 24 and
  // 24..96 gives 72. The cases around 36 and 37 pin the step from font size 6 to 5; at 48 it is 4.
  const Case cases[] = {{60, 60, 24, 6}, {24, 96, 72, 4}, {40, 80, 40, 5}, {0, 36, 36, 6}, {0, 37, 37, 5},
                        {0, 48, 48, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lo) + ".." + std::to_string(c.hi));
    CKeyMap map;
    map.Init(5);
    map.DrawSampleRef(Zone(c.lo, c.hi));
    // Adding a zone only collects it; the scene read below is laid out by this call.
    map.DrawAllSampleRefs();
    EXPECT_EQ(map.Scene().rows, c.rows);
    EXPECT_EQ(map.Scene().fontSize, c.font);
    EXPECT_EQ(map.LoKey(), c.lo);
    // Both end keys are drawn, so 24..96 has 73 keys on 72 rows.
    EXPECT_EQ(map.Scene().keys.size(), size_t(c.hi - c.lo + 1));
  }
}

TEST(KeyMap, SingleKeySitsInTheBottomRow) {
  CKeyMap map;
  map.Init(0);
  map.DrawSampleRef(Zone(60, 60, 0, 127));
  map.DrawAllSampleRefs();
  ASSERT_EQ(map.Scene().refs.size(), 1u);
  const velunor::KeyMapBox b = map.Scene().refs[0].box;
  // Heights count upwards from the lowest key, whose row runs from -1 to 0. The right edge is one
  // past the highest velocity, 127 + 1.
  EXPECT_EQ(b.top, 0);
  EXPECT_EQ(b.bottom, -1);
  EXPECT_EQ(b.left, 0);
  EXPECT_EQ(b.right, 128);
  // Middle C is a white key shaped like C and F, with its label a quarter row up.
  const velunor::KeyMapKey& k = map.Scene().keys[0];
  EXPECT_FALSE(k.black);
  EXPECT_EQ(k.label, "C4");
  EXPECT_EQ(k.box.top, 0.5);
  EXPECT_EQ(k.box.bottom, -1);
  EXPECT_EQ(k.labelTop, 0.25);
}

TEST(KeyMap, BlackKeysAreDrawnAfterWhiteKeys) {
  CKeyMap map;
  map.Init(0);
  map.DrawSampleRef(Zone(60, 64));
  map.DrawAllSampleRefs();
  const auto& keys = map.Scene().keys;
  ASSERT_EQ(keys.size(), 5u);
  // The white keys 60, 62 and 64 come first and the black keys 61 and 63 after them. White boxes
  // reach into the rows of black keys, so the black ones have to be drawn on top.
  EXPECT_EQ(keys[0].key, 60);
  EXPECT_EQ(keys[2].key, 64);
  EXPECT_TRUE(keys[3].black);
  EXPECT_EQ(keys[3].key, 61);
  EXPECT_EQ(keys[3].box.left, -13);
  EXPECT_EQ(keys[3].box.right, -6);
  EXPECT_EQ(keys[3].labelLeft, -11);
  EXPECT_EQ(keys[2].box.bottom, 4 - 1.5);  // E reaches down into D sharp's row
}

TEST(KeyMap, ColourFollowsTheHighKey) {
  // The values fit a blue of 128 + 1.5 times the high key, capped at 255: key 84 gives 254, and
  // from 85 on the cap holds.
  EXPECT_EQ(velunor::KeyMapRefColour(Zone(0, 0)), (velunor::KeyMapColour{0, 0, 128}));
  EXPECT_EQ(velunor::KeyMapRefColour(Zone(0, 84)), (velunor::KeyMapColour{0, 0, 254}));
  EXPECT_EQ(velunor::KeyMapRefColour(Zone(0, 85)), (velunor::KeyMapColour{0, 0, 255}));
  EXPECT_EQ(velunor::KeyMapRefColour(Zone(0, 127)), (velunor::KeyMapColour{0, 0, 255}));
}

TEST(KeyMap, QueriesFindTheFirstCoveringReference) {
  CKeyMap map;
  map.Init(velunor::ft::kXv5080);
  // At keys 48 to 60 the third zone overlaps the first two, so the order of adding decides which
  // one a query finds.
  map.DrawSampleRef(Zone(48, 60, 0, 63, "soft", 11));
  map.DrawSampleRef(Zone(48, 60, 64, 127, "loud", 22));
  map.DrawSampleRef(Zone(48, 72, 0, 127, "under", 33));
  map.DrawAllSampleRefs();

  // A point in the row of key 50 (y in (1, 2]) at velocity 70.
  CWAVFileInfo q = velunor::KeyMapQueryAt(map.LoKey(), 70.4, 1.2);
  // The height 1.2 rounds up to 2 rows above the lowest key, 48 + 2 = 50, while the velocity 70.4
  // becomes 70.
  EXPECT_EQ(q.LoKey, 50);
  EXPECT_EQ(q.HiVel, 70);
  std::string name;
  int32_t ss = 0, type = 0, low = -1;
  // The last argument tells a hover (0) from a selection (1).
  ASSERT_TRUE(map.GetRef(q, name, ss, type, low, 0));
  EXPECT_EQ(name, "loud");
  EXPECT_EQ(ss, 22);
  // The type comes from the argument of Init; the zones do not set one.
  EXPECT_EQ(type, 237);
  // A hit overwrites the query with the zone's own range, so a new query has to be built for each
  // point.
  EXPECT_EQ(q.LoKey, 48);
  EXPECT_EQ(q.LoVel, 64);
  EXPECT_EQ(low, -1);             // a hover sets no lowest key
  EXPECT_EQ(map.Selected(), -1);  // and selects nothing

  q = velunor::KeyMapQueryAt(map.LoKey(), 10, 20);  // key 68: only the wide zone
  ASSERT_TRUE(map.GetRef(q, name, ss, type, low, 1));
  EXPECT_EQ(name, "under");
  EXPECT_EQ(low, 48);
  // The selection is an index in the order of adding, so the third zone is 2.
  EXPECT_EQ(map.Selected(), 2);

  q = velunor::KeyMapQueryAt(map.LoKey(), 10, 30);  // key 78: nothing
  // Filled beforehand to show that a miss leaves the name alone, just as it leaves the selection.
  name = "kept";
  EXPECT_FALSE(map.GetRef(q, name, ss, type, low, 1));
  EXPECT_EQ(name, "kept");
  EXPECT_EQ(map.Selected(), 2);
}

TEST(KeyMap, ArrowKeysStepToNeighbours) {
  CKeyMap map;
  map.Init(0);
  map.DrawSampleRef(Zone(48, 60, 1, 63, "low vel"));
  map.DrawSampleRef(Zone(48, 60, 64, 127, "high vel"));
  map.DrawSampleRef(Zone(61, 70, 0, 127, "above"));
  map.DrawSampleRef(Zone(71, 80, 0, 127, "top"));
  map.DrawAllSampleRefs();
  CWAVFileInfo out;
  EXPECT_FALSE(map.GetNextRef(out, velunor::kKeyUp)) << "no selection";

  // Selects the zone at a key and velocity; a whole-number height gives exactly that key.
  auto select = [&](int key, int vel) {
    CWAVFileInfo q = velunor::KeyMapQueryAt(map.LoKey(), vel, key - map.LoKey());
    std::string n;
    int32_t a, b, c;
    ASSERT_TRUE(map.GetRef(q, n, a, b, c, 1));
  };
  select(50, 10);
  ASSERT_TRUE(map.GetNextRef(out, velunor::kKeyRight));
  EXPECT_EQ(out.Name, "high vel");
  // Stepping does not move the selection, so the zone just found has to be selected before the
  // next step starts from it.
  select(out.HiKey, out.LoVel);
  ASSERT_TRUE(map.GetNextRef(out, velunor::kKeyLeft));
  EXPECT_EQ(out.Name, "low vel");
  ASSERT_TRUE(map.GetNextRef(out, velunor::kKeyUp));
  EXPECT_EQ(out.Name, "above");  // the nearest LoKey above, not the top one
  // The selection is still "high vel", which has nothing below it. Had the step up moved it to
  // "above", this would have found a zone.
  EXPECT_FALSE(map.GetNextRef(out, velunor::kKeyDown));
  select(75, 0);
  EXPECT_FALSE(map.GetNextRef(out, velunor::kKeyUp));
  ASSERT_TRUE(map.GetNextRef(out, velunor::kKeyDown));
  EXPECT_EQ(out.Name, "above");
  EXPECT_FALSE(map.GetNextRef(out, 65)) << "not an arrow key";
}

TEST(KeyMap, ViewOffKeepsReferencesAndDrawsNothing) {
  CKeyMap map(false);
  map.DrawSampleRef(Zone(60, 62));
  // With the view off, Init keeps the zones already collected; with it on, the next test shows
  // that Init clears them.
  map.Init(3);
  EXPECT_EQ(map.Refs().size(), 1u);
  map.DrawAllSampleRefs();
  EXPECT_FALSE(map.Visible());
  EXPECT_TRUE(map.Scene().refs.empty());
  EXPECT_EQ(map.FileType(), 3);
}

TEST(KeyMap, InitClearsAndDeInitHides) {
  CKeyMap map;
  std::vector<CKeyMap::Change> seen;
  map.SetObserver([&](const CKeyMap&, CKeyMap::Change c) { seen.push_back(c); });
  map.Init(1);
  // Only four changes are expected below, so neither drawing an empty map nor adding a zone may
  // notify the observer.
  map.DrawAllSampleRefs();  // empty: nothing
  map.DrawSampleRef(Zone(60, 62));
  map.DrawAllSampleRefs();
  EXPECT_TRUE(map.Visible());
  map.Init(1);
  EXPECT_TRUE(map.Refs().empty());
  map.DeInit();
  EXPECT_FALSE(map.Visible());
  EXPECT_EQ(seen, (std::vector<CKeyMap::Change>{CKeyMap::Change::Cleared, CKeyMap::Change::Drawn,
                                                CKeyMap::Change::Cleared, CKeyMap::Change::Hidden}));
}

TEST(KeyMap, EveryListingHidesTheProgramsMap) {
  velunor::BatchPrompter batch;
  velunor::PrompterAsker asker(batch);
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  CKeyMap& map = velunor::TheKeyMap();
  map.Init(0);
  map.DrawSampleRef(Zone(60, 72));
  map.DrawAllSampleRefs();
  ASSERT_TRUE(map.Visible());
  velunor::CDirectory folder;
  folder.Path = dir.path().string();
  // The folder is empty and has no tie to the map, so it is the listing itself that hides the map.
  folder.SubDirs(asker, nullptr);
  EXPECT_FALSE(map.Visible());
}

}  // namespace
