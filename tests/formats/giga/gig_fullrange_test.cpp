// The full-range region of a one-wave instrument: the record's layout and libgig's reading of a whole file
// built around it, for a mono, a looped mono and a looped stereo wave.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>

#include "formats/giga/gig_fullrange.h"
#include "formats/giga/gigpool.h"
#include "formats/giga/gigread.h"
#include "formats/giga/gigwrite.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/templates.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace velunor;
using namespace velunor::giga;

namespace {

// Loop points are frame numbers and loopEnd is included in the loop, so 100 to 899 is a loop of
// 800 frames.
struct FullRangeCase {
  const char* name;
  int channels;
  int loopStart;  // -1: unlooped
  int loopEnd;
};

// MakePool writes a one-wave sample pool, and the test builds a .gig file around it step by step.
// The parameter decides channels and loop, so one test body covers all three waves.
class GigFullRange : public ::testing::TestWithParam<FullRangeCase> {
 protected:
  void SetUp() override { SetTemplateFilePath(testsupport::BinDir() / "sampler.dat"); }
  void TearDown() override { SetTemplateFilePath({}); }

  // A pool with one 1000-frame wave; returns its table.
  ByteBuffer MakePool(const FullRangeCase& c) {
    ByteBuffer trailer, table(16);
    InitGigaSamplePool(trailer, table);
    // The descriptor closes when MakePool returns, before the writer functions are given the
    // pool's path.
    UniqueFd fd = OpenOrThrow(pool_, O_RDWR | O_CREAT | O_TRUNC, "test");
    int64_t position = 1;
    ByteBuffer data(static_cast<size_t>(1000 * c.channels * 2));
    // Fills the wave with a ramp that starts at -2000 and rises by 2 per sample: mono ends at -2,
    // and stereo, with twice the samples, at 1998.
    for (size_t i = 0; i < data.size(); i += 2) PutLE(data, static_cast<int64_t>(i), static_cast<int>(i % 4000) - 2000, 2);
    ByteBuffer head = MakeGigaWaveHead(static_cast<int64_t>(data.size()));
    SetGigaWaveFormat(head, c.channels, 44100);
    SetGigaSampleName(head, c.name);
    // The sample period in nanoseconds: 1000000000 / 44100 is 22675 in whole numbers.
    PutLE(trailer, 16, 1000000000 / 44100);
    // The key stored with the wave is 48, while the region record and libgig are both expected to
    // show 60, twelve higher.
    trailer[20] = 48;
    // Offset 36 holds the number of loops, 52 the first frame and 56 the last. Without a loop
    // these bytes stay as InitGigaSamplePool left them.
    if (c.loopStart >= 0) {
      trailer[36] = 1;
      PutLE(trailer, 52, c.loopStart);
      PutLE(trailer, 56, c.loopEnd);
    }
    AddGigaPoolSample(asker_, fd.get(), table, position, head, data, trailer);
    return table;
  }

  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
  // Built from dir_, so both paths have to stay declared below it.
  fs::path gig_ = dir_ / "one.gig";
  fs::path pool_ = dir_ / "pool.tmp";
  // The asker the pool entries and region records are written for (their status goes nowhere).
  BatchPrompter askerPrompter_;
  PrompterAsker asker_{askerPrompter_};
};

TEST_P(GigFullRange, OneRegionOverEveryKeyAndVelocity) {
  const FullRangeCase& c = GetParam();
  SaveOption("NonLoopedFadeOut", "0");
  ByteBuffer table = MakePool(c);
  GigaInfo info;
  InitGigaInfo(info, "Inst 0");
  WriteGigaHeader(gig_, info);
  const int64_t at = AppendGigaInstrument(gig_, "Inst 0");
  AppendGigaRegionList(gig_);
  // The file size before the append is where the region record will start; the checks below cut
  // the record out from there.
  const int64_t regionAt = static_cast<int64_t>(fs::file_size(gig_));
  EXPECT_EQ(WriteGigaFullRangeRegion(asker_, gig_, c.channels, pool_, table), c.channels == 2 ? 1 : 2);

  // The record as appended: 288 + 204 per sub-region + the 30-byte dimension head.
  const auto bytes = testsupport::ReadBytes(gig_);
  ByteBuffer b{std::vector<uint8_t>(bytes.begin() + regionAt, bytes.end())};
  const int n = c.channels == 2 ? 2 : 1;
  // 288 + 204 + 30 = 522 bytes for mono and 288 + 408 + 30 = 726 for stereo. The size field at
  // offset 4 leaves out its own 8-byte chunk head.
  ASSERT_EQ(static_cast<int64_t>(b.size()), 288 + 204 * n + 30);
  EXPECT_EQ(GetLE(b, 4), static_cast<int32_t>(b.size()) - 8);
  EXPECT_EQ(GetLE(b, 20, 2), 0);
  EXPECT_EQ(GetLE(b, 22, 2), 127);
  EXPECT_EQ(b[26], 127);
  EXPECT_EQ(b[104], n);
  // Read as little-endian bytes, 0x01000180 starts with 0x80 = 128, the dimension's type, and 1,
  // its number of bits. One bit gives the two zones, which libgig reports as [128, 1, 2].
  EXPECT_EQ(GetLE(b, 108), c.channels == 2 ? 0x01000180 : 0);
  EXPECT_EQ(GetLE(b, 280), n * 204 + 4);
  for (int k = 0; k < n; ++k) {
    // Both sub-regions point at wave 0: a stereo wave is one pool entry used twice, not two
    // entries.
    EXPECT_EQ(GetLE(b, 148 + 4 * k), 0);
    EXPECT_EQ(b[288 + 204 * k + 24], 60);
    EXPECT_EQ(b[288 + 204 * k + 188], 127);
  }

  FinishGigaInstrument(gig_, at, 1, 0, 0, true);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ASSERT_TRUE(FinishGigaFile(asker, gig_, {}, table, pool_, "", true));

  // The checks of the record's bytes have already run by now; without libgig only the read-back
  // and the loop checks that follow are skipped.
  if (std::string(VELUNOR_GIG_READBACK).empty()) GTEST_SKIP() << "libgig is not installed";
  const auto verify = testsupport::Run({"gigdump", "--verify", gig_.string()});
  EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;
  const auto back = testsupport::Run({VELUNOR_GIG_READBACK, gig_.string()});
  ASSERT_EQ(back.exitCode, 0) << back.err;
  EXPECT_NE(back.out.find("\"regions\": 1"), std::string::npos) << back.out;
  const std::string dims = c.channels == 2 ? "[[128, 1, 2]]" : "[]";
  const std::string loops = c.loopStart >= 0 ? "1" : "0";
  for (int k = 0; k < n; ++k) {
    const std::string region = "\"dimregion\": " + std::to_string(k) + ", \"lo\": 0, \"hi\": 127, \"dimensions\": " +
                               dims + ", \"sample\": 0, \"unity\": 60, \"fine\": 0";
    EXPECT_NE(back.out.find(region), std::string::npos) << region << "\n" << back.out;
  }
  EXPECT_NE(back.out.find("\"loops\": " + loops + ", \"eg1Attack\""), std::string::npos) << back.out;
  if (c.loopStart >= 0) {
    // Every sub-region carries the wave's own loop (start, length).
    for (int k = 0; k < n; ++k) {
      EXPECT_EQ(GetLE(b, 288 + 204 * k + 48), c.loopStart);
      // The record stores a length where the wave stores a last frame: 899 - 100 + 1 and 999 - 200
      // + 1 both give 800.
      EXPECT_EQ(GetLE(b, 288 + 204 * k + 52), c.loopEnd - c.loopStart + 1);
    }
  }
}

// The case name becomes the end of the test's name, so it must be unique and made of letters and
// digits. The stereo loop runs to frame 999, the last of the 1000.
INSTANTIATE_TEST_SUITE_P(Waves, GigFullRange,
                         ::testing::Values(FullRangeCase{"Mono", 1, -1, 0}, FullRangeCase{"Looped", 1, 100, 899},
                                           FullRangeCase{"Stereo", 2, 200, 999}),
                         [](const auto& info) { return std::string(info.param.name); });

using GigFullRangeErrors = GigFullRange;
// A plain TEST_F on the parameterized fixture has no parameter, so neither this test nor a helper
// it calls may use GetParam.
TEST_F(GigFullRangeErrors, PoolWithoutWaveIsAnError) {
  ByteBuffer trailer, table(16);
  InitGigaSamplePool(trailer, table);
  // Creates an empty pool file, so the pool can be opened but holds no wave, matching the table.
  std::ofstream(pool_).close();
  EXPECT_THROW(WriteGigaFullRangeRegion(asker_, gig_, 1, pool_, table), Error);
}

}  // namespace
