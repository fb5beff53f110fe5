// An Akai S1000 volume (from the layout-only fixture builder) into an ESi bank: presets of two layers linked
// bank-wide, key runs equal to the keygroups, sustain 99 as 255, and the samples' frames and loops as the
// Akai sample extraction gives them; read back with the layout-only ESi reader.
#include <gtest/gtest.h>

#include <filesystem>

#include "converters/akai_esi.h"
#include "formats/emu/e3_bank.h"
#include "foundation/files.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/templates.h"
#include "roland/recording_asker.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::emu;

namespace {

namespace fs = std::filesystem;

// Programs ONE (keys 36-59) and TWO (keys 61-72), each one keygroup of four velocity zones over samples
// A..D and E..H (sustain 99); LOOPY (loop in release) is zone 1 of ONE.
constexpr const char* kVolume = R"(
import struct, sys
sys.path.insert(0, sys.argv[1])
import make_akai as m
def prog(name, zones, lo, hi):
    p = bytearray(m.program_record(name, [zones], False))
    p[150 + 3], p[150 + 4], p[150 + 14] = lo, hi, 99
    for z in range(4):
        p[150 + 34 + 24 * z + 12], p[150 + 34 + 24 * z + 13] = 32 * z, 32 * z + 31
    return bytes(p)
loop = bytearray(m.sample_record("LOOPY", 3000, False, root=48))
loop[16], loop[19] = 1, 0
struct.pack_into("<I", loop, 38, 2048)
struct.pack_into("<I", loop, 44, 1000)
struct.pack_into("<H", loop, 48, 50)
objs = [("ONE", 0x70, prog("ONE", ["LOOPY", "B", "C", "D"], 36, 59)),
        ("TWO", 0x70, prog("TWO", ["E", "F", "G", "H"], 61, 72)),
        ("LOOPY", 0x73, bytes(loop))]
objs += [(n, 0x73, m.sample_record(n, 500 + 100 * i, False)) for i, n in enumerate("BCDEFGH")]
open(sys.argv[2], "wb").write(m.volume_image(objs, False))
)";

class AkaiESi : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  std::string volumePath;
  void SetUp() override {
    SetTemplateFilePath(testsupport::BinDir() / "sampler.dat");
    volumePath = (dir / "vol.ak1").string();
    const auto r = testsupport::Run({"python3", "-c", kVolume, testsupport::FixturesDir().string(), volumePath});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    SaveOption("EmuPreference", "11");  // ESi
  }
  void TearDown() override { SetTemplateFilePath({}); }
};

TEST_F(AkaiESi, ProgramsBecomeLinkedPresetsOverTheKeygroups) {
  ByteBuffer volume;
  ASSERT_EQ(LoadFile(testsupport::FixtureAsker(), volumePath, volume), 0);
  std::string written, error;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ASSERT_EQ(AkaiToESi(asker, dir.path().string(), volume, "AKAI VOL", &error, &written), 2) << error;
  const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "read_esi.py").string(), written});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string& out = r.out;
  EXPECT_EQ(out.find("\"type\": \"EMU SI-32 v3"), 1u) << out.substr(0, 40);
  // ONE: presets 0 and 1 (link 1), TWO: 2 and 3 (link 3); each voice over its keygroup's keys.
  EXPECT_NE(out.find("\"number\": 0, \"name\": \"ONE     "), std::string::npos) << out.substr(0, 600);
  EXPECT_NE(out.find("\"number\": 1, \"name\": \"*ONE L1 "), std::string::npos);
  EXPECT_NE(out.find("\"number\": 2, \"name\": \"TWO     "), std::string::npos);
  EXPECT_NE(out.find("\"number\": 3, \"name\": \"*TWO L1 "), std::string::npos);
  EXPECT_NE(out.find("\"runs\": [[36, 59, 0]], \"voices\": [[{\"zone\": 0, \"sample\": 1"), std::string::npos);
  EXPECT_NE(out.find("\"runs\": [[61, 72, 0]]"), std::string::npos);
  EXPECT_NE(out.find("\"link\": 1}"), std::string::npos);
  EXPECT_NE(out.find("\"link\": 3}"), std::string::npos);
  for (const char* frames : {"\"frames\": 3000", "\"frames\": 500", "\"frames\": 1100"})
    EXPECT_NE(out.find(frames), std::string::npos) << frames;

  ByteBuffer bank;
  ASSERT_EQ(LoadFile(testsupport::FixtureAsker(), written, bank), 0);
  ByteBuffer image(512);
  image.append(bank);
  const EmuBankLayout l = SetE3BankLayout(image);
  EXPECT_EQ(l.BankType, 3);
  const int64_t p0 = GetE3ObjectOffset(image, 0, 0, l);
  ASSERT_GT(p0, 0);
  const int64_t zone0 = p0 + 142 + 4 * int64_t{image[p0 + 53]};
  EXPECT_EQ(image[zone0 + 7], 255);  // sustain 99
  EXPECT_EQ(image[zone0 + 0], 48 - 21);

  // The loop as the Akai sample extraction writes it into a WAV file.
  const fs::path x = dir / "x";
  fs::create_directories(x);
  const auto e = testsupport::Probe({"extract", volumePath, "--target", "198", "--dest", x.string()});
  ASSERT_EQ(e.exitCode, 0) << e.err;
  fs::path loopy;
  for (const auto& f : fs::recursive_directory_iterator(x))
    if (f.path().filename().string().find("LOOPY") != std::string::npos) loopy = f.path();
  ASSERT_FALSE(loopy.empty());
  const auto smpl = testsupport::Run({"python3", (testsupport::FixturesDir() / "smpl_reader.py").string(), loopy.string()});
  const size_t at = smpl.out.find("\"start\": ");
  ASSERT_NE(at, std::string::npos) << smpl.out;
  const int start = std::stoi(smpl.out.substr(at + 9));
  const int end = std::stoi(smpl.out.substr(smpl.out.find("\"end\": ") + 7));
  EXPECT_NE(out.find("\"loop_start\": " + std::to_string(start) + ", \"loop_end\": " + std::to_string(end)), std::string::npos)
      << smpl.out;
}

