// Slice files, slice chunks and ReCycle tables, laid out here from their descriptions.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "samples/fileio.h"
#include "samples/reader.h"
#include "samples/slices.h"
#include "samples_test_util.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "support/test_support.h"

namespace {

using namespace velunor;
using testsupport::TempDir;
namespace fs = std::filesystem;

// Writes the characters alone, with no terminating zero and no length, so a caller whose format
// needs a length has to store it separately.
void Text(ByteBuffer& b, int64_t at, const std::string& s) { b.Write(at, ByteBuffer::FromString(s).span()); }

// A slice file naming wavPath, with the positions (frames) stored XOR grid^2.
ByteBuffer Zgr(const std::string& wavPath, const std::vector<uint32_t>& positions, int32_t grid) {
  // The path starts at 312, so this size leaves 88 zero bytes behind it, whatever its length.
  ByteBuffer b(400 + wavPath.size());
  // With grid 7 the key is 49, so position 100 is stored as 100 ^ 49 = 85 and 0 as 49. There is
  // room for 33 positions before offset 200; further ones would be overwritten by the label.
  for (size_t i = 0; i < positions.size(); ++i)
    PutLE(b, 68 + 4 * static_cast<int64_t>(i), positions[i] ^ static_cast<uint32_t>(grid * grid));
  // Each value sits at a fixed distance from its label: the count directly behind these 9
  // characters, the grid 32 bytes behind its 11-character label, the path length directly behind
  // "Wav Path".
  Text(b, 200, "Positions");
  PutLE(b, 209, static_cast<int64_t>(positions.size()));
  Text(b, 220, "Zero-X Grid");
  PutLE(b, 263, grid);
  Text(b, 300, "Wav Path");
  PutLE(b, 308, static_cast<int64_t>(wavPath.size()));
  Text(b, 312, wavPath);
  return b;
}

// One frame is 2 bytes here, which is why the tests double frame positions to get byte offsets.
SampleInfo Mono() {
  SampleInfo r;
  r.SampleRate = 44100;
  r.Channels = 1;
  r.Bits = 16;
  return r;
}

// GoogleTest builds a new fixture for each test, so every test starts with its own folder.
class Slices : public ::testing::Test {
 protected:
  testsupport::ScopedHome home_;
  TempDir dir_;
};

TEST_F(Slices, SliceFileNamesItsWavAndCutsBetweenPositions) {
  BatchPrompter batch;
  const std::string wav = (dir_ / "hits.wav").string();
  const SampleInfo r = Mono();
  const ByteBuffer data = samplestest::Sine(r, 1000, false);
  samplestest::WriteSample(batch, wav, r, 198, 0, data);
  // The stored path is gone; the file beside the slice file is taken.
  ByteBuffer z = Zgr("C:\\old\\hits.wav", {700, 0, 100, 300, 999}, 7);
  sfio::ReplaceFile(dir_ / "hits.zgr", z.span());
  ByteBuffer bytes;
  EXPECT_EQ(GetZgrWavPath((dir_ / "hits.zgr").string(), bytes), wav);
  EXPECT_EQ(GetZgrPositionCount("", bytes), 5);
  // The grid comes back squared (7 * 7), the form in which it is the XOR key.
  EXPECT_EQ(GetZgrGrid("", bytes), 49);
  // One image names a wav that does not exist, the other is all zeros without labels; both must
  // give an empty path, not an error.
  ByteBuffer gone = Zgr("C:\\old\\none.wav", {1}, 1), none(100);
  EXPECT_EQ(GetZgrWavPath("", gone), "");
  EXPECT_EQ(GetZgrWavPath("", none), "");

  std::vector<std::string> written;
  int32_t type = -1;
  PrompterAsker asker(batch);
  SplitAtStoredSlices(asker, (dir_ / "hits.zgr").string(), written, type, ft::kWav);
  ASSERT_EQ(written.size(), 4u);  // five positions: four slices
  // The positions were stored out of order, so the cuts must follow the sorted values. The last
  // one only closes slice 4: frame 999 belongs to no slice.
  const int64_t bounds[] = {0, 100, 300, 700, 999};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(fs::path(written[i]).filename(), "hits Slice " + std::to_string(i + 1) + ".wav");
    SampleInfo s;
    ASSERT_TRUE(GetWAVInfo(written[i], s));
    EXPECT_EQ(sfio::LoadRange(written[i], s.DataStart, s.DataSize).vec(),
              data.Slice(bounds[i] * 2, (bounds[i + 1] - bounds[i]) * 2).vec());
  }
}

