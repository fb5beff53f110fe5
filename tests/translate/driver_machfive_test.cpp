// The MachFive and ShortCircuit drivers: a sample of several keygroups prepared once, keygroups without a
// sample passed over, a multi's parts from their library folders (a missing one left out), ShortCircuit
// files of one folder with one closing message, and a damaged preset reported once.
#include <gtest/gtest.h>

#include "foundation/prompts.h"
#include "support/machfive_preset.h"
#include "support/test_support.h"
#include "support/wav_fixture.h"
#include "translate/driver_recorder.h"
#include "translate/drivers.h"

namespace {

using namespace velunor;
namespace ts = testsupport;
namespace mf = machfivefixture;
namespace fs = std::filesystem;

// Makes the parent folders first, so a test can lay out a library simply by naming its files.
void Wav(const fs::path& file, int frames) {
  fs::create_directories(file.parent_path());
  wavfixture::WriteWav(file, frames);
}

void Write(const fs::path& file, const ByteBuffer& b) {
  fs::create_directories(file.parent_path());
  ts::WriteBytes(file, std::vector<uint8_t>(b.span().begin(), b.span().end()));
}

using Driver = FileDriver*;
// Runs one driver over the files as a single selection whose first entry is also the file named to
// the driver, so the list must not be empty. The path, location and object are locals because the
// driver takes them as in-out arguments. Whatever the result, no output object may be left with
// the caller.
int32_t Translate(Prompter& prompter, Driver driver, const std::vector<fs::path>& files, const fs::path& dest,
                  bool show = false) {
  PrompterAsker asker(prompter);
  std::vector<std::string> selection;
  for (const auto& f : files) selection.push_back(f.string());
  std::string destPath = dest.string();
  int32_t location = -1;
  std::unique_ptr<OutputObject> out;
  const int32_t r =
      driver(testsupport::Drivers(asker), selection[0], destPath, selection, location, 305, nullptr, out, show);
  EXPECT_FALSE(out);
  return r;
}

TEST(MachFiveDriver, APresetPreparesEachSampleOnceAndSkipsKeygroupsWithoutOne) {
  ts::ScopedHome home;
  ts::TempDir lib, dest;
  Wav(lib / "Samples" / "a.wav", 400);
  // Sample names are relative to the folder above Presets, so Samples/a.wav is found in lib. The
  // four keygroups are a good one, one without a name, a second one on the same file, and one
  // whose file does not exist.
  Write(lib / "Presets" / "p.m5p",
        mf::Preset({{"Samples/a.wav", 36, 40}, {""}, {"Samples/a.wav", 41, 50}, {"Samples/gone.wav", 51, 60}}, 1));
  drivertest::ScopedRecorder rec;
  // Questions get their default answer here, so the missing gone.wav does not hold up the run.
  BatchPrompter batch;
  EXPECT_EQ(Translate(batch, MachFiveToEXS, {lib / "Presets" / "p.m5p"}, dest.path()), 2);
  // Two keygroups name a.wav, yet the wave map has one filled row; the nameless and the missing
  // sample take none.
  EXPECT_EQ(rec.log.waves.FilledRows().size(), 1u);
  ASSERT_EQ(rec.log.zones.size(), 2u);
  // The preset's shift of one octave lowers the keys by 12: 36 becomes 24, and 41 in the next zone
  // becomes 29.
  EXPECT_EQ(rec.log.zones[0].wInfo.LoKey, 24) << "octave shift 1";
  EXPECT_EQ(rec.log.zones[1].wInfo.LoKey, 29);
  EXPECT_EQ(rec.log.returned.size(), 1u);
}

TEST(MachFiveDriver, AMultiPlaysThePartsWhoseLibraryExists) {
  ts::ScopedHome home;
  ts::TempDir root, dest;
  Wav(root / "Strings" / "Samples" / "s.wav", 300);
  // The Strings library lies beside Mine, the library that holds the multi, and the part is found
  // through the library's name and the preset's name without its extension.
  Write(root / "Strings" / "presets" / "Violin.m5p", mf::Preset({{"Samples/s.wav", 60, 72}}));
  // Only the middle part leads to a preset. A library name that climbs with ../.. adds no zone,
  // just like one that does not exist.
  ByteBuffer multi = mf::Multi({{"Missing", "Violin"}, {"Strings", "Violin"}, {"../..", "Violin"}});
  // Both values are big-endian and two bytes wide. The 24 written next must come back as
  // KeySwitchNumLo of the zone, which shows that the switch stays with its own part when the part
  // before it is left out.
  PutBE(multi, 1432 + 840, 1, 2);  // the second part's key switch
  PutBE(multi, 1432 + 842, 24, 2);
  Write(root / "Mine" / "Performances" / "m.m5m", multi);
  drivertest::ScopedRecorder rec;
  BatchPrompter batch;
  EXPECT_EQ(Translate(batch, MachFiveToEXS, {root / "Mine" / "Performances" / "m.m5m"}, dest.path()), 2);
  ASSERT_EQ(rec.log.zones.size(), 1u);
  EXPECT_EQ(rec.log.zones[0].wInfo.LoKey, 60);
  EXPECT_EQ(rec.log.zones[0].KeySwitchNumLo, 24);
}

TEST(MachFiveDriver, AKeygroupCountBeyondTheFileIsOneErrorBox) {
  ts::ScopedHome home;
  ts::TempDir lib, dest;
  Wav(lib / "Samples" / "a.wav", 400);
  ByteBuffer preset = mf::Preset({{"Samples/a.wav"}});
  // The preset holds one keygroup but now claims 5000. The driver has to notice this before it
  // hands over a zone, since even the intact first keygroup must not appear in the log.
  PutBE(preset, 3660, 5000);
  Write(lib / "Presets" / "p.m5p", preset);
  drivertest::ScopedRecorder rec;
  ScriptedPrompter script;
  script.ExpectMessage("p.m5p to Roland Fantom format.", kOK);  // the target, not the source
  // A preset that was reported still gives 2, the same result as a good one. The message, the
  // empty zone log and the empty destination are what tell the two cases apart.
  EXPECT_EQ(Translate(script, MachFiveToEXS, {lib / "Presets" / "p.m5p"}, dest.path()), 2);
  EXPECT_EQ(script.remaining(), 0u);
  EXPECT_TRUE(rec.log.zones.empty());
  EXPECT_TRUE(fs::is_empty(dest.path()));
}

TEST(ShortCircuitDriver, FilesOfOneFolderGiveOneObjectEachAndOneClosingMessage) {
  ts::ScopedHome home;
  ts::TempDir lib, dest;
  Wav(lib / "Samples" / "a.wav", 400);
  Wav(lib / "Samples" / "b.wav", 300);
  // The first file has two zones and the second has one, on a sample the first already used. This
  // makes the running totals and sample numbers below differ from those of two separate runs.
  Write(lib / "Patches" / "one.scg", mf::ShortCircuit({{"Samples/a.wav", 36, 40}, {"Samples/b.wav", 41, 50}}));
  Write(lib / "Patches" / "two.scg", mf::ShortCircuit({{"Samples/b.wav", 60, 60}}));
  drivertest::ScopedRecorder rec;
  ScriptedPrompter script;
  script.ExpectMessage("Finished converting", kOK);
  // The last argument asks for the closing message; with the helper's default of false it would
  // not be expected.
  EXPECT_EQ(Translate(script, ShortCircuitToEXS, {lib / "Patches" / "one.scg", lib / "Patches" / "two.scg"},
                      dest.path(), true),
            2);
  EXPECT_EQ(script.remaining(), 0u);
  ASSERT_EQ(rec.log.zones.size(), 3u);
  // b.wav is prepared with the first file and serves the second.
  EXPECT_EQ(rec.log.zones[0].wInfo.SampleNum, 0);
  EXPECT_EQ(rec.log.zones[1].wInfo.SampleNum, 1);
  EXPECT_EQ(rec.log.zones[2].wInfo.SampleNum, 1);
  EXPECT_EQ(rec.log.returned.size(), 2u);
  // The totals are taken at each return: 2 after the first file, then 2 + 1 = 3. A file's zones
  // are thus complete before its object is returned, and the next file's zones come only
  // afterwards.
  EXPECT_EQ(rec.log.zonesAtReturn, (std::vector<size_t>{2, 3}));
}

// A file of the selection that cannot be read (here a folder of that name) is told once; the next file
// opens the run and the others follow into the same object.
TEST(ShortCircuitDriver, AFirstFileThatCannotBeReadIsToldAndTheNextOpensTheRun) {
  ts::ScopedHome home;
  ts::TempDir lib, dest;
  // The unreadable entry is first in the selection, so the work of opening the run has to pass to
  // one.scg.
  fs::create_directories(lib / "Patches" / "gone.scg");
  Wav(lib / "Samples" / "a.wav", 400);
  Wav(lib / "Samples" / "b.wav", 300);
  Write(lib / "Patches" / "one.scg", mf::ShortCircuit({{"Samples/a.wav", 36, 40}, {"Samples/b.wav", 41, 50}}));
  Write(lib / "Patches" / "two.scg", mf::ShortCircuit({{"Samples/b.wav", 60, 60}}));
  drivertest::ScopedRecorder rec;
  ScriptedPrompter script;
  // The order of the script matters: the error is told when the file is met, and the closing
  // message comes after the last file.
  script.ExpectMessage("There was an error converting", kOK);
  script.ExpectMessage("Finished converting", kOK);
  EXPECT_EQ(Translate(script, ShortCircuitToEXS,
                      {lib / "Patches" / "gone.scg", lib / "Patches" / "one.scg", lib / "Patches" / "two.scg"},
                      dest.path(), true),
            2);
  EXPECT_EQ(script.remaining(), 0u);
  // The counts equal those of the two good files alone, so the failed first entry leaves neither a
  // zone nor a returned object behind.
  ASSERT_EQ(rec.log.zones.size(), 3u);
  EXPECT_EQ(rec.log.returned.size(), 2u);
  EXPECT_EQ(rec.log.zonesAtReturn, (std::vector<size_t>{2, 3}));
}

}  // namespace