TEST_F(AkaiESi, OtherBankKindsAskFirst) {
  SaveOption("EmuPreference", "12");
  ByteBuffer volume;
  ASSERT_EQ(LoadFile(testsupport::FixtureAsker(), volumePath, volume), 0);
  ScriptedPrompter script;
  script.ExpectMessage("only writes to ESi", kCancel);
  PrompterAsker asker(script);
  EXPECT_EQ(AkaiToESi(asker, dir.path().string(), volume), 1);
  EXPECT_FALSE(fs::exists(dir / "ONE.esi"));
  EXPECT_EQ(script.remaining(), 0u);
}

// The same question put to the Asker the caller hands in: Cancel writes nothing and says why, OK goes on as
// ESi.
TEST_F(AkaiESi, TheBankKindQuestionGoesToTheCallersAsker) {
  SaveOption("EmuPreference", "12");
  ByteBuffer volume;
  ASSERT_EQ(LoadFile(testsupport::FixtureAsker(), volumePath, volume), 0);
  for (const int answer : {kCancel, kOK}) {
    rolandtest::RecordingAsker asker;
    asker.Answer(answer);
    std::string error;
    const fs::path out = dir / (answer == kOK ? "ok" : "cancel");
    fs::create_directories(out);
    EXPECT_EQ(AkaiToESi(asker, out.string(), volume, "AKAI VOL", &error), answer == kOK ? 2 : 1);
    ASSERT_GE(asker.asked.size(), 1u);
    EXPECT_EQ(asker.asked[0].text,
              "Velunor only writes to ESi; not EOS or E3. Velunor will continue, translating to ESi version 3. Continue?");
    EXPECT_EQ(asker.asked[0].flags, kOKCancel);
    EXPECT_EQ(error, answer == kOK ? "" : "cancelled");
    EXPECT_EQ(!fs::is_empty(out), answer == kOK) << answer;
  }
}

// Through the probe, straight off an Akai disk image: the volume becomes KITS.esi, the S3000 volume of the
// same disk Ensoniq instruments.
TEST_F(AkaiESi, VolumesOnAnAkaiDiskTranslateThroughTheProbe) {
  const std::string disk = (dir / "ak.img").string();
  ASSERT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), "disk", "walk", disk}).exitCode, 0);
  const fs::path out = dir / "out";
  fs::create_directories(out);
  const auto r = testsupport::Probe({"translate", "{" + disk + "}\\Partition A\\KITS", "--target", "209", "--dest", out.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto esi = testsupport::Run({"python3", (testsupport::FixturesDir() / "read_esi.py").string(), (out / "KITS.esi").string()});
  ASSERT_EQ(esi.exitCode, 0) << esi.err;
  EXPECT_NE(esi.out.find("\"name\": \"ONE KIT         \""), std::string::npos) << esi.out.substr(0, 400);
  EXPECT_NE(esi.out.find("\"name\": \"KICK            \""), std::string::npos);
  const auto e = testsupport::Probe({"translate", "{" + disk + "}\\Partition C\\PADS", "--target", "192", "--dest", out.string()});
  ASSERT_EQ(e.exitCode, 0) << e.err;
  EXPECT_TRUE(fs::exists(out / "PD PADS.efa"));
}

}  // namespace
