/*
 * Checks a 128-entry transfer curve in both directions and the naming of notes. The curve rows
 * cover clamping and rounding of the input as well as plain lookups; the naming rows compare a
 * direct call with a table that has to be filled first.
 */
#include "foundation/notes.h"

#include <gtest/gtest.h>

using namespace velunor;

namespace {

TEST(Notes, TransferForward) {
  // Input is rounded half to even before the lookup: 0.5 reads entry 0, while 1.5 reads entry 2
  // and gives 3.
  const std::pair<double, int32_t> cases[] = {{0, 0}, {1, 2}, {64, 87}, {127, 127}, {200, 127}, {-5, 0},
                                              {0.5, 0}, {1.5, 3}, {80, 103}};
  for (auto [in, out] : cases) EXPECT_EQ(TransferFunction(1, 1, in), out) << in;
}

TEST(Notes, TransferInverse) {
  const std::pair<double, int32_t> cases[] = {{0, 0},    {1, 1},    {2, 1},     {4, 2},    {103, 80}, {126, 124},
                                              {127, 127}, {130, 127}, {-3, 1}, {87, 64}, {0.5, 1}};
  for (auto [in, out] : cases) EXPECT_EQ(TransferFunction(1, 2, in), out) << in;
  // The inverse undoes the forward curve on every index whose entry is not shared.
  for (int i = 0; i < 128; ++i) {
    int32_t e = TransferFunction(1, 1, i);
    int32_t back = TransferFunction(1, 2, e);
    // Several inputs can share one output, so the index itself need not come back, only its curve
    // value.
    EXPECT_EQ(TransferFunction(1, 1, back), e) << i;
  }
  EXPECT_EQ(TransferFunction(2, 1, 10), 0);
  EXPECT_EQ(TransferFunction(2, 2, 10), 0);
  EXPECT_EQ(TransferFunction(1, 3, 10), 0);
}

TEST(Notes, Names) {
  const std::pair<double, const char*> cases[] = {{60, "C4"},  {-12, "C-2"}, {0, "C-1"}, {132, "C10"},
                                                  {133, ""},   {-13, ""},    {61, "C#4"}, {131, "B9"},
                                                  {69, "A4"}};
  for (auto [n, name] : cases) EXPECT_EQ(NoteName(n), name) << n;
  // The table must be filled before it is read. Its index is the note plus 12, so note 60 is entry
  // 72.
  InitNoteNames();
  EXPECT_EQ(NoteNames[0], "C-2");
  EXPECT_EQ(NoteNames[12], "C-1");
  EXPECT_EQ(NoteNames[72], "C4");
  EXPECT_EQ(NoteNames[144], "C10");
  EXPECT_EQ(PitchClassNames[11], "B");
  EXPECT_EQ(PitchClassNames[1], "C#");
}

}  // namespace
