// Ensoniq instruments through their driver: one object per patch select with layers on, "UNNAMED" samples
// named after the instrument, a key-down and release layer handing each range over twice, a cancel at the
// overwrite question; through the probe into a Fantom archive (svd reader written apart, soxi, the PCM by
// python).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "driver_recorder.h"
#include "ensoniq_instruments.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/templates.h"
#include "support/svd_reader.h"
#include "support/test_support.h"
#include "translate/drivers.h"
#include "translation_probe.h"

using namespace velunor;
namespace fs = std::filesystem;

namespace {

class EnsoniqDriver : public ::testing::Test {
 protected:
  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
  ByteBuffer image_;

  void SetUp() override {
    SetTemplateFilePath(testsupport::BinDir() / "sampler.dat");
    std::vector<std::string> names;
    for (int n = 1; n <= 12; ++n) names.push_back(n == 3 || n == 12 ? "UNNAMED" : "WAVE " + std::to_string(n));
    image_ = ensoniqtest::Instrument("GRAND PIANO", names);
    // Patch selects 0 and 3 switch layer 0 on; it sounds on key-down.
    image_[556] = 1, image_[558] = 0, image_[560] = 0, image_[562] = 1;
    image_[564] = 1;
    image_[566] = 0;
  }
  void TearDown() override {
    SetTemplateFilePath({});
  }
  int32_t Drive(Prompter& prompter, int32_t target, const fs::path& dest) {
    PrompterAsker asker(prompter);
    fs::create_directories(dest);
    std::string source = (dir_.path() / "grand.efe").string();
    std::unique_ptr<OutputObject> out;
    int32_t location = -1;
    return EnsoniqToEXS(testsupport::Drivers(asker), source, dest.string(), image_, location, target, out, false);
  }
};

TEST_F(EnsoniqDriver, OneObjectPerPatchSelectWithNamedSamples) {
  drivertest::ScopedRecorder rec;
  BatchPrompter batch;
  ASSERT_EQ(Drive(batch, 305, dir_.path() / "out"), 2);
  EXPECT_EQ(rec.log.returned, (std::vector<std::string>{"GRAND PIANO", "GRAND PIANO XX"}));
  EXPECT_EQ(rec.log.zonesAtReturn, (std::vector<size_t>{12, 24}));
  ASSERT_EQ(rec.log.zones.size(), 24u);
  EXPECT_EQ(rec.log.zones[2].wInfo.Name, "GRAND PIAN 3");
  EXPECT_EQ(rec.log.zones[11].wInfo.Name, "GRAND PIA 12");
  // Each wavesample over its seven keys, from MIDI key 21.
  for (size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(rec.log.zones[i].wInfo.LoKey, static_cast<int>(21 + 7 * i));
    EXPECT_EQ(rec.log.zones[i].wInfo.HiKey, static_cast<int>(27 + 7 * i));
    EXPECT_EQ(rec.log.zones[i].wInfo.SampleNum, static_cast<int>(i + 1));
  }
}

TEST_F(EnsoniqDriver, KeyDownAndReleaseLayerHandsEachRangeOverTwice) {
  drivertest::ScopedRecorder rec;
  BatchPrompter batch;
  image_[562] = 0;
  image_[566] = 1;
  ASSERT_EQ(Drive(batch, 305, dir_.path() / "out"), 2);
  ASSERT_EQ(rec.log.zones.size(), 24u);
  for (size_t i = 0; i < 24; i += 2) {
    EXPECT_FALSE(rec.log.zones[i].ReleaseTrigger) << i;
    EXPECT_TRUE(rec.log.zones[i + 1].ReleaseTrigger) << i;
    EXPECT_EQ(rec.log.zones[i].wInfo.LoKey, rec.log.zones[i + 1].wInfo.LoKey);
  }
}

TEST_F(EnsoniqDriver, CancelAtTheOverwriteQuestionStopsAndLeavesNothing) {
  SaveOption("ForceEXSUnique", "0");
  const fs::path dest = dir_.path() / "xv";
  fs::create_directories(dest / "GRAND PIANO");
  testsupport::WriteText(dest / "GRAND PIANO" / "GRAND PIANO.svd", "kept");
  ScriptedPrompter script;
  script.ExpectMessage("exists. Overwrite?", 2);
  EXPECT_EQ(Drive(script, 237, dest), 1);
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dest))
    if (e.is_regular_file()) files.push_back(fs::relative(e.path(), dest).string());
  EXPECT_EQ(files, std::vector<std::string>{"GRAND PIANO/GRAND PIANO.svd"});
  EXPECT_EQ(testsupport::ReadText(dest / "GRAND PIANO" / "GRAND PIANO.svd"), "kept");
}

