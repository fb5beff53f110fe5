// E-mu EOS and E3/ESi sample extraction from the banks of tests/fixtures/make_emu.py: rows by sample number or
// slot, stereo as one file or two numbered halves, PCM equal to the fixture's words, damaged entries skipped.
#include <gtest/gtest.h>

#include "formats/emu/emu_extract.h"
#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "samples/fileio.h"
#include "samples/reader.h"
#include "support/test_support.h"

using namespace velunor;

namespace {

// The fixture's tone: word i of a channel with seed s.
int16_t Tone(int64_t i, int64_t seed) { return static_cast<int16_t>((i * (seed + 3) * 37) % 20000 - 10000); }

// Each test has make_emu.py build a bank, patches bytes of the image in memory where it needs
// damage, extracts into out, and compares the files written with Tone. Banks go into dir, so what
// a test finds or counts in out comes from the extraction alone.
class EmuExtract : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
  testsupport::TempDir dir, out;

  // The bank file behind the 512-byte prefix that the disk reader puts before it.
  ByteBuffer Bank(const std::string& kind) {
    const std::string path = (dir / ("bank." + kind)).string();
    const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_emu.py").string(), kind, path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Byte k of the bank file ends up at img[512 + k]. TocEntry and Chunk add 512 for this reason.
    ByteBuffer img(512);
    const std::string name = "Test Bank";
    for (size_t i = 0; i < name.size(); ++i) img[static_cast<int64_t>(i)] = static_cast<uint8_t>(name[i]);
    img.append(sfio::LoadWhole(path));
    return img;
  }
  // Runs the EOS extractor with a numbered save option: 10 gives one stereo file per pair, 6 gives
  // two mono halves. The destination carries a trailing slash.
  int32_t Eos(Prompter& prompter, const ByteBuffer& img, SampleNameTable& table, int32_t option,
              int32_t target = 198) {
    std::string dest = out.path().string() + "/";
    PrompterAsker asker(prompter);
    return emu::ExtractEOSSamples(asker, img, 2, dest, table, target, ExtractOptions::Number(option));
  }
  static std::vector<int16_t> Pcm(const std::string& path) { return testsupport::WavDataWords(path); }
  // The image offset of the TOC entry of EOS sample number n.
  static int64_t TocEntry(const ByteBuffer& img, int n) {
    // Entries start 20 bytes into the bank and are 32 bytes each: tag at 0, chunk offset at 8,
    // number at 12, name at 14. The scan runs on to the image end, and the first match wins.
    for (int64_t e = 512 + 20; e + 32 <= static_cast<int64_t>(img.size()); e += 32)
      if (img.Slice(e, 4).ToString() == "E3S1" && GetIntBE(img, e + 12) == n) return e;
    return -1;
  }
  // The stored offset counts from the start of the bank file. The sample must still have its
  // entry, since a -1 from TocEntry is not checked here.
  static int64_t Chunk(const ByteBuffer& img, int n) { return 512 + GetBE(img, TocEntry(img, n) + 8); }
};

TEST_F(EmuExtract, StereoIsOneFileForTheFantomAndTwoNumberedHalvesForTheXv5080) {
  BatchPrompter batch;
  const ByteBuffer img = Bank("eos");
  {
    SampleNameTable table(1, 4);
    ASSERT_EQ(Eos(batch, img, table, 10), kExtractWritten);
    const std::string stereo = table.Get(2, 0);
    EXPECT_EQ(testsupport::Run({"soxi", "-c", stereo}).out, "2\n");
    EXPECT_EQ(table.Get(2, 3), "1");
    const std::vector<int16_t> pcm = Pcm(stereo);
    // 200 frames of two interleaved words: even words hold the left channel (seed 2), odd ones the
    // right (seed 9).
    ASSERT_EQ(pcm.size(), 400u);
    for (int64_t i = 0; i < 200; ++i) {
      ASSERT_EQ(pcm[static_cast<size_t>(2 * i)], Tone(i, 2)) << i;
      ASSERT_EQ(pcm[static_cast<size_t>(2 * i + 1)], Tone(i, 9)) << i;
    }
    // A right half has its row 1000 above the left one, so 1002 stays empty when sample 2 is a
    // single file.
    EXPECT_EQ(table.Get(1002, 0), "");
  }
  // Empties the folder so that the numbered files checked below can only come from the second run.
  std::filesystem::remove_all(out.path());
  std::filesystem::create_directories(out.path());
  // The XV-5080 target's emphasis filter is switched off here: the data must stay comparable.
  SaveOption("RolandFilter", "0");
  SampleNameTable table(1, 4);
  ASSERT_EQ(Eos(batch, img, table, 6), kExtractWritten) << testsupport::ReadText(LogPath());
  SaveOption("RolandFilter", "1");
  const std::string o = out.path().string() + "/";
  EXPECT_EQ(table.Get(2, 0), o + "0002.wav");
  // The right half's row is 1000 higher, but its file number is just one higher.
  EXPECT_EQ(table.Get(1002, 0), o + "0003.wav");
  EXPECT_EQ(table.Get(2, 3), "2");
  EXPECT_TRUE(table.Get(1002, 1).ends_with("-R"));
  // Tone(5, 9) is 2220 - 10000 = -7780, while the left channel would give -9075, so swapped halves
  // fail here.
  EXPECT_EQ(Pcm(o + "0003.wav")[5], Tone(5, 9));
  EXPECT_EQ(testsupport::Run({"soxi", "-c", o + "0003.wav"}).out, "1\n");
}

