// The .gig editing tools on files libgig wrote (make_gig_waves), checked with libgig's own tools (gigdump,
// gigextract), and on small wave images for the cases libgig does not write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "formats/giga/gigedit.h"
#include "foundation/bytebuffer.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "platform/durnix_bind.h"
#include "foundation/status.h"
#include "support/test_support.h"
#include "gig_test_tools.h"

namespace fs = std::filesystem;
using namespace velunor;
using namespace velunor::giga;

namespace {

// Runs each editing tool on a freshly made .gig file and reads the result back with outside
// programs, so the tools are not judged by their own reader. The dump helper gives names, lengths
// and loops, the extract helper gives the sample words, and raw byte comparisons show what else
// moved. Three fixtures make the inputs: plain waves, the same file with a compressed wave, and a
// one-wave file with chosen tunings. Tests of a cancelled or needless edit compare checksums to
// show that the file was left alone.
struct DumpedSample {
  std::string name;
  int channels = 0, frames = 0, loopStart = -1, loopEnd = -1;
};

// The pool samples as gigdump lists them.
std::vector<DumpedSample> GigDumpSamples(const fs::path& gig) {
  const auto r = testsupport::Run({"gigdump", gig.string()});
  // A failed gigdump is noted here but the function goes on, so callers check the number of
  // samples before they index the list.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<DumpedSample> out;
  // The loop part is optional, so groups 3 and 4 stay unmatched for a wave without a loop, and
  // both loop fields keep their -1. The dot does not match a line break, which keeps the lazy gaps
  // within one line of the listing.
  const std::regex line(R"re(Sample \d+\) "([^"]*)".*?(\d+) Channels.*?(?:Start=(\d+), End=(\d+).*?)?Length=(\d+))re");
  for (std::sregex_iterator it(r.out.begin(), r.out.end(), line), end; it != end; ++it) {
    DumpedSample s;
    s.name = (*it)[1];
    s.channels = std::stoi((*it)[2]);
    // The comma joins both assignments into one statement, so the if governs the loop end as well.
    if ((*it)[3].matched) s.loopStart = std::stoi((*it)[3]), s.loopEnd = std::stoi((*it)[4]);
    s.frames = std::stoi((*it)[5]);
    out.push_back(s);
  }
  return out;
}

using gigtest::GigExtract;

uint32_t RiffSize(const fs::path& p) {
  // Reads the little-endian size at offset 4. In a well-formed file it equals the file size less
  // the 8 header bytes, which is what the callers compare it with.
  const auto b = testsupport::ReadBytes(p);
  return b[4] | b[5] << 8 | b[6] << 16 | static_cast<uint32_t>(b[7]) << 24;
}

// Replaces every occurrence of a text in a file by one of the same length.
void PatchText(const fs::path& p, const std::string& from, const std::string& to) {
  auto b = testsupport::ReadBytes(p);
  std::string s(b.begin(), b.end());
  // The replacement removes to.size() bytes, so both texts must be equally long; otherwise chunks
  // after the name would shift and their sizes would no longer fit.
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1)) s.replace(at, to.size(), to);
  testsupport::WriteBytes(p, std::vector<uint8_t>(s.begin(), s.end()));
}

// Byte positions where two files (over the shorter length) differ.
std::vector<size_t> DifferingBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  std::vector<size_t> out;
  // A tail that just one file has is not reported, so callers that care about growth check the
  // sizes themselves.
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (a[i] != b[i]) out.push_back(i);
  return out;
}

bool HasTemporaryFile(const fs::path& dir) {
  // The editing tools must leave no file beginning with ".~" beside the target, either after
  // success or after a cancel.
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().starts_with(".~")) return true;
  return false;
}

