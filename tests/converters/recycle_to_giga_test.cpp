// ReCycle loops into .gig: one region per slice on key index + 12, the slices' words as pool waves, the
// optional normalisation, and files that are no such loop.
#include <gtest/gtest.h>

#include <filesystem>

#include "formats/giga/gigread.h"
#include "converters/togiga/recycle_to_giga.h"
#include "foundation/settings.h"
#include "foundation/templates.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace velunor;
using namespace velunor::giga;
using namespace velunor::togiga;

namespace {

// Makes ReCycle loops with a Python script, converts them to .gig and compares the pool waves with
// the words in the source file. Make builds the loop, and the tests then run either the probe
// program or the converter directly. SliceBytes reads the source's own slice table, which gives
// the expected bytes independently of the converter. SetUp has to point the template path at
// sampler.dat before a conversion, and TearDown clears it again.
class RecycleToGiga : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTemplateFilePath(testsupport::BinDir() / "sampler.dat");
    SaveOption("NonLoopedFadeOut", "0");
    fs::create_directories(dest_);
  }
  void TearDown() override { SetTemplateFilePath({}); }

  fs::path Make(const std::vector<std::string>& args) {
    // The name is fixed, so outputs are called Loop.gig, and a second call in one test replaces
    // the first file.
    const fs::path out = dir_ / "Loop.rcy";
    std::vector<std::string> argv{"python3", (testsupport::FixturesDir() / "make_recycle.py").string(), out.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto r = testsupport::Run(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return out;
  }
  // Slice n's words (big-endian in the file) as little-endian bytes.
  static std::vector<uint8_t> SliceBytes(const fs::path& rcy, int n) {
    const auto b = testsupport::ReadBytes(rcy);
    // The first chunk follows the 12-byte FORM header. The walk ends only at an APPL chunk, so the
    // file must have one.
    size_t appl = 12;
    while (std::string(b.begin() + static_cast<long>(appl), b.begin() + static_cast<long>(appl) + 4) != "APPL")
      appl += 8 + ((b[appl + 4] << 24) | (b[appl + 5] << 16) | (b[appl + 6] << 8) | b[appl + 7]);
    auto be = [&](size_t at) { return (size_t{b[at]} << 24) | (size_t{b[at + 1]} << 16) | (size_t{b[at + 2]} << 8) | b[at + 3]; };
    // Table entries are 12 bytes long, with the start first and the length four bytes on, both
    // counted in 16-bit words. Slice 5 has its entry at 740 + 60 = 800 from the chunk's start, and
    // a start of 500 means byte 1000 of the file.
    const size_t start = 2 * be(appl + 740 + 12 * static_cast<size_t>(n)), words = be(appl + 744 + 12 * static_cast<size_t>(n));
    std::vector<uint8_t> out;
    for (size_t i = 0; i < words; ++i) {
      out.push_back(b[start + 2 * i + 1]);
      out.push_back(b[start + 2 * i]);
    }
    return out;
  }
  static std::vector<int16_t> Words(const ByteBuffer& d) {
    std::vector<int16_t> w;
    // The bound i + 1 leaves out an odd last byte instead of reading past the end.
    for (size_t i = 0; i + 1 < d.size(); i += 2) w.push_back(static_cast<int16_t>(GetLE(d, static_cast<int64_t>(i), 2)));
    return w;
  }

  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
  fs::path dest_ = dir_ / "out";
};

TEST_F(RecycleToGiga, SlicesPlayOnTheirKeys) {
  const fs::path rcy = Make({"--slices", "0,1,5"});
  const auto r = testsupport::Probe({"giga-convert", rcy.string(), "--dest", dest_.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const fs::path gig = dest_ / "Loop.gig";
  GigFile f(gig.string());
  const GigaPoolTables t = ReadGigaPoolTables(f);
  ASSERT_EQ(t.count, 3);
  // Pool waves are numbered without gaps, while keys keep the slice's own index: wave 2 is slice
  // 5, is named "Loop #003" and sits on key 12 + 5 = 17.
  const int sliceOf[3] = {0, 1, 5};
  for (int i = 0; i < 3; ++i) {
    const GigaWave w = ReadGigaWave(f, t.poolStart + GetGigaPoolOffset(t, i));
    EXPECT_EQ(w.name, "Loop #00" + std::to_string(i + 1));
    EXPECT_EQ(w.loopCount, 0);
    EXPECT_EQ(w.sampleRate, 44100);
    EXPECT_TRUE(std::ranges::equal(ReadGigaWaveData(f, w).span(), SliceBytes(rcy, sliceOf[i]))) << i;
  }
  // The skip leaves the test here, so the checks that need no libgig come before it.
  if (std::string(VELUNOR_GIG_READBACK).empty()) GTEST_SKIP() << "libgig is not installed";
  const auto verify = testsupport::Run({"gigdump", "--verify", gig.string()});
  EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;
  const std::string back = testsupport::Run({VELUNOR_GIG_READBACK, gig.string()}).out;
  for (int i = 0; i < 3; ++i) {
    const std::string key = std::to_string(12 + sliceOf[i]);
    // Low, high and unity are the same key, so each slice sounds on one key at its recorded pitch.
    // The text must follow the readback's field order exactly, since it is searched for as one
    // string.
    const std::string want = "\"region\": " + std::to_string(i) + ", \"dimregion\": 0, \"lo\": " + key + ", \"hi\": " + key +
                             ", \"dimensions\": [], \"sample\": " + std::to_string(i) + ", \"unity\": " + key;
    EXPECT_NE(back.find(want), std::string::npos) << want << "\n" << back;
  }
  const size_t release = back.find("\"eg1Release\": ");
  ASSERT_NE(release, std::string::npos) << back;
  // 14 is the length of the searched label, so the number starts right after it; stod stops at the
  // first character that is no part of it.
  EXPECT_NEAR(std::stod(back.substr(release + 14)), 0.05, 0.001) << back;
}

TEST_F(RecycleToGiga, NormalisationScalesToFullRange) {
  const fs::path rcy = Make({"--slices", "2", "--peak", "16384"});
  BatchPrompter batch;
  PrompterAsker asker(batch);
  GigaConversionRun run(asker);
  // Has to be saved before the converter is called.
  SaveOption("RecycleNormalize", "1");
  ASSERT_EQ(RecycleToGigasampler(rcy.string(), dest_.string() + "/", run, false), kGigaDone) << run.error;
  GigFile f((dest_ / "Loop.gig").string());
  const GigaPoolTables t = ReadGigaPoolTables(f);
  const std::vector<int16_t> w = Words(ReadGigaWaveData(f, ReadGigaWave(f, t.poolStart + GetGigaPoolOffset(t, 0))));
  ASSERT_EQ(w.size(), 100u);
  EXPECT_EQ(w[0], 1);       // 1 x 32767/16384 is cut to 1
  EXPECT_EQ(w[50], 32767);  // the peak
}

TEST_F(RecycleToGiga, NormaliseEdgeCases) {
  struct Case {
    std::vector<int16_t> in, out;
  };
  // The peak is the largest magnitude, and results are cut towards zero. With a peak of 32768,
  // 16384 becomes 16383.5 and is cut to 16383, while 1 falls just below 1 and becomes 0. Silence
  // has no peak to scale by.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}},                      // silence stays
      {{32767, -5, 3}, {32767, -5, 3}},            // already full
      {{-32768, 16384, 1}, {-32767, 16383, 0}},    // a peak of 32768 scales down a little
      {{16384, -16384, 1}, {32767, -32767, 1}},
  };
  for (const Case& c : cases) {
    ByteBuffer d(c.in.size() * 2);
    for (size_t i = 0; i < c.in.size(); ++i) PutLE(d, 2 * static_cast<int64_t>(i), c.in[i], 2);
    // Works in place, so the result is read from the same buffer.
    NormalizeRecycleSlice(d);
    EXPECT_EQ(Words(d), c.out);
  }
}

TEST_F(RecycleToGiga, StereoSliceIsOneTwoChannelWave) {
  const fs::path rcy = Make({"--slices", "3", "--channels", "2", "--frames", "60"});
  BatchPrompter batch;
  PrompterAsker asker(batch);
  GigaConversionRun run(asker);
  ASSERT_EQ(RecycleToGigasampler(rcy.string(), dest_.string() + "/", run, false), kGigaDone) << run.error;
  GigFile f((dest_ / "Loop.gig").string());
  const GigaPoolTables t = ReadGigaPoolTables(f);
  const GigaWave w = ReadGigaWave(f, t.poolStart + GetGigaPoolOffset(t, 0));
  EXPECT_EQ(w.channels, 2);
  // 60 frames of two channels and two bytes.
  EXPECT_EQ(w.dataSize, 240);
}

TEST_F(RecycleToGiga, NotALoopFailsInOneLine) {
  // An unrelated file already in the destination has to survive both failures unchanged.
  const fs::path old = dest_ / "plain.gig";
  testsupport::WriteText(old, "old");
  // A plain AIFF (no APPL chunk) and a truncated slice table.
  const fs::path aif = dir_ / "plain.rcy";
  const fs::path loop = Make({"--slices", "0"});
  auto bytes = testsupport::ReadBytes(loop);
  // 600 bytes end before the slice table, which lies 740 bytes into the APPL chunk.
  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 600);
  testsupport::WriteBytes(dir_ / "cut.rcy", cut);
  // With sox the file is a real AIFF that merely lacks the loop data; without it plain text stands
  // in, and both have to fail in the same way.
  if (testsupport::HaveTool("sox")) {
    ASSERT_EQ(testsupport::Run({"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", "-t", "aiff", aif.string(), "synth", "0.01", "sine",
                                "300"}).exitCode, 0);
  } else {
    testsupport::WriteText(aif, "not an aiff");
  }
  for (const fs::path& p : {aif, dir_ / "cut.rcy"}) {
    const auto r = testsupport::Probe({"giga-convert", p.string(), "--dest", dest_.string()});
    EXPECT_NE(r.exitCode, 0) << p;
    EXPECT_NE(r.out.find("\"result\":1"), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_EQ(testsupport::ReadText(old), "old");
  // Just the old file is left, so neither failed run added a .gig or a temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dest_), fs::directory_iterator()), 1);
}

}  // namespace
