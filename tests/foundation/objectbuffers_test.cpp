// Name blocks and the sample temporary files of object buffers: the record decides, never the bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/folders.h"
#include "foundation/objectbuffers.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "support/test_support.h"

using namespace velunor;
namespace fs = std::filesystem;

namespace {
// Steps of 7 run through all 256 byte values before repeating, so shifted or swapped data does not
// compare equal by chance.
ByteBuffer Bytes(size_t n, uint8_t seed) {
  ByteBuffer b(n);
  for (size_t i = 0; i < n; ++i) b.data()[i] = static_cast<uint8_t>(seed + i * 7);
  return b;
}

// An image laid out the way a buffer whose sample data waits in a file was once marked: the block index b
// at byte 72 and, in block b (the last), a path text.
ByteBuffer MarkedImage(const std::string& namedPath) {
  ByteBuffer b = Bytes(4 * 512, 3);
  // Index 3 points at the last of the four 512-byte blocks, which starts at byte 1536.
  PutLE(b, 72, 3, 4);
  std::memset(b.data() + 3 * 512, ' ', 512);
  std::memcpy(b.data() + 3 * 512, namedPath.data(), namedPath.size());
  b.data()[3 * 512 + namedPath.size()] = 0;
  return b;
}
}  // namespace

// The name takes a full 512-byte block in front, filled up with zeros, so 1000 bytes become 1512.
// Removing that block must restore the buffer byte for byte.
TEST(NameBlock, InsertThenRemoveGivesTheBufferBack) {
  const ByteBuffer original = Bytes(1000, 1);
  ByteBuffer b = original;
  InsertNameBlock(b, "PIANO");
  ASSERT_EQ(b.size(), 1512u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()), 5), "PIANO");
  for (int i = 5; i < 512; ++i) ASSERT_EQ(b[i], 0) << i;
  EXPECT_EQ(b.Slice(512, 1000), original);
  EXPECT_TRUE(RemoveNameBlock(b));
  EXPECT_EQ(b, original);

  ByteBuffer longName;
  InsertNameBlock(longName, std::string(600, 'N'));  // only the first 512 characters fit
  EXPECT_EQ(longName.size(), 512u);
  // A buffer of exactly one block would be empty after removal, so the call returns false and
  // keeps it.
  ByteBuffer small = Bytes(512, 0);
  EXPECT_FALSE(RemoveNameBlock(small));  // nothing after the block: left alone
  EXPECT_EQ(small.size(), 512u);
}

TEST(SampleTempFile, BytesNamingAnOutsideFileNeverReachIt) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  const fs::path outside = dir / "precious.wav";
  testsupport::WriteText(outside, "keep me");
  const ByteBuffer image = MarkedImage(outside.string());

  // A non-empty start value shows that the path is cleared when no file is recorded.
  std::string path = "x";
  EXPECT_EQ(OpenSampleTempFile(image, path), kNoSampleTempFile);
  EXPECT_EQ(path, "");
  const fs::path target = dir / "out.rol";
  EXPECT_EQ(WriteBufferWithSampleTempFile(target.string(), image), 2);
  EXPECT_EQ(testsupport::ReadBytes(target), image.vec()) << "written as it is";
  EXPECT_EQ(testsupport::ReadText(outside), "keep me");
  // Attaching checks where the file comes from, so even an explicit request cannot tie an outside
  // path to a buffer.
  EXPECT_FALSE(AttachSampleTempFile(image, outside.string(), 512)) << "not a file the program made";
}

TEST(SampleTempFile, RecordedFileJoinsTheObjectAndGoes) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  BatchPrompter batch;
  const ByteBuffer head = Bytes(1536, 9), samples = Bytes(5000, 200);
  ByteBuffer image = head;
  image.resize(head.size() + 512);  // a placeholder block that is not part of the object
  const std::string temp = MakeSampleTempFile();
  testsupport::WriteBytes(temp, samples.vec());
  // The third argument says how many leading bytes belong to the object. Here 1536 of 2048 are
  // kept, so the 512-byte placeholder drops out and the joined result has 1536 + 5000 = 6536
  // bytes.
  ASSERT_TRUE(AttachSampleTempFile(image, temp, static_cast<int64_t>(head.size())));
  EXPECT_EQ(SampleTempFileOf(image), temp);

  ByteBuffer joined(head.size() + samples.size());
  joined.Write(0, head.span());
  joined.Write(static_cast<int64_t>(head.size()), samples.span());
  const fs::path target = dir / "vol.ak1";
  EXPECT_EQ(WriteBufferWithSampleTempFile(target.string(), image), 2);
  EXPECT_EQ(testsupport::ReadBytes(target), joined.vec());
  // Writing uses up the temporary file: it is deleted and the buffer's record goes with it. That
  // is why the second half needs a new file and a new attachment.
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_EQ(SampleTempFileOf(image), "");

  // The same object joined in memory.
  const std::string temp2 = MakeSampleTempFile();
  testsupport::WriteBytes(temp2, samples.vec());
  ByteBuffer again = head;
  again.resize(head.size() + 512);
  ASSERT_TRUE(AttachSampleTempFile(again, temp2, static_cast<int64_t>(head.size())));
  std::string opened;
  // The returned number belongs to the opened file and is handed on to the join below, together
  // with the path.
  const int number = OpenSampleTempFile(again, opened);
  ASSERT_NE(number, kNoSampleTempFile);
  EXPECT_EQ(opened, temp2);
  PrompterAsker asker(batch);
  EXPECT_TRUE(CombineSamplesToData(asker, opened, number, again));
  EXPECT_EQ(again, joined);
  EXPECT_FALSE(fs::exists(temp2));
}

TEST(SampleTempFile, RecordLapsesWhenTheBufferChangesLength) {
  testsupport::ScopedHome home;
  ByteBuffer image = Bytes(2048, 1);
  const std::string temp = MakeSampleTempFile();
  ASSERT_TRUE(AttachSampleTempFile(image, temp, 1536));
  // The record holds only for the length the buffer had when the file was attached, so growing
  // from 2048 to 4096 bytes drops it.
  image.resize(4096);
  EXPECT_EQ(SampleTempFileOf(image), "");
  // 5000 bytes cannot be kept from a buffer of 4096.
  EXPECT_FALSE(AttachSampleTempFile(image, temp, 5000)) << "keep beyond the buffer";
  // Purging deletes the file and also forgets that the program made it, so a later attachment
  // fails even with nothing to keep.
  PurgeTempFiles();
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_FALSE(AttachSampleTempFile(image, temp, 0)) << "a purged file is no longer recorded";
}
