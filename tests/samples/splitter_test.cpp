// The sample splitter: one library entry per distinct block, compared by size and bytes and not by the
// checksum alone, and stubs whose parameter texts stand where their blocks began.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "samples/splitter.h"
#include "support/test_support.h"

namespace {

using namespace velunor;
using testsupport::TempDir;
namespace fs = std::filesystem;

ByteBuffer Bytes(std::initializer_list<uint8_t> b) { return ByteBuffer(b); }

std::string Text(int n, int size, int bits = 16, int invert = 1) {
  return "\\x7F\\x80\\x81\\x82|wn=" + std::to_string(n) + "|wl" + std::to_string(size) + "|bits=" +
         std::to_string(bits) + "|side=0|invert=" + std::to_string(invert) + "\\x82\\x81\\x80\\x7F";
}

int DataFiles(const fs::path& dir) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir)) n += e.path().extension() == ".data";
  return n;
}

class Splitter : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(Splitter, BlockRecordedTwiceIsStoredOnceAndStubsHoldTheTexts) {
  // head, block A (4 bytes), gap, block A again, tail
  const ByteBuffer image = Bytes({'H', 1, 2, 3, 4, 'G', 1, 2, 3, 4, 'T'});
  fs::path stub;
  {
    CSplitterData s(dir_.path());
    s.Bits = 16;
    s.Invert = 1;
    s.FileType = ft::kWav;
    s.AddSplitterParams(image, 1, 4);
    s.AddSplitterParams(image, 6, 4);
    stub = s.CollapseFile(image, "Kit/One");
  }
  EXPECT_EQ(stub.filename(), "Kit_One.wav.stub");
  EXPECT_EQ(DataFiles(dir_.path()), 1);
  EXPECT_EQ(testsupport::ReadBytes(dir_ / "1.data"), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(testsupport::ReadText(stub), "H" + Text(1, 4) + "G" + Text(1, 4) + "T");
  EXPECT_EQ(fs::file_size(dir_ / "datafiledata.dat"), 4u);
  // A later run knows the block: no new entry and the library is not rewritten.
  const auto stamp = fs::last_write_time(dir_ / "datafiledata.dat");
  {
    CSplitterData s(dir_.path());
    s.AddSplitterParams(Bytes({1, 2, 3, 4}), 0, 4);
    s.CollapseFile(Bytes({1, 2, 3, 4}), "Two");
  }
  EXPECT_EQ(DataFiles(dir_.path()), 1);
  EXPECT_EQ(fs::last_write_time(dir_ / "datafiledata.dat"), stamp);
  EXPECT_EQ(fs::file_size(dir_ / "datafiledata.dat"), 4u);
}

// Blocks whose 30-bit sums agree but whose data differ: trailing zero words, permuted words, and a block
// already stored by an earlier run.
TEST_F(Splitter, EqualChecksumsOfDifferentBlocksKeepTheirOwnData) {
  const ByteBuffer image = Bytes({1, 0, 2, 0, /**/ 1, 0, 2, 0, 0, 0, /**/ 2, 0, 1, 0});
  ASSERT_EQ(CSplitterData::Checksum(image, 0, 4), CSplitterData::Checksum(image, 4, 6));
  ASSERT_EQ(CSplitterData::Checksum(image, 0, 4), CSplitterData::Checksum(image, 10, 4));
  {
    CSplitterData s(dir_.path());
    s.AddSplitterParams(image, 0, 4);
    s.AddSplitterParams(image, 4, 6);
    s.AddSplitterParams(image, 10, 4);
    s.CollapseFile(image, "Sums");
  }
  EXPECT_EQ(DataFiles(dir_.path()), 3);
  EXPECT_EQ(testsupport::ReadBytes(dir_ / "2.data"), (std::vector<uint8_t>{1, 0, 2, 0, 0, 0}));
  EXPECT_EQ(testsupport::ReadBytes(dir_ / "3.data"), (std::vector<uint8_t>{2, 0, 1, 0}));
  {
    CSplitterData s(dir_.path());
    const ByteBuffer other = Bytes({0, 0, 1, 0, 2, 0});  // the sum of entry 1, data of none
    s.AddSplitterParams(other, 0, 6);
    const fs::path stub = s.CollapseFile(other, "Later");
    EXPECT_EQ(testsupport::ReadText(stub), Text(4, 6, 0, 0));
  }
  EXPECT_EQ(testsupport::ReadBytes(dir_ / "4.data"), (std::vector<uint8_t>{0, 0, 1, 0, 2, 0}));
  EXPECT_EQ(fs::file_size(dir_ / "datafiledata.dat"), 16u);
}

TEST_F(Splitter, BlocksOutsideTheImageAreRefused) {
  CSplitterData s(dir_.path());
  EXPECT_THROW(s.AddSplitterParams(Bytes({1, 2, 3}), 2, 4), Error);
}

}  // namespace
