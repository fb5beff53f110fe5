// The HALion driver: one sample named by several chunks prepared once, the programs of one folder in one
// output object, a stop in the zone pass keeping what was read, and damaged programs reported once.
#include <gtest/gtest.h>

#include "foundation/prompts.h"
#include "foundation/status.h"
#include "support/halion_program.h"
#include "support/test_support.h"
#include "support/wav_fixture.h"
#include "translate/driver_recorder.h"
#include "translate/drivers.h"

namespace {

using namespace velunor;
namespace ts = testsupport;
namespace hf = halionfixture;
namespace fs = std::filesystem;

// A program whose chunks name the samples given, chunk k on key 40 + k with the volume given.
void WriteProgram(const fs::path& file, const std::vector<std::string>& samples, const std::vector<double>& volumes) {
  std::vector<hf::Sample> chunks;
  for (const std::string& s : samples) chunks.push_back({s, "s", 4112});
  hf::Program p = hf::Make(chunks);
  // Both key fields get the same number, so each chunk sounds on a single key and a test can tell
  // from LoKey which chunk a zone came from. Chunks beyond the end of volumes get 1.0, which is
  // why an empty list is enough where volume does not matter.
  for (size_t k = 0; k < samples.size(); ++k) {
    PutBE(p.image, hf::Field(p, k, 6, 686, 230), 40 + static_cast<int64_t>(k), 2);
    PutBE(p.image, hf::Field(p, k, 6, 690, 234), 40 + static_cast<int64_t>(k), 2);
    PutBE(p.image, hf::Field(p, k, 6, 698, 242), 127, 2);
    PutDoubleBE(p.image, hf::Field(p, k, 0, 584, 0), k < volumes.size() ? volumes[k] : 1.0);
  }
  ts::WriteBytes(file, std::vector<uint8_t>(p.image.span().begin(), p.image.span().end()));
}

// The output object is the caller's, so a test can check whether the driver still holds one
// afterwards. files must not be empty, as selection[0] is passed as the source.
int32_t Translate(Prompter& prompter, const std::vector<fs::path>& files, const fs::path& dest,
                  std::unique_ptr<OutputObject>& out) {
  PrompterAsker asker(prompter);
  std::vector<std::string> selection;
  for (const auto& f : files) selection.push_back(f.string());
  std::string destPath = dest.string();
  int32_t location = -1;
  bool show = false;
  return HALionToEXS(testsupport::Drivers(asker), selection[0], destPath, selection, location, 305, nullptr, out, show);
}

TEST(HalionDriver, FourChunksOfOneSamplePrepareItOnceAndGiveFourZones) {
  ts::ScopedHome home;
  ts::TempDir src, dest;
  wavfixture::WriteWav(src / "a.wav", 400);
  const std::string wav = (src / "a.wav").string();
  WriteProgram(src / "p.fxp", {wav, wav, wav, wav}, {1.0, 0.5, 0, 2.0});
  drivertest::ScopedRecorder rec;
  std::unique_ptr<OutputObject> out;
  BatchPrompter batch;
  EXPECT_EQ(Translate(batch, {src / "p.fxp"}, dest.path(), out), 2);
  EXPECT_EQ(rec.log.waves.FilledRows().size(), 1u);
  ASSERT_EQ(rec.log.zones.size(), 4u);
  // The factors in decibels, 20 * log10(v) as whole numbers: 1.0 gives 0, 0.5 gives -6.02 and so
  // -6, 2.0 gives 6. Zero has no logarithm and is expected at -96.
  const int32_t volumes[4] = {0, -6, -96, 6};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(rec.log.zones[k].wInfo.LoKey, 40 + static_cast<int32_t>(k));
    EXPECT_EQ(rec.log.zones[k].Volume, volumes[k]) << k;
    EXPECT_EQ(rec.log.zones[k].wInfo.SampleNum, 0);
  }
}

TEST(HalionDriver, ProgramsOfOneFolderShareTheObjectAndAStopKeepsTheZonesRead) {
  ts::ScopedHome home;
  ts::TempDir src, dest;
  wavfixture::WriteWav(src / "a.wav", 400);
  wavfixture::WriteWav(src / "b.wav", 300);
  const std::string a = (src / "a.wav").string(), b = (src / "b.wav").string();
  WriteProgram(src / "one.fxp", {a, b}, {});
  WriteProgram(src / "two.fxp", {b}, {});
  WriteProgram(src / "three.fxp", {a, a}, {});
  drivertest::ScopedRecorder rec;
  // The stop comes with the samples: the first program's zone pass ends after its first zone.
  rec.log.onWaves = [](const WaveMap&) { SetCancelFlag(true); };
  ScriptedPrompter script;
  // With kNo as the answer the run goes on to "two" and "three"; just the rest of the zone pass of
  // "one" is lost.
  script.ExpectMessage("Bulk translation paused", kNo);
  std::unique_ptr<OutputObject> out;
  EXPECT_EQ(Translate(script, {src / "one.fxp", src / "two.fxp", src / "three.fxp"}, dest.path(), out), 2);
  // The cancel flag outlives the call, so it is cleared before the checks; left set, it could stop
  // a later test in the same process.
  SetCancelFlag(false);
  EXPECT_EQ(script.remaining(), 0u);
  EXPECT_EQ(rec.log.waves.FilledRows().size(), 2u);
  // Without the stop there would be 2 + 1 + 2 = 5 zones; the one missing is b's in "one".
  ASSERT_EQ(rec.log.zones.size(), 4u);  // 1 of "one", 1 of "two", 2 of "three"
  EXPECT_EQ(rec.log.zones[0].wInfo.SampleNum, 0);
  // b is the sole sample of "two" yet keeps number 1, because numbers refer to the table shared by
  // the three programs.
  EXPECT_EQ(rec.log.zones[1].wInfo.SampleNum, 1);
  EXPECT_EQ(rec.log.zones[2].wInfo.SampleNum, 0);
  EXPECT_EQ(rec.log.returned, (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(rec.log.zonesAtReturn, (std::vector<size_t>{1, 2, 4}));
  EXPECT_FALSE(out);
}

TEST(HalionDriver, APathRunningPastTheFileIsOneErrorBox) {
  ts::ScopedHome home;
  ts::TempDir src, dest;
  hf::Program p = hf::Make({{(src / "a.wav").string(), "a", 4112}});
  // The image ends 20 bytes past the start of the first chunk, before the sample path is complete.
  // a.wav is not written either, but a single box is scripted, the one for the program.
  const ByteBuffer cut = p.image.Slice(0, p.chunks[0] + 20);
  ts::WriteBytes(src / "p.fxp", std::vector<uint8_t>(cut.span().begin(), cut.span().end()));
  drivertest::ScopedRecorder rec;
  ScriptedPrompter script;
  script.ExpectMessage("There was an error converting", kOK);
  std::unique_ptr<OutputObject> out;
  // The result is still 2: a damaged program is reported through the box, not through the return
  // value.
  EXPECT_EQ(Translate(script, {src / "p.fxp"}, dest.path(), out), 2);
  EXPECT_EQ(script.remaining(), 0u);
  EXPECT_TRUE(rec.log.zones.empty());
}

}  // namespace