TEST_F(EmuExtract, LoopsReadBackAndRightOnlyTakesTheRightChannel) {
  BatchPrompter batch;
  ByteBuffer img = Bank("eos");
  // The right-only sample's left offsets point nowhere useful: only the right channel may be read.
  const int64_t c = Chunk(img, 3);
  // These offsets inside the chunk are little-endian, unlike the big-endian table of contents.
  PutLE(img, c + 30, 0);
  PutLE(img, c + 38, 6);
  SampleNameTable table(1, 4);
  ASSERT_EQ(Eos(batch, img, table, 3), kExtractWritten);
  const std::vector<int16_t> right = Pcm(table.Get(3, 0));
  // One word per frame: a file that also carried the left channel would hold 240.
  ASSERT_EQ(right.size(), 120u);
  EXPECT_EQ(right[7], Tone(7, 3));
  struct Case {
    int row;
    int32_t frames, ls, le;
  } cases[] = {{1, 300, 20, 250}, {2, 200, 10, 150}, {4, 100, 0, 90}};
  for (const Case& k : cases) {
    SampleInfo r;
    ASSERT_TRUE(GetWAVInfo(table.Get(static_cast<size_t>(k.row), 0), r)) << k.row;
    // SE is expected to equal the frame count, so 300 for row 1 and not the last index 299.
    EXPECT_EQ(r.SE, k.frames) << k.row;
    EXPECT_EQ(r.numLoops, 1) << k.row;
    EXPECT_EQ(r.LS, k.ls) << k.row;
    EXPECT_EQ(r.LE, k.le) << k.row;
  }
  // A second reader, independent of GetWAVInfo, must see the same loop in row 1.
  EXPECT_NE(testsupport::Run({"sndfile-info", table.Get(1, 0)}).out.find("Start :    20  End :   250"),
            std::string::npos);
}

TEST_F(EmuExtract, ColonPrefixedNamesNameTheFileByTheWord) {
  BatchPrompter batch;
  ByteBuffer img = Bank("eos");
  const int64_t e = TocEntry(img, 1);
  const std::string n = "001:PIANO";
  // The name field is 16 bytes padded with spaces: 9 characters here, then 7 blanks.
  for (int i = 0; i < 16; ++i)
    img[e + 14 + i] = static_cast<uint8_t>(i < static_cast<int>(n.size()) ? n[static_cast<size_t>(i)] : ' ');
  SampleNameTable table(1, 4);
  ASSERT_EQ(Eos(batch, img, table, 3), kExtractWritten);
  // Column 0 holds the path, without the "001:" part; column 1 keeps the whole name.
  EXPECT_EQ(table.Get(1, 0), out.path().string() + "/PIANO.wav");
  EXPECT_EQ(table.Get(1, 1), "001:PIANO");
}