// Gives each test its own waves.gig in a temporary folder: a stereo wave first, then the looped
// mono wave LoopTone. Tests may edit gig_ freely, because the next test gets a new one.
class GigEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string(VELUNOR_MAKE_GIG_WAVES).empty()) GTEST_FAIL() << "libgig fixture program not built";
    if (!testsupport::HaveTool("gigdump") || !testsupport::HaveTool("gigextract")) GTEST_SKIP() << "gigtools missing";
    gig_ = dir_ / "waves.gig";
    ASSERT_EQ(testsupport::Run({VELUNOR_MAKE_GIG_WAVES, gig_.string()}).exitCode, 0);
  }
  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
  fs::path gig_;
};

TEST_F(GigEdit, CutNineShortensEveryWaveAndMovesItsLoop) {
  // The colon gives the renaming step something to replace. The new name has the same 8
  // characters, and the test expects Loop_one at the end.
  PatchText(gig_, "LoopTone", "Loop:one");
  // The sample words must be taken before the cut, since the tool changes the file in place.
  const auto before = GigExtract(gig_, dir_ / "before");
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const GigaEditResult r = CutNineAndRenameGiga(asker, gig_.string());
  EXPECT_TRUE(r.changed) << r.message;
  const auto samples = GigDumpSamples(gig_);
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_EQ(samples[0].channels, 2);
  EXPECT_EQ(samples[0].frames, 991);  // 9 frames, not 9 x channels
  // The mono wave had 777 frames and a loop from 100 to 599; taking off 9 gives 768, 91 and 590.
  EXPECT_EQ(samples[1].frames, 768);
  EXPECT_EQ(samples[1].loopStart, 91);
  EXPECT_EQ(samples[1].loopEnd, 590);
  EXPECT_EQ(samples[1].name, "Loop_one");
  const auto after = GigExtract(gig_, dir_ / "after");
  ASSERT_EQ(after.size(), 2u);
  // The words are interleaved, so 9 stereo frames are 18 words, while the mono wave below loses 9.
  EXPECT_EQ(after[0], std::vector<int16_t>(before[0].begin() + 18, before[0].end()));
  EXPECT_EQ(after[1], std::vector<int16_t>(before[1].begin() + 9, before[1].end()));
  // Shortening the waves must also lower the outer RIFF size.
  EXPECT_EQ(RiffSize(gig_), fs::file_size(gig_) - 8);
  EXPECT_FALSE(HasTemporaryFile(dir_.path()));
}

TEST_F(GigEdit, CancelAfterTheFirstWaveLeavesTheFileAsItWas) {
  const std::string sha = testsupport::Sha256(gig_);
  ScriptedPrompter script;
  // The cancel leads to one question containing "continue", and the answer No confirms the stop.
  script.ExpectMessage("continue", kNo);
  PrompterAsker asker(script);
  const GigaEditResult r = CutNineAndRenameGiga(asker, gig_.string(), [](int32_t done) {
    // The callback raises the flag once one wave is done, so the cancel arrives when part of the
    // work already exists.
    if (done == 1) SetCancelFlag(true);
  });
  EXPECT_TRUE(r.cancelled);
  EXPECT_FALSE(r.changed);
  EXPECT_EQ(testsupport::Sha256(gig_), sha);
  EXPECT_FALSE(HasTemporaryFile(dir_.path()));
  // The early exit must still close each status level that the tool opened.
  EXPECT_EQ(StatusNestingCount(), 0);
}

