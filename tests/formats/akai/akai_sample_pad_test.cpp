// Front padding of Akai samples: the counts each target rounds to, the points that move with the data, and
// the words themselves (the old first word now sits behind the padding).
#include <gtest/gtest.h>

#include "formats/akai/akai_records.h"
#include "formats/akai/akai_wav.h"

using namespace velunor;
using namespace velunor::akai;

namespace {

ByteBuffer Sample(int header, int64_t words, int64_t loopPoint, uint8_t loops) {
  ByteBuffer s(static_cast<size_t>(header + 2 * words));
  s[0] = 3;
  s[16] = loops;
  PutLE(s, 26, words);
  PutLE(s, 30, 5);
  PutLE(s, 34, words - 1);
  PutLE(s, 38, loopPoint);
  for (int64_t i = 0; i < words; ++i) PutLE(s, header + 2 * i, i + 1, 2);
  return s;
}

}  // namespace

TEST(AkaiSamplePadding, CountsAndLoopPointsRoundUpWithThePointsFollowing) {
  struct Case {
    const char* what;
    int32_t target;
    bool align;
    int64_t words, loopPoint;
    uint8_t loops;
    int64_t added;
  };
  const Case cases[] = {
      {"S1000 count to 64", kTypeS1000Program, false, 100, 50, 1, 28},
      {"S5000 count to 8", 232, false, 100, 50, 1, 4},
      {"S3000 count to 16", kTypeS3000Program, false, 100, 50, 1, 12},
      {"already whole", kTypeS3000Program, false, 96, 50, 1, 0},
      {"no loop: untouched", kTypeS1000Program, false, 100, 50, 0, 0},
      {"S1000 loop point to 64", kTypeS1000Program, true, 100, 70, 0, 58},
      {"S3000 loop point to 16", kTypeS3000Program, true, 100, 70, 1, 10},
  };
  for (const Case& c : cases) {
    const int header = c.target == kTypeS1000Program ? 150 : 192;
    ByteBuffer s = Sample(header, c.words, c.loopPoint, c.loops);
    const int64_t added = c.align ? AlignAkaiLoopStart(s, c.target) : PadAkaiSampleFront(s, c.target);
    EXPECT_EQ(added, c.added) << c.what;
    EXPECT_EQ(static_cast<int64_t>(s.size()), header + 2 * (c.words + added)) << c.what;
    EXPECT_EQ(GetDWordLE(s, 26), c.words + added) << c.what;
    EXPECT_EQ(GetDWordLE(s, 30), 5 + added) << c.what;
    EXPECT_EQ(GetDWordLE(s, 34), c.words - 1 + added) << c.what;
    EXPECT_EQ(GetDWordLE(s, 38), c.loopPoint + added) << c.what;
    // The first word of the sound follows the padding; the header is unchanged in front of it.
    EXPECT_EQ(GetWordLE(s, header + 2 * added), 1) << c.what;
    if (added > 0) {
      EXPECT_EQ(GetWordLE(s, header), 0) << c.what;
    }
    EXPECT_EQ(s[0], 3) << c.what;
  }
}
