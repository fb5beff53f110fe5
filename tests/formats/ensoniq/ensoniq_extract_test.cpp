// Ensoniq sample extraction from instruments made by tests/fixtures/make_ensoniq.py: rows by wavesample
// number, layer delays as leading silence, back-and-forth loops mirrored or kept, the PCM of the fixture's
// big-endian words; and the single-wavesample conversion with its overwrite question.
#include <gtest/gtest.h>

#include "formats/ensoniq/ensoniq_extract.h"
#include "foundation/prompts.h"
#include "samples/fileio.h"
#include "samples/reader.h"
#include "support/test_support.h"

using namespace velunor;

namespace {

class EnsoniqExtract : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
  testsupport::TempDir dir, out;

  ByteBuffer Inst(const std::string& kind) {
    const std::string path = (dir / (kind + ".efe")).string();
    const auto r =
        testsupport::Run({"python3", (testsupport::FixturesDir() / "make_ensoniq.py").string(), "inst", path, kind});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return sfio::LoadWhole(path);
  }
  int32_t Extract(const ByteBuffer& img, SampleNameTable& table, int32_t option = 3) {
    std::string dest = out.path().string() + "/";
    int32_t target = 198;
    return ensoniq::ExtractEnsoniqSamples(img, 2, dest, table, target, ExtractOptions::Number(option));
  }
  static std::vector<int16_t> Pcm(const std::string& path) { return testsupport::WavDataWords(path); }
  static int64_t Frames(const std::string& path) {
    return std::atoll(testsupport::Run({"soxi", "-s", path}).out.c_str());
  }
};

TEST_F(EnsoniqExtract, WavesamplesFillTheirRowsWithTheFixturesData) {
  const ByteBuffer img = Inst("slots");
  SampleNameTable table(1, 3);
  ASSERT_EQ(Extract(img, table), kExtractWritten);
  EXPECT_EQ(table.FilledRows(), (std::vector<size_t>{1, 2, 5}));
  EXPECT_EQ(table.Get(5, 1), "FIVE");
  // The fixture's wavesample 5 data: 500 big-endian words behind its 288-byte header, padded to 16 bytes.
  const std::vector<int16_t> pcm = Pcm(table.Get(5, 0));
  ASSERT_EQ(pcm.size(), 504u);
  int64_t at = -1;
  for (int64_t p = 0; p + 20 <= static_cast<int64_t>(img.size()); ++p)
    if (img[p + 10] == 'F' && img[p + 12] == 'I' && img[p + 14] == 'V' && img[p + 16] == 'E') at = p;
  ASSERT_GT(at, 0);
  for (size_t i = 0; i < 500; i += 37) EXPECT_EQ(pcm[i], GetIntBE(img, at + 288 + 2 * static_cast<int64_t>(i))) << i;
  // A second run into the same folder numbers its files and asks nothing.
  SampleNameTable again(1, 3);
  ASSERT_EQ(Extract(img, again), kExtractWritten);
  EXPECT_NE(again.Get(1, 0), table.Get(1, 0));
}

TEST_F(EnsoniqExtract, LayerDelayAndBackAndForthLoops) {
  const ByteBuffer img = Inst("delay");
  {
    SampleNameTable table(1, 3);
    ASSERT_EQ(Extract(img, table), kExtractWritten);
    const std::string unnamed = table.Get(3, 0);
    EXPECT_TRUE(unnamed.ends_with(" delay.wav")) << unnamed;
    EXPECT_EQ(Frames(unnamed), 600 + 441);
    const std::vector<int16_t> pcm = Pcm(unnamed);
    EXPECT_EQ(std::count(pcm.begin(), pcm.begin() + 441, 0), 441);
    SampleInfo r;
    ASSERT_TRUE(GetWAVInfo(unnamed, r));
    EXPECT_EQ(r.LS, 100 + 441);
    EXPECT_EQ(r.LE, 400 + 441);
    // Back and forth 50..150 (491..591 after the delay) is mirrored: 2 x 592 - 491 frames.
    EXPECT_EQ(Frames(table.Get(2, 0)), 693);
  }
  std::filesystem::remove_all(out.path());
  std::filesystem::create_directories(out.path());
  SampleNameTable table(1, 3);
  ASSERT_EQ(Extract(img, table, 0x800 | 3), kExtractWritten);
  EXPECT_EQ(Frames(table.Get(2, 0)), Frames(table.Get(1, 0)));  // as long as its unlooped neighbour
}

TEST_F(EnsoniqExtract, DataPastTheImageAreSkipped) {
  ByteBuffer img = Inst("slots");
  img.resize(img.size() - 1200);  // cuts into wavesample 5
  SampleNameTable table(1, 3);
  ASSERT_EQ(Extract(img, table), kExtractWritten);
  EXPECT_EQ(table.FilledRows(), (std::vector<size_t>{1, 2}));
}

TEST_F(EnsoniqExtract, WavesampleFileConversionSaysFinishedOnlyAfterWriting) {
  const ByteBuffer img = Inst("delay");
  int64_t at = -1;
  for (int64_t p = 0; p + 20 <= static_cast<int64_t>(img.size()); ++p)
    if (img[p + 10] == 'B' && img[p + 12] == 'I' && img[p + 14] == 'D' && img[p + 16] == 'I') at = p;
  ASSERT_GT(at, 0);
  const ByteBuffer ws = img.Slice(at, 288 + 600);
  const std::string dest = out.path().string() + "/";
  {
    ScriptedPrompter p;
    p.ExpectMessage("Finished converting \"BIDI.wav\"", kOK);
    ScopedPrompter scope(p);
    EXPECT_EQ(ensoniq::ConvertEnsoniqWavesampleToWAV(dest, ws), kExtractWritten);
  }
  SampleInfo r;
  ASSERT_TRUE(GetWAVInfo(dest + "BIDI.wav", r));
  EXPECT_EQ(r.numLoops, 1);
  EXPECT_EQ(r.LS, 50);
  EXPECT_EQ(r.LE, 150);
  ScriptedPrompter p;
  // Declined: No, and no other name chosen. No "Finished" box follows.
  p.ExpectMessage("exists. Overwrite?", kNo).ExpectFile("", std::nullopt);
  ScopedPrompter scope(p);
  EXPECT_EQ(ensoniq::ConvertEnsoniqWavesampleToWAV(dest, ws), kExtractNothing);
  EXPECT_EQ(p.remaining(), 0u);
  EXPECT_EQ(p.asked().size(), 2u);
}

}  // namespace
