// Ensoniq sample extraction from instruments made by tests/fixtures/make_ensoniq.py: rows by wavesample
// number, layer delays as leading silence, back-and-forth loops mirrored or kept, the PCM of the fixture's
// big-endian words; and the single-wavesample conversion with its overwrite question.
#include <gtest/gtest.h>

#include "formats/ensoniq/ensoniq_extract.h"
#include <filesystem>

#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/program.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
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
  int32_t Extract(Prompter& prompter, const ByteBuffer& img, SampleNameTable& table, int32_t option = 3) {
    std::string dest = out.path().string() + "/";
    int32_t target = ft::kWav;
    PrompterAsker asker(prompter);
    return ensoniq::ExtractEnsoniqSamples(asker, img, 2, dest, table, target, ExtractOptions::Number(option));
  }
  static std::vector<int16_t> Pcm(const std::string& path) { return testsupport::WavDataWords(path); }
  static int64_t Frames(const std::string& path) {
    return std::atoll(testsupport::Run({"soxi", "-s", path}).out.c_str());
  }
};

TEST_F(EnsoniqExtract, WavesamplesFillTheirRowsWithTheFixturesData) {
  BatchPrompter batch;
  const ByteBuffer img = Inst("slots");
  SampleNameTable table(1, 3);
  ASSERT_EQ(Extract(batch, img, table), kExtractWritten);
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
  ASSERT_EQ(Extract(batch, img, again), kExtractWritten);
  EXPECT_NE(again.Get(1, 0), table.Get(1, 0));
}

TEST_F(EnsoniqExtract, LayerDelayAndBackAndForthLoops) {
  BatchPrompter batch;
  const ByteBuffer img = Inst("delay");
  {
    SampleNameTable table(1, 3);
    ASSERT_EQ(Extract(batch, img, table), kExtractWritten);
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
  ASSERT_EQ(Extract(batch, img, table, 0x800 | 3), kExtractWritten);
  EXPECT_EQ(Frames(table.Get(2, 0)), Frames(table.Get(1, 0)));  // as long as its unlooped neighbour
}

TEST_F(EnsoniqExtract, DataPastTheImageAreSkipped) {
  BatchPrompter batch;
  ByteBuffer img = Inst("slots");
  img.resize(img.size() - 1200);  // cuts into wavesample 5
  SampleNameTable table(1, 3);
  ASSERT_EQ(Extract(batch, img, table), kExtractWritten);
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
    PrompterAsker asker(p);
    EXPECT_EQ(ensoniq::ConvertEnsoniqWavesampleToWAV(asker, dest, ws), kExtractWritten);
  }
  SampleInfo r;
  ASSERT_TRUE(GetWAVInfo(dest + "BIDI.wav", r));
  EXPECT_EQ(r.numLoops, 1);
  EXPECT_EQ(r.LS, 50);
  EXPECT_EQ(r.LE, 150);
  ScriptedPrompter p;
  // Declined: No, and no other name chosen. No "Finished" box follows.
  p.ExpectMessage("exists. Overwrite?", kNo).ExpectFile("", std::nullopt);
  PrompterAsker asker(p);
  EXPECT_EQ(ensoniq::ConvertEnsoniqWavesampleToWAV(asker, dest, ws), kExtractNothing);
  EXPECT_EQ(p.remaining(), 0u);
  EXPECT_EQ(p.asked().size(), 2u);
}

}  // namespace

namespace {

namespace fs = std::filesystem;

// With the switch "SPLITTER" the wavesamples' data go into the splitter's library, once each, and the
// instrument is kept as a stub whose parameter texts stand where the data stood; no sample file is made.
TEST_F(EnsoniqExtract, TheSplitterSwitchKeepsAStubAndTheLibrary) {
  BatchPrompter batch;
  const std::string line = CommandLine();
  SetCommandLine("velunor /SPLITTER");
  const ByteBuffer img = Inst("slots");
  const fs::path lib = DataFolder() / "splitter";
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    SampleNameTable table(1, 3);
    ASSERT_EQ(Extract(batch, img, table), kExtractWritten);
    EXPECT_TRUE(fs::is_empty(out.path()));
    std::vector<fs::path> stubs, data;
    for (const auto& e : fs::directory_iterator(lib)) {
      if (e.path().extension() == ".stub") stubs.push_back(e.path());
      if (e.path().extension() == ".data") data.push_back(e.path());
    }
    ASSERT_EQ(stubs.size(), 1u);
    EXPECT_EQ(stubs[0].filename().string().substr(stubs[0].filename().string().size() - 9), ".wav.stub");
    EXPECT_EQ(data.size(), 3u);  // wavesamples 1, 2 and 5; the second run finds them all known
    const std::vector<uint8_t> stub = testsupport::ReadBytes(stubs[0]);
    // Put the library entries back where their texts stand: the image comes back byte for byte.
    std::string text(stub.begin(), stub.end());
    std::vector<uint8_t> whole;
    size_t at = 0, texts = 0;
    const std::string open = "\\x7F\\x80\\x81\\x82|wn=", close = "\\x82\\x81\\x80\\x7F";
    for (size_t m = text.find(open); m != std::string::npos; m = text.find(open, at)) {
      whole.insert(whole.end(), stub.begin() + static_cast<std::ptrdiff_t>(at), stub.begin() + static_cast<std::ptrdiff_t>(m));
      const size_t end = text.find(close, m);
      ASSERT_NE(end, std::string::npos);
      const std::string params = text.substr(m + open.size(), end - m - open.size());
      const std::string number = params.substr(0, params.find('|'));
      EXPECT_NE(params.find("|bits=16|side=0|invert=1"), std::string::npos) << params;
      const std::vector<uint8_t> entry = testsupport::ReadBytes(lib / (number + ".data"));
      EXPECT_NE(params.find("|wl" + std::to_string(entry.size()) + "|"), std::string::npos) << params;
      whole.insert(whole.end(), entry.begin(), entry.end());
      at = end + close.size();
      ++texts;
    }
    whole.insert(whole.end(), stub.begin() + static_cast<std::ptrdiff_t>(at), stub.end());
    EXPECT_EQ(texts, 3u);
    EXPECT_EQ(whole, img.vec());
    EXPECT_EQ(fs::file_size(lib / "datafiledata.dat"), 12u);
  }
  SetCommandLine(line);
}

}  // namespace