// Samples 1, 2 and 4 each get a different fault that must skip only that sample. Sample 5 gets
// just a hostile name and must still be written, and sample 3 stays intact.
TEST_F(EmuExtract, DamagedEntriesAreSkippedWithALogLine) {
  BatchPrompter batch;
  ByteBuffer img = Bank("eos");
  PutBE(img, TocEntry(img, 1) + 8, 0x7FFFFF00);       // the entry points past the bank
  PutLE(img, Chunk(img, 2) + 42, 0x7FFFFFF0);         // the data run past the image end
  // TocEntry searches by number, so sample 4 can no longer be found after this line.
  PutBE(img, TocEntry(img, 4) + 12, 1500, 2);          // a number outside 0..999
  const std::string up = "../x";  // a name that would climb out of the destination
  for (int i = 0; i < 16; ++i)
    img[TocEntry(img, 5) + 14 + i] = static_cast<uint8_t>(i < 4 ? up[static_cast<size_t>(i)] : ' ');
  SampleNameTable table(1, 4);
  ASSERT_EQ(Eos(batch, img, table, 3), kExtractWritten);
  EXPECT_EQ(table.Get(1, 0), "");
  EXPECT_EQ(table.Get(2, 0), "");
  EXPECT_FALSE(table.Get(3, 0).empty());
  ASSERT_FALSE(table.Get(5, 0).empty());
  EXPECT_EQ(std::filesystem::path(table.Get(5, 0)).parent_path(), out.path());
  EXPECT_EQ(table.Get(5, 1), "../x");
  const std::string log = testsupport::ReadText(LogPath());
  EXPECT_NE(log.find("its entry points past the bank; skipped"), std::string::npos);
  EXPECT_NE(log.find("\"Stereo Loop\": its data lie past the image end; skipped"), std::string::npos);
  EXPECT_NE(log.find("its number 1500 lies outside 0..999; skipped"), std::string::npos);
  // The walk is recursive, so a file inside a newly made subfolder would fail the parent check.
  for (const auto& f : std::filesystem::recursive_directory_iterator(out.path()))
    EXPECT_EQ(f.path().parent_path(), out.path()) << f.path();
  // Exactly two entries, samples 3 and 5: a skipped sample leaves no partial file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()), std::filesystem::directory_iterator()), 2);
}

TEST_F(EmuExtract, E3SlotsFillTheirRows) {
  const ByteBuffer img = Bank("e3slots");
  SampleNameTable table(1, 4);
  std::string dest = out.path().string() + "/";
  int32_t target = ft::kWav;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ASSERT_EQ(emu::ExtractESiSamples(asker, img, 2, dest, table, target, ExtractOptions::Number(3)), kExtractWritten);
  // Rows follow the slot index from 0, and the unused slots between 0 and 57 leave their rows
  // empty.
  EXPECT_EQ(table.FilledRows(), (std::vector<size_t>{0, 57}));
  const std::vector<int16_t> mono = Pcm(table.Get(0, 0));
  ASSERT_EQ(mono.size(), 300u);  // (end - start - 4) / 2 frames
  // The last frame shows that the end was cut at the right place: 299 * 13 * 37 = 143819, which
  // wraps to 3819 and gives -6181.
  EXPECT_EQ(mono[299], Tone(299, 10));
  const std::vector<int16_t> stereo = Pcm(table.Get(57, 0));
  ASSERT_EQ(stereo.size(), 1000u);
  EXPECT_EQ(stereo[2 * 499], Tone(499, 7));
  EXPECT_EQ(stereo[2 * 499 + 1], Tone(499, 5));
}

TEST_F(EmuExtract, BankWithoutSamplesWritesNothing) {
  BatchPrompter batch;
  ByteBuffer img = Bank("eos");
  // Spoils the first letter of each tag, so "E3S1" becomes "X3S1" and no entry counts as a sample.
  for (int n = 1; n <= 5; ++n) img[TocEntry(img, n)] = 'X';
  SampleNameTable table(1, 4);
  EXPECT_EQ(Eos(batch, img, table, 3), kExtractNothing);
}

// The probe gets the bare bank file, without the 512-byte prefix that Bank adds, and must list all
// five samples.
TEST_F(EmuExtract, ProbeTakesBankFiles) {
  const std::string path = (dir / "b.eos").string();
  ASSERT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_emu.py").string(), "eos", path}).exitCode, 0);
  const auto r = testsupport::Probe({"extract", path, "--target", "198", "--dest", out.path().string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(testsupport::TsvRows(r.out).size(), 5u);
}

}  // namespace
