// Akai programs into Ensoniq instruments: one file per program (.efa by default), a sample in two zones
// stored once with the second wavesample a copy, tuning split into root and fine tune, key and velocity
// ranges, and an overwrite answered Cancel.
#include <gtest/gtest.h>

#include <filesystem>

#include "converters/akai_ensoniq.h"
#include "formats/ensoniq/ensoniq_efe.h"
#include "formats/ensoniq/ensoniq_layout.h"
#include "foundation/files.h"
#include "foundation/names.h"
#include "foundation/prompts.h"
#include "foundation/templates.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::ensoniq;

namespace {

namespace fs = std::filesystem;

// PIANO: one keygroup over keys 36-60 tuned +150 cents, zones 0-63 and 64-127 both playing X; ORGAN: Y on
// keys 61-72.
constexpr const char* kVolume = R"(
import struct, sys
sys.path.insert(0, sys.argv[1])
import make_akai as m
def prog(name, zones, lo, hi, tune=0):
    p = bytearray(m.program_record(name, [zones], False))
    p[150 + 3], p[150 + 4] = lo, hi
    struct.pack_into("<h", p, 150 + 5, tune)
    for z in range(len(zones)):
        p[150 + 34 + 24 * z + 12], p[150 + 34 + 24 * z + 13] = 64 * z, 64 * z + 63
    return bytes(p)
objs = [("PIANO", 0x70, prog("PIANO", ["X", "X"], 36, 60, 384)), ("ORGAN", 0x70, prog("ORGAN", ["Y"], 61, 72)),
        ("X", 0x73, m.sample_record("X", 700, False)), ("Y", 0x73, m.sample_record("Y", 300, False))]
open(sys.argv[2], "wb").write(m.volume_image(objs, False))
)";

class AkaiEnsoniq : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  ByteBuffer volume;
  void SetUp() override {
    SetTemplateFilePath(testsupport::BinDir() / "sampler.dat");
    const std::string path = (dir / "vol.ak1").string();
    const auto r = testsupport::Run({"python3", "-c", kVolume, testsupport::FixturesDir().string(), path});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(LoadFile(testsupport::FixtureAsker(), path, volume), 0);
  }
  void TearDown() override { SetTemplateFilePath({}); }
};

TEST_F(AkaiEnsoniq, ProgramsBecomeInstrumentsWithSharedSamples) {
  const fs::path out = dir / "out";
  fs::create_directories(out);
  int32_t folder = 0;
  std::vector<std::string> written;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ASSERT_EQ(AkaiToEnsoniq(asker, out.string(), volume, folder, false, &written), 2);
  ASSERT_EQ(written.size(), 2u);
  EXPECT_TRUE(fs::exists(out / "PIANO.efa"));
  EXPECT_TRUE(fs::exists(out / "ORGAN.efa"));
  ByteBuffer piano;
  ASSERT_EQ(LoadFile(testsupport::FixtureAsker(), (out / "PIANO.efa").string(), piano), 0);
  EXPECT_EQ(CheckEnsoniqFileImage(piano), "");
  const int64_t w1 = WavesampleOffset(piano, 1), w2 = WavesampleOffset(piano, 2);
  ASSERT_TRUE(Present(w1));
  ASSERT_TRUE(Present(w2));
  EXPECT_EQ(piano[w1 + 34], 0);
  EXPECT_EQ(piano[w2 + 34], 1);  // a copy of wavesample 1, no data of its own
  EXPECT_EQ(GetEnsoniqLength(piano, w2), 288);
  // +150 cents on a sample at 60: root 59, fine tune 50 cents (byte 64).
  EXPECT_EQ(piano[w1 + 170], 59);
  EXPECT_EQ(piano[w1 + 182], 64);
  EnsoniqWavesampleInfo i1, i2;
  ReadEnsoniqWavesampleInfo(piano, 1, i1);
  ReadEnsoniqWavesampleInfo(piano, 2, i2);
  EXPECT_EQ(std::make_pair(i1.LowKey, i1.HighKey), std::make_pair(36 - 21, 60 - 21));
  EXPECT_EQ(std::make_pair(i1.LowVelocity, i1.HighVelocity), std::make_pair(0, 63));
  EXPECT_EQ(std::make_pair(i2.LowVelocity, i2.HighVelocity), std::make_pair(64, 127));
  // The data: X's words, big-endian.
  const int64_t x = 24 * 2;  // X's directory entry
  const int64_t S = int64_t{GetWordLE(volume, x + 20)} * 8192;
  const int64_t length = volume[x + 17] | (volume[x + 18] << 8) | (volume[x + 19] << 16);
  for (int f = 0; f < 700; f += 50)
    EXPECT_EQ(static_cast<int16_t>(GetWordBE(piano, w1 + 288 + 2 * f)),
              static_cast<int16_t>(GetWordLE(volume, S + length - 1400 + 2 * f)))
        << f;
}

TEST_F(AkaiEnsoniq, CancelAtAnOverwriteStops) {
  const fs::path out = dir / "out";
  fs::create_directories(out);
  testsupport::WriteBytes(out / "PIANO.efa", {1, 2, 3});
  ScriptedPrompter script;
  script.ExpectMessage("PIANO.efa", kCancel);
  int32_t folder = 0;
  PrompterAsker asker(script);
  EXPECT_EQ(AkaiToEnsoniq(asker, out.string(), volume, folder, false), 1);
  EXPECT_EQ(testsupport::ReadBytes(out / "PIANO.efa"), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(fs::exists(out / "ORGAN.efa"));
}

}  // namespace