TEST_F(Slices, StrcChunkSlicesAndTheLastRunsToTheEnd) {
  BatchPrompter batch;
  const std::string wav = (dir_ / "loop.wav").string();
  const SampleInfo r = Mono();
  const ByteBuffer data = samplestest::Sine(r, 600, false);
  samplestest::WriteSample(batch, wav, r, 198, 0, data);
  ByteBuffer file = sfio::LoadWhole(wav);
  // A 44-byte head and 32 bytes per slice, 140 in all; the size field holds 132, since it leaves
  // out the tag and itself.
  ByteBuffer strc(44 + 3 * 32);
  Text(strc, 0, "strc");
  PutLE(strc, 4, static_cast<int64_t>(strc.size()) - 8);
  PutLE(strc, 12, 3);
  for (int i = 0; i < 3; ++i) PutLE(strc, 44 + 32 * i, i * 200);
  file.append(strc);
  // The RIFF size must grow with the appended chunk, or the chunk would lie outside the form.
  PutLE(file, 4, static_cast<int64_t>(file.size()) - 8);
  sfio::ReplaceFile(wav, file.span());
  std::vector<std::string> written;
  int32_t type = ft::kWav;
  PrompterAsker asker(batch);
  SplitAtStoredSlices(asker, wav, written, type, ft::kAif);
  ASSERT_EQ(written.size(), 3u);
  SampleInfo last;
  ASSERT_TRUE(GetWAVInfo(written[2], last));
  // The third slice starts at 400 and has no successor, so it takes the remaining 600 - 400
  // frames.
  EXPECT_EQ(last.SE, 200);
  const ByteBuffer got = sfio::LoadRange(written[2], last.DataStart, last.DataSize);
  EXPECT_EQ(GetIntBE(got, 0), GetIntLE(data, 400 * 2));  // swapped into the AIFF's order
  // Without the chunk the file is listed unchanged; other types add nothing.
  const std::string plain = (dir_ / "plain.wav").string();
  samplestest::WriteSample(batch, plain, r, 198, 0, data);
  written.clear();
  type = ft::kWav;
  SplitAtStoredSlices(asker, plain, written, type, ft::kWav);
  EXPECT_EQ(written, std::vector<std::string>{plain});
  type = ft::kPulsarSample;
  SplitAtStoredSlices(asker, plain, written, type, ft::kWav);
  // The list was not cleared before this call, so the one entry is still the plain file from the
  // call above.
  EXPECT_EQ(written.size(), 1u);
}

TEST_F(Slices, RecycleTableRowsCountOnlyUsedEntries) {
  BatchPrompter batch;
  const SampleInfo r = Mono();
  const std::string aif = (dir_ / "beat.aif").string();
  samplestest::WriteSample(batch, aif, r, 199, 0, samplestest::Sine(r, 500, true));
  ByteBuffer image = sfio::LoadWhole(aif);
  // The table starts at 740 with 12 bytes per row, start first and length 4 bytes later. Rows 0
  // and 2 are filled; row 1 stays zero.
  ByteBuffer appl(740 + 128 * 12);
  Text(appl, 0, "APPL");
  PutBE(appl, 4, static_cast<int64_t>(appl.size()) - 8);
  PutBE(appl, 740, 0);
  PutBE(appl, 744, 100);
  PutBE(appl, 740 + 24, 200);
  PutBE(appl, 744 + 24, 50);
  image.append(appl);
  PutBE(image, 4, static_cast<int64_t>(image.size()) - 8);
  const fs::path out = dir_ / "out";
  fs::create_directories(out);
  std::string dest = out.string();
  SampleNameTable table(4, 3);
  int32_t target = ft::kWav;
  PrompterAsker targets(batch);
  EXPECT_EQ(ExtractRecycleSlices(targets, image, 1, dest, table, target, "beat"), kExtractWritten);
  EXPECT_EQ(table.Get(0, 1), "beat #001");
  // The row at 764 is the third in the table but gets number 2, because the empty row before it is
  // not counted.
  EXPECT_EQ(table.Get(1, 1), "beat #002");
  EXPECT_EQ(table.Get(1, 2), "1");
  SampleInfo s;
  ASSERT_TRUE(GetWAVInfo(table.Get(1, 0), s));
  // The length of the second used row, which shows that the file belongs to the slice at 200 and
  // not to the 100-frame one.
  EXPECT_EQ(s.SE, 50);
}

}  // namespace