TEST_F(GigEdit, CutNineThroughTheProbeAndOnAnUnwritableFile) {
  BatchPrompter batch;
  const auto r = testsupport::Probe({"giga-cut9", gig_.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\"changed\": true"), std::string::npos) << r.out;
  EXPECT_EQ(GigDumpSamples(gig_)[1].frames, 768);
  // A file the user may not write is reported and skipped, its permissions untouched.
  fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
  // The folder stays open for reading and entering, and the file for reading, so the missing write
  // permission is what stops the edit.
  fs::permissions(gig_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // A superuser may write in spite of the mode bits, so this part has to run without those rights.
  EXPECT_TRUE(testsupport::RunUnprivileged([&] {
    PrompterAsker asker(batch);
    const GigaEditResult u = CutNineAndRenameGiga(asker, gig_.string());
    EXPECT_TRUE(!u.changed && !u.message.empty()) << u.message;
  }));
  // Still 768 from the probe run; a second cut would have left 759.
  EXPECT_EQ(GigDumpSamples(gig_)[1].frames, 768);
  EXPECT_EQ(fs::status(gig_).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// A wave image: fmt with channels and bits, data of frames, a one-loop smpl.
ByteBuffer WaveImage(int channels, int bits, int frames, int loopStart, int loopEnd, bool looped) {
  // Bytes in one frame: two channels of 16 bits give 4.
  const int align = channels * bits / 8;
  const int size = frames * align;
  // The sum follows the layout: 12 bytes of list header, 24 for fmt, 8 for the data header, the
  // data with its pad byte, and 68 for smpl, which is 8 of header and 60 of content.
  ByteBuffer w(12 + 24 + 8 + size + (size & 1) + 68);
  auto tag = [&](int64_t at, const char* t) {
    for (int i = 0; i < 4; ++i) w[at + i] = static_cast<uint8_t>(t[i]);
  };
  tag(0, "LIST");
  PutLE(w, 4, static_cast<int64_t>(w.size()) - 8);
  tag(8, "wave");
  tag(12, "fmt ");
  PutLE(w, 16, 16);
  PutLE(w, 20, 1, 2);
  PutLE(w, 22, channels, 2);
  PutLE(w, 24, 44100);
  PutLE(w, 32, align, 2);
  PutLE(w, 34, bits, 2);
  tag(36, "data");
  PutLE(w, 40, size);
  // Counting bytes make each place recognisable, so a cut of the wrong length shows in the first
  // byte that remains.
  for (int i = 0; i < size; ++i) w[44 + i] = static_cast<uint8_t>(i);
  // Chunks start at even offsets, so data of odd size pushes smpl one byte further.
  const int64_t smpl = 44 + size + (size & 1);
  tag(smpl, "smpl");
  PutLE(w, smpl + 4, 60);
  // The loop bounds are written even when the count is 0, so the test can see that an unused loop
  // keeps its numbers.
  PutLE(w, smpl + 36, looped ? 1 : 0);
  PutLE(w, smpl + 52, loopStart);
  PutLE(w, smpl + 56, loopEnd);
  return w;
}

// Checks the frame cut on images in memory. A cut of 9 from 100 mono 16-bit frames leaves 91 * 2 =
// 182 bytes, and a loop start of 5 stops at 0 instead of becoming -4.
TEST(GigWaveCut, DropsWholeFramesAndMovesTheLoopNotBelowZero) {
  struct Case {
    int channels, bits, frames, loopStart, loopEnd;
    bool looped, cut;
    int64_t dataSize;
    int32_t newStart, newEnd;
  } cases[] = {
      {1, 16, 100, 20, 50, true, true, 182, 11, 41},
      {2, 16, 100, 20, 50, true, true, 364, 11, 41},
      {1, 8, 20, 5, 15, true, true, 11, 0, 6},     // odd data size: pad byte, smpl found by tag
      {1, 16, 100, 20, 50, false, true, 182, 20, 50},  // no loop: the loop fields stay
      {2, 16, 9, 0, 8, true, false, 36, 0, 8},      // 9 frames or fewer stay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.channels) + "ch " + std::to_string(c.bits) + "bit " + std::to_string(c.frames));
    ByteBuffer w = WaveImage(c.channels, c.bits, c.frames, c.loopStart, c.loopEnd, c.looped);
    // The copy has to be made before the cut, which changes the buffer itself.
    const ByteBuffer old = w;
    EXPECT_EQ(CutGigaWaveFrames(w, 9), c.cut);
    EXPECT_EQ(GetLE(w, 40), c.dataSize);
    EXPECT_EQ(GetLE(w, 4) + int64_t{8}, static_cast<int64_t>(w.size()));
    // For the 8-bit case this is 44 + 11 + 1 = 56, past the pad byte.
    const int64_t smpl = 44 + c.dataSize + (c.dataSize & 1);
    // Stops here if the chunk would lie outside the buffer, since the reads below index into it.
    ASSERT_TRUE(w.Contains(smpl, 60));
    EXPECT_EQ(w[smpl], 's');
    EXPECT_EQ(GetLE(w, smpl + 52), c.newStart);
    EXPECT_EQ(GetLE(w, smpl + 56), c.newEnd);
    if (c.cut) {
      // The first byte left must be the one that stood 9 frames further on, 36 bytes for 16-bit
      // stereo.
      EXPECT_EQ(w[44], old[44 + 9 * c.channels * c.bits / 8]);
    }
  }
}

}  // namespace

namespace {

// Extends the plain fixture: plain_ keeps the file as libgig wrote it and gig_ becomes the version
// with a compressed wave. The script also writes sine.raw, which serves as the expected sound.
class GigDecompress : public GigEdit {
 protected:
  void SetUp() override {
    GigEdit::SetUp();
    // A failure or skip in the base SetUp returns from that function alone, so without this test
    // the rename would run on a missing file.
    if (HasFailure() || IsSkipped()) return;
    plain_ = dir_ / "plain.gig";
    fs::rename(gig_, plain_);
    const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_gig_compressed.py").string(),
                                     plain_.string(), gig_.string(), (dir_ / "sine.raw").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The library path is a setting of the whole process, which is why TearDown clears it again.
    durnix::SetDurnixLibrary(testsupport::BinDir() / "libdurnix.so");
  }
  void TearDown() override { durnix::SetDurnixLibrary({}); }
  fs::path plain_;
};

TEST_F(GigDecompress, DecodesTheCompressedWaveAndKeepsTheOthersInPlace) {
  const auto before = testsupport::ReadBytes(gig_);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const GigaEditResult r = DecompressGigaFile(asker, gig_.string());
  EXPECT_TRUE(r.changed) << r.message;
  EXPECT_EQ(r.waves, 1);
  const auto after = testsupport::ReadBytes(gig_);
  // The head, the instruments, the pool table and the first (plain) wave are where they were; only the
  // RIFF and pool list sizes before the second wave changed.
  const std::string text(before.begin(), before.end());
  // A wave list begins with LIST, a 4-byte size and the word wave, so the last "wave" before the
  // name, less 8, is the start of the second wave.
  const size_t secondWave = text.rfind("wave", text.find("LoopTone")) - 8;
  // The pool list's size field lies in the 4 bytes just ahead of its type word.
  const size_t poolSize = text.find("wvpl") - 4;
  const std::vector<size_t> sizes = {4, 5, 6, 7, poolSize, poolSize + 1, poolSize + 2, poolSize + 3};
  std::vector<size_t> changed;
  for (size_t at : DifferingBytes(before, after))
    if (at < secondWave) changed.push_back(at);
  for (size_t at : changed) EXPECT_TRUE(std::count(sizes.begin(), sizes.end(), at)) << at;
  const auto samples = GigDumpSamples(gig_);
  ASSERT_EQ(samples.size(), 2u);
  // Length and loop are those of the plain LoopTone, so decoding keeps every frame.
  EXPECT_EQ(samples[1].frames, 777);
  EXPECT_EQ(samples[1].loopStart, 100);
  EXPECT_EQ(samples[1].loopEnd, 599);
  const std::string dump = testsupport::Run({"gigdump", gig_.string()}).out;
  EXPECT_EQ(dump.find("Compressed=true"), std::string::npos);
  const auto words = GigExtract(gig_, dir_ / "out");
  ASSERT_EQ(words.size(), 2u);
  const auto sine = testsupport::ReadBytes(dir_ / "sine.raw");
  std::vector<int16_t> expected(sine.size() / 2);
  // Joins each pair of bytes, low byte first, into a signed 16-bit sample.
  for (size_t k = 0; k < expected.size(); ++k) expected[k] = static_cast<int16_t>(sine[2 * k] | sine[2 * k + 1] << 8);
  EXPECT_EQ(words[1], expected);
  EXPECT_EQ(RiffSize(gig_), fs::file_size(gig_) - 8);
  // No trace of the compressed data's chunk tag may remain in the file.
  EXPECT_EQ(std::string(after.begin(), after.end()).find("ewav"), std::string::npos);
}

TEST_F(GigDecompress, PlainFileAndCancelLeaveTheBytes) {
  const std::string plainSha = testsupport::Sha256(plain_);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  // With nothing compressed, the tool reports no change and the checksum must stay the same.
  const GigaEditResult plain = DecompressGigaFile(asker, plain_.string());
  EXPECT_FALSE(plain.changed);
  EXPECT_EQ(testsupport::Sha256(plain_), plainSha);
  const std::string sha = testsupport::Sha256(gig_);
  ScriptedPrompter script;
  script.ExpectMessage("continue", kNo);
  PrompterAsker scripted(script);
  // The flag goes up after the first wave, so the tool must drop its partial result and keep the
  // file.
  const GigaEditResult r = DecompressGigaFile(scripted, gig_.string(), [](int32_t done) {
    if (done == 1) SetCancelFlag(true);
  });
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(testsupport::Sha256(gig_), sha);
  EXPECT_FALSE(HasTemporaryFile(dir_.path()));
}

TEST(GigWaveDecode, PlainWaveStaysAsItIs) {
  ByteBuffer w = WaveImage(1, 16, 40, 0, 10, true);
  ByteBuffer plain = w;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  EXPECT_FALSE(DecodeGigaWave(asker, plain));
  // Returning false is not enough; the buffer itself must be unchanged too.
  EXPECT_EQ(plain, w);
}

}  // namespace

namespace {

TEST_F(GigEdit, ReplacingNamesTouchesOnlyTheNamesTheSettingPicks) {
  SaveOption("RenameBitmap", "4");
  const auto before = testsupport::ReadBytes(gig_);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  // The list is read in pairs, find then replace: "a" becomes "4" and "Tone" becomes "Hum".
  const GigaEditResult r = AdjustGigaNames(asker, gig_.string(), {"a", "4", "Tone", "Hum"}, 1);
  EXPECT_TRUE(r.changed);
  const auto after = testsupport::ReadBytes(gig_);
  // LoopHum is one character shorter than LoopTone, yet the file keeps its length because the name
  // field has a fixed size.
  ASSERT_EQ(after.size(), before.size());
  const auto samples = GigDumpSamples(gig_);
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_EQ(samples[0].name, "StereoP4d");
  EXPECT_EQ(samples[1].name, "LoopHum");
  // Every changed byte lies in the 64-byte name of a wave (the instrument "Waves" and group "Pads" stay).
  const std::string text(before.begin(), before.end());
  // These offsets come from the text before the edit, since the names no longer match afterwards.
  const size_t pad = text.find("StereoPad"), tone = text.find("LoopTone");
  for (size_t at : DifferingBytes(before, after))
    EXPECT_TRUE((at >= pad && at < pad + 64) || (at >= tone && at < tone + 64)) << at;
  const std::string dump = testsupport::Run({"gigdump", gig_.string()}).out;
  // Both names contain an "a", so they would read differently if the setting had let the tool
  // change them.
  EXPECT_NE(dump.find("\"Waves\""), std::string::npos);
  EXPECT_NE(dump.find("\"Pads\""), std::string::npos);
}

TEST_F(GigEdit, ShorteningAsksOnlyForNamesOverTwentySevenCharacters) {
  const std::string longName = "StereoPadWithAVeryLongName0123";    // 30
  const std::string fits = "LoopToneWithAName4567890123";         // 27
  ASSERT_EQ(longName.size(), 30u);
  ASSERT_EQ(fits.size(), 27u);
  // The pattern takes in the zero bytes behind the name, 9 + 21 = 30, so the longer name fits
  // without moving anything. The next line does the same with 8 + 19 = 27.
  PatchText(gig_, std::string("StereoPad") + std::string(21, '\0'), longName);
  PatchText(gig_, std::string("LoopTone") + std::string(19, '\0'), fits);
  // Makes sure that the patch took hold, as a pattern without a match would silently leave the
  // file alone.
  ASSERT_EQ(GigDumpSamples(gig_)[0].name, longName);
  ScriptedPrompter script;
  // The script holds a single answer, meant for the name of 30 characters. The name of exactly 27
  // must pass without a question.
  script.ExpectInput("greater that 27", std::string("Short Pad"));
  PrompterAsker asker(script);
  const GigaEditResult r = AdjustGigaNames(asker, gig_.string(), {}, 0);
  EXPECT_TRUE(r.changed);
  const auto samples = GigDumpSamples(gig_);
  EXPECT_EQ(samples[0].name, "Short Pad");
  EXPECT_EQ(samples[1].name, fits);
}

}  // namespace

namespace {

// Builds a .gig file around one second of a 440 Hz sine, with an instrument tune and a sub-region
// tune in cents and, if asked, a loop. The resampling tests rely on the known length of 44100
// frames and the known pitch.
class GigTune : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string(VELUNOR_MAKE_GIG_TUNE).empty()) GTEST_FAIL() << "libgig fixture program not built";
    if (!testsupport::HaveTool("gigdump") || !testsupport::HaveTool("sox")) GTEST_SKIP() << "gigtools or sox missing";
    const auto r = testsupport::Run({"sox", "-n", "-r", "44100", "-b", "16", "-c", "1", "-e", "signed",
                                     (dir_ / "sine.raw").string(), "synth", "1", "sine", "440", "gain", "-6"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    durnix::SetDurnixLibrary(testsupport::BinDir() / "libdurnix.so");
  }
  void TearDown() override { durnix::SetDurnixLibrary({}); }
  fs::path Make(int instrumentTune, int subTune, bool loop = false) {
    // The name is fixed, so a second call within one test would replace the first file.
    const fs::path gig = dir_ / "tune.gig";
    std::vector<std::string> argv = {VELUNOR_MAKE_GIG_TUNE, gig.string(), (dir_ / "sine.raw").string(),
                                     std::to_string(instrumentTune), std::to_string(subTune)};
    // Both bounds belong to the loop, so 10000 to 29999 is 20000 frames.
    if (loop) argv.insert(argv.end(), {"--loop", "10000", "29999"});
    // An ASSERT needs a function that returns void, so a failure here is recorded and the path is
    // returned all the same.
    EXPECT_EQ(testsupport::Run(argv).exitCode, 0);
    return gig;
  }
  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
};

TEST_F(GigTune, FineTuneMovesIntoTheWave) {
  const fs::path gig = Make(0, 100, true);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const GigaEditResult r = AdjustGigaTuning(asker, gig.string());
  ASSERT_TRUE(r.changed) << r.message;
  EXPECT_EQ(r.waves, 1);
  const auto samples = GigDumpSamples(gig);
  ASSERT_EQ(samples.size(), 1u);
  // Playing 100 cents higher at the same rate needs fewer frames: the ratio is about 0.9439, which
  // turns 44100 into about 41625 and the loop into about 9439 to 28315.
  const double ratio = std::pow(2.0, -100.0 / 1200.0);
  EXPECT_NEAR(samples[0].frames, 44100 * ratio, 44100 * ratio * 0.001);
  EXPECT_NEAR(samples[0].loopStart, 10000 * ratio, 2);
  EXPECT_NEAR(samples[0].loopEnd, 29999 * ratio, 2);
  const std::string back = testsupport::Run({VELUNOR_GIG_READBACK, gig.string()}).out;
  // The tune must be gone from the sub-region, otherwise it would be applied on top of the
  // resampled wave.
  EXPECT_EQ(back.find("\"fine\": 100"), std::string::npos) << back;
  EXPECT_NE(back.find("\"fine\": 0"), std::string::npos) << back;
  const auto words = GigExtract(gig, dir_ / "out");
  ASSERT_EQ(words.size(), 1u);
  fs::path wav;
  // The folder holds a single extracted wave, so whichever entry the loop ends on is the right
  // one.
  for (const auto& e : fs::directory_iterator(dir_ / "out")) wav = e.path();
  const auto stat = testsupport::Run({"sox", wav.string(), "-n", "stat"});
  // sox prints its statistics to the error stream. The label is 18 characters long, which is where
  // the number is cut out below.
  const size_t at = stat.err.find("Rough   frequency:");
  ASSERT_NE(at, std::string::npos) << stat.err;
  // One semitone above 440 Hz is 440 * 2^(1/12) = 466.16 Hz.
  EXPECT_NEAR(std::stod(stat.err.substr(at + 18)), 466.16, 2.0);
}

TEST_F(GigTune, InstrumentAndSubRegionTunesAdd) {
  // 40 from the instrument and 60 from the sub-region make the same 100 cents as in the test
  // before, hence the same ratio.
  const fs::path gig = Make(40, 60);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ASSERT_TRUE(AdjustGigaTuning(asker, gig.string()).changed);
  const double ratio = std::pow(2.0, -100.0 / 1200.0);
  EXPECT_NEAR(GigDumpSamples(gig)[0].frames, 44100 * ratio, 44100 * ratio * 0.001);
  const std::string dump = testsupport::Run({"gigdump", gig.string()}).out;
  EXPECT_EQ(dump.find("FineTune=60"), std::string::npos);
  // A second run finds nothing left to move.
  const std::string sha = testsupport::Sha256(gig);
  // This also shows that both tunes were cleared, as any remainder would resample the wave again.
  EXPECT_FALSE(AdjustGigaTuning(asker, gig.string()).changed);
  EXPECT_EQ(testsupport::Sha256(gig), sha);
}

// The loop start and length of every sub-region (3ewl list: loop count at 36, start at 48, length at 52).
std::vector<std::pair<uint32_t, uint32_t>> SubRegionLoops(const fs::path& gig) {
  const auto b = testsupport::ReadBytes(gig);
  const std::string text(b.begin(), b.end());
  auto u32 = [&](size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24; };
  std::vector<std::pair<uint32_t, uint32_t>> out;
  // The list type stands 8 bytes after the start of its LIST header, so at - 8 is the base of the
  // offsets. The test for at >= 8 comes first because the unsigned subtraction would wrap around,
  // and lists with a loop count of 0 are passed over.
  for (size_t at = text.find("3ewl"); at != std::string::npos; at = text.find("3ewl", at + 1))
    if (at >= 8 && text.compare(at - 8, 4, "LIST") == 0 && u32(at - 8 + 36) > 0)
      out.emplace_back(u32(at - 8 + 48), u32(at - 8 + 52));
  return out;
}

TEST_F(GigTune, CutNineMovesTheSubRegionLoopsBack) {
  const fs::path gig = Make(0, 0, true);
  using Loops = std::vector<std::pair<uint32_t, uint32_t>>;
  ASSERT_EQ(SubRegionLoops(gig), (Loops{{10000, 20000}, {10000, 20000}}));
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ASSERT_TRUE(CutNineAndRenameGiga(asker, gig.string()).changed);
  // The start moves back by 9 frames and the length stays, so each loop still covers the same
  // sound. The wave's own loop start must move along with it.
  EXPECT_EQ(SubRegionLoops(gig), (Loops{{9991, 20000}, {9991, 20000}}));
  EXPECT_EQ(GigDumpSamples(gig)[0].loopStart, 9991);
}

TEST_F(GigTune, TotalsOfZeroLeaveTheFile) {
  // Neither tune is zero, but their sum is, so the decision has to rest on the total.
  const fs::path gig = Make(10, -10);
  const std::string sha = testsupport::Sha256(gig);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const GigaEditResult r = AdjustGigaTuning(asker, gig.string());
  EXPECT_FALSE(r.changed);
  EXPECT_EQ(testsupport::Sha256(gig), sha);
}

}  // namespace
