// The sample-file layer's file access: edits through one descriptor and the header memory.
#include "samples/fileio.h"

#include <gtest/gtest.h>

#include "foundation/error.h"
#include "support/test_support.h"

namespace velunor::sfio {
namespace {

using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

std::vector<uint8_t> Counting(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7);
  return v;
}

// A range changed in memory goes back to the file (nothing else changes), and the header memory then
// holds the file as it is, also where the range reaches into the header.
TEST(EditedFile, WritesBackARangeAndTheHeadFollows) {
  TempDir dir;
  const auto file = dir / "smpl0001.wav";
  const auto original = Counting(3000);
  WriteBytes(file, original);
  HeadCacheScope heads;
  ASSERT_EQ(LoadHead(file, 16).size(), 16u);  // remembered before the edit
  EditedFile edit(file);
  ASSERT_EQ(edit.bytes().size(), original.size());
  for (int64_t i = 500; i < 2000; ++i) edit.bytes()[i] = 0xEE;
  edit.bytes()[10] = 0x55;  // outside the range written back: stays in memory only
  edit.WriteBack(500, 1500);
  auto want = original;
  for (size_t i = 500; i < 2000; ++i) want[i] = 0xEE;
  EXPECT_EQ(ReadBytes(file), want);
  EXPECT_EQ(LoadHead(file, kHeadSize), ByteBuffer(std::span<const uint8_t>(want).subspan(0, kHeadSize)));
  EXPECT_THROW(edit.WriteBack(0, 1), Error);  // once only: the file is closed
  EditedFile again(file);
  EXPECT_THROW(again.WriteBack(2900, 200), Error);  // past the end
  EXPECT_THROW(EditedFile(dir / "missing.wav"), Error);
}

// A new file is written whole and its head remembered; one that exists is never replaced.
TEST(EditedFile, NewFilesAreWrittenWholeAndRemembered) {
  TempDir dir;
  HeadCacheScope heads;
  const auto bytes = Counting(2000);
  WriteNewFile(dir / "smpl0002.wav", bytes);
  EXPECT_EQ(ReadBytes(dir / "smpl0002.wav"), bytes);
  WriteBytes(dir / "smpl0002.wav", {1, 2, 3});  // changed behind the layer's back: the memory stays
  EXPECT_EQ(LoadHead(dir / "smpl0002.wav", 4), ByteBuffer(std::span<const uint8_t>(bytes).subspan(0, 4)));
  EXPECT_THROW(WriteNewFile(dir / "smpl0002.wav", Counting(10)), Error);
  EXPECT_EQ(ReadBytes(dir / "smpl0002.wav"), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

// The header memory knows a file under every spelling of its path: a head remembered under one spelling is
// found, patched and forgotten under the others.
TEST(HeadCacheScope, OneFileUnderEverySpellingOfItsPath) {
  TempDir dir;
  std::filesystem::create_directories(dir / "sub");
  const auto file = dir / "smpl0003.wav";
  const std::string folder = dir.path().string();
  const std::vector<std::string> spellings = {file.string(), folder + "//smpl0003.wav", folder + "/./smpl0003.wav",
                                              folder + "/sub/../smpl0003.wav", folder + "/sub/.././smpl0003.wav"};
  for (const std::string& other : spellings) {
    SCOPED_TRACE(other);
    WriteBytes(file, Counting(100));
    HeadCacheScope heads;
    RememberHead(file, ByteBuffer{9, 9, 9, 9});
    EXPECT_EQ(LoadHead(other, 4), (ByteBuffer{9, 9, 9, 9}));
    PatchFile(other, 1, std::vector<uint8_t>{5});
    EXPECT_EQ(LoadHead(file, 4), (ByteBuffer{9, 5, 9, 9}));  // the memory followed the patch
    ForgetHead(other);
    EXPECT_EQ(LoadHead(file, 2), (ByteBuffer{0, 5}));  // from the file now
  }
}

}  // namespace
}  // namespace velunor::sfio