TEST_F(EnsoniqDriver, IntoAFantomArchive) {
  using namespace translationprobe;
  const fs::path efe = dir_.path() / "grand.efe";
  testsupport::WriteBytes(efe, image_.vec());
  const fs::path archive = dir_.path() / "archive";
  fs::create_directories(archive);
  const Translation t = Translate(efe, archive, 305, dir_.path() / "trace.jsonl");
  ASSERT_EQ(t.result, 2);
  EXPECT_EQ(CountCalls(t, "ReturnObject"), 2u);
  const fs::path svd = archive / "Snd" / "fans0001.svd";
  ASSERT_TRUE(fs::exists(svd)) << testsupport::Run({"ls", "-R", archive.string()}).out;
  // Each traced range plays one sample of its own (the writer widens the outer ranges to the ends).
  const testsupport::SvdFields f(svd, {"ms.0."});
  auto leftOf = [&](int k) { return f.Int("ms.0.key." + std::to_string(k) + ".left"); };
  std::set<int> samples;
  for (int i = 0; i < 12; ++i) {
    EXPECT_GT(leftOf(21 + 7 * i), 0) << i;
    EXPECT_EQ(leftOf(27 + 7 * i), leftOf(21 + 7 * i)) << i;
    samples.insert(leftOf(21 + 7 * i));
  }
  EXPECT_EQ(samples.size(), 12u);
  // Every sample file: 44100 Hz mono, 2000 frames, its PCM the wavesample's big-endian data.
  size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(archive)) {
    if (e.path().extension() != ".wav") continue;
    ++files;
    EXPECT_EQ(Soxi("-r", e.path()), "44100");
    EXPECT_EQ(Soxi("-c", e.path()), "1");
    EXPECT_EQ(Soxi("-s", e.path()), "2000");
  }
  EXPECT_EQ(files, 12u);
  // Wavesample 1's data against the first sample file of the key map's lowest key.
  const int left = f.Int("ms.0.key.21.left");
  const std::string wanted = "smpl" + std::string(4 - std::min<size_t>(4, std::to_string(left).size()), '0') +
                             std::to_string(left) + ".wav";
  fs::path file;
  for (const auto& e : fs::recursive_directory_iterator(archive))
    if (e.path().filename() == wanted) file = e.path();
  ASSERT_FALSE(file.empty()) << wanted;
  const int64_t w = ensoniq::WavesampleOffset(image_, 1);
  std::string expect;
  for (int k = 0; k < 2000; ++k)
    expect += (k ? " " : "") + std::to_string(static_cast<int16_t>(GetIntBE(image_, w + 288 + 2 * k)));
  const RunResult py = testsupport::Run({"python3", "-c",
                            "import sys,wave,struct;w=wave.open(sys.argv[1]);d=w.readframes(w.getnframes());"
                            "print(' '.join(str(v) for v in struct.unpack('<%dh'%(len(d)//2),d)))",
                            file.string()});
  ASSERT_EQ(py.exitCode, 0) << py.err;
  EXPECT_EQ(py.out, expect + "\n");
}

}  // namespace

namespace {

// An instrument on an Ensoniq disk image, named by the path the listing prints, reads as from a file.
TEST(EnsoniqDriverOnMedia, InstrumentOnADiskImageByItsPath) {
  using namespace translationprobe;
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  const RunResult made = testsupport::Run(
      {"python3", (testsupport::FixturesDir() / "make_ensoniq.py").string(), "build", dir.path().string()});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const fs::path archive = dir.path() / "archive";
  fs::create_directories(archive);
  const Translation t = Translate("{" + (dir.path() / "vol.img").string() + "}\\PIANO", archive, 305,
                                  dir.path() / "trace.jsonl");
  ASSERT_EQ(t.result, 2);
  EXPECT_GE(CountCalls(t, "AddSample"), 1u);
  EXPECT_TRUE(fs::exists(archive / "Snd" / "fans0001.svd"));
}

}  // namespace
