// Moving a wave block between two voice entries of a Motif wave file: the file's bytes, the table's
// offsets and counts, and the explorer's tags.
#include <gtest/gtest.h>

#include "dispatch/distributor.h"
#include "dispatch/motifmove.h"
#include "dispatch_fixtures.h"
#include "foundation/bytebuffer.h"
#include "foundation/prompts.h"

namespace {

using namespace velunor;
using namespace velunor::dispatch;
using testsupport::TempDir;
namespace fs = std::filesystem;

// A block: 80-byte header (data length, stereo byte 75) and its data rounded to 16 bytes, per half.
ByteBuffer Block(int64_t dataLength, bool stereo, uint8_t fill) {
  const int64_t half = (dataLength + 15) / 16 * 16 + 80;
  ByteBuffer b(static_cast<size_t>(half * (stereo ? 2 : 1)));
  for (int h = 0; h < (stereo ? 2 : 1); ++h) {
    PutBE(b, h * half, dataLength, 4);
    PutLE(b, h * half + 75, stereo ? 1 : 0, 1);
    for (int64_t i = 80; i < half; ++i) PutLE(b, h * half + i, fill, 1);
  }
  return b;
}

struct Wave {
  ByteBuffer file = ByteBuffer(size_t{4608});
  void Entry(int index, int64_t offset, int64_t count) {
    PutBE(file, 512 + 16 * index, offset, 4);
    PutBE(file, 512 + 16 * index + 4, count, 4);
  }
};

TEST(MotifMove, BlockMovesToTheEndOfTheDestinationEntry) {
  TempDir d;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  Wave w;
  for (int e = 3; e < 256; ++e) PutLE(w.file, 512 + 16 * e, 255, 1);  // free entries
  const ByteBuffer a = Block(20, false, 0xA1), b = Block(40, true, 0xB2), c = Block(8, false, 0xC3);
  const int64_t at = 4608;
  w.Entry(0, at, 3);  // entry 0: a, and b in two halves
  w.Entry(1, at + a.size() + b.size(), 1);                     // entry 1: c
  w.Entry(2, at + a.size() + b.size() + c.size(), 0);          // entry 2: empty, at the end
  PutBE(w.file, 512 + 16 * 3, 0xFFFFFFFF, 4);
  w.file.append(a);
  w.file.append(b);
  w.file.append(c);
  const fs::path w3v = d / "voices.w3v";
  testsupport::WriteBytes(w3v, w.file.vec());

  // Move a (mono) from entry 0 to entry 1: it lands after c.
  const MotifMove m = MoveMotifBlock(asker, w3v.string(), 0, 16, at);
  EXPECT_EQ(m.size, static_cast<int64_t>(a.size()));
  EXPECT_EQ(m.insertAt, at + static_cast<int64_t>(b.size() + c.size()));
  ByteBuffer after = ByteBuffer(testsupport::ReadBytes(w3v));
  ASSERT_EQ(after.size(), w.file.size());
  EXPECT_EQ(GetBE(after, 512, 4), at);
  EXPECT_EQ(GetBE(after, 516, 4), 2);
  EXPECT_EQ(GetBE(after, 528, 4), at + static_cast<int64_t>(b.size()));
  EXPECT_EQ(GetBE(after, 532, 4), 2);
  EXPECT_EQ(GetBE(after, 544, 4), at + static_cast<int64_t>(a.size() + b.size() + c.size()));
  EXPECT_EQ(after.at(at + 80), 0xB2);
  EXPECT_EQ(after.at(at + static_cast<int64_t>(b.size()) + 80), 0xC3);
  EXPECT_EQ(after.at(m.insertAt + 80), 0xA1);
  EXPECT_EQ(MovedMotifOffset(m, at), m.insertAt);
  EXPECT_EQ(MovedMotifOffset(m, at + static_cast<int64_t>(a.size())), at);

  // A stereo block into the last entry, whose next field reads "none": the end of the file.
  const MotifMove s = MoveMotifBlock(asker, w3v.string(), 0, 32, at);
  EXPECT_EQ(s.size, static_cast<int64_t>(b.size()));
  after = ByteBuffer(testsupport::ReadBytes(w3v));
  EXPECT_EQ(s.insertAt, static_cast<int64_t>(after.size() - b.size()));
  EXPECT_EQ(GetBE(after, 516, 4), 0);  // a stereo block counts twice
  EXPECT_EQ(GetBE(after, 548, 4), 2);

  // Outside the table or the file: an error, nothing changed.
  const auto before = testsupport::ReadBytes(w3v);
  EXPECT_THROW(MoveMotifBlock(asker, w3v.string(), 4096, 16, at), Error);
  EXPECT_THROW(MoveMotifBlock(asker, w3v.string(), 0, 16, static_cast<int64_t>(before.size()) + 10), Error);
  EXPECT_EQ(testsupport::ReadBytes(w3v), before);
}

}  // namespace
