// The Kontakt driver stopped at the cancel question during its zone pass: result 3, the output object
// released, nothing returned.
#include <gtest/gtest.h>

#include <set>

#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/status.h"
#include "support/kontakt_instrument.h"
#include "support/test_support.h"
#include "support/wav_fixture.h"
#include "translate/driver_recorder.h"
#include "translate/drivers.h"

namespace {

using namespace velunor;
namespace ts = testsupport;
namespace fs = std::filesystem;

// Presses Cancel when the samples arrive, before the first zone.
class CancelAtWaves : public drivertest::ZoneRecorder {
 public:
  using ZoneRecorder::ZoneRecorder;
  // The base class logs the waves first; the flag goes up only after that, so the sample pass is
  // complete when the driver next looks at it.
  void AddWaves(const WaveMap& m, std::vector<int32_t>& mods) override {
    ZoneRecorder::AddWaves(m, mods);
    SetCancelFlag(true);
  }
};

TEST(KontaktDriver, StoppingAtTheCancelQuestionReturnsThreeAndReleasesTheObject) {
  ts::ScopedHome home;
  ts::TempDir src, dest;
  wavfixture::WriteWav(src / "a.wav", 300);
  ts::WriteText(src / "i.xml", kontaktfixture::Instrument("I", {kontaktfixture::PlainGroup(0)},
                                                          {kontaktfixture::Zone(0, "a.wav", 0, 60, 0, 127, 60),
                                                           kontaktfixture::Zone(0, "a.wav", 61, 127, 0, 127, 60)}));
  // The XML describes the instrument, and the fixture script packs it into the binary .nki the
  // driver reads. A failed script ends the test here with its own error text, before the driver
  // meets a missing file.
  const auto packed = ts::Run({"python3", (ts::FixturesDir() / "durnix_kontakt.py").string(), "write",
                               (src / "i.nki").string(), (src / "i.xml").string(), "7FA89012", "le"});
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  // The log lives outside the recorder because the driver owns the recorder and has released it by
  // the time the checks run. It is declared before the services, whose factory holds a reference
  // to it.
  drivertest::ZoneRecorder::Log log;
  const DriverServices services{{[&log](velunor::Asker&) { return std::make_unique<CancelAtWaves>(log); },
                                 [](int32_t t) { return t == ft::kFantom; },
                                 {}},
                                {}};
  ScriptedPrompter script;
  // Answering No to this question is what turns the raised flag into a stop; the script has no
  // further entry, so the run may ask nothing else.
  script.ExpectMessage("Bulk translation paused", kNo);
  PrompterAsker asker(script);
  std::unique_ptr<OutputObject> out;
  std::string destPath = dest.path().string();
  std::vector<std::string> selection{(src / "i.nki").string()};
  int32_t location = -1;
  bool show = true;
  EXPECT_EQ(KontaktToEXS(services.For(asker), selection[0], destPath, selection, location, 305, nullptr, out, show), 3);
  // The flag is global to the process. It is cleared before the remaining checks so that it cannot
  // stop the translation of a later test.
  SetCancelFlag(false);
  EXPECT_EQ(script.remaining(), 0u);
  EXPECT_FALSE(out);
  EXPECT_TRUE(log.returned.empty());
  // The instrument has two zones. One may already be under way when the flag is seen, but the
  // second must not follow it.
  EXPECT_LE(log.zones.size(), 1u);
}

// Writes the XML and packs it as name.nki in the same folder. Both zones play the same sample,
// split at key 60/61, so an instrument adds two zones but only one sample. The exit code is
// checked with EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
fs::path PackInstrument(const fs::path& dir, const std::string& name, const std::string& sample) {
  ts::WriteText(dir / (name + ".xml"),
                kontaktfixture::Instrument(name, {kontaktfixture::PlainGroup(0)},
                                           {kontaktfixture::Zone(0, sample, 0, 60, 0, 127, 60),
                                            kontaktfixture::Zone(0, sample, 61, 127, 0, 127, 60)}));
  const fs::path nki = dir / (name + ".nki");
  const auto packed = ts::Run({"python3", (ts::FixturesDir() / "durnix_kontakt.py").string(), "write", nki.string(),
                               (dir / (name + ".xml")).string(), "7FA89012", "le"});
  EXPECT_EQ(packed.exitCode, 0) << packed.err;
  return nki;
}

// The instruments of one folder go into one output object for a target that embeds its samples: a sample
// two name is prepared once, an instrument of which nothing can be read is told and the others go on, and
// the closing message comes once.
TEST(KontaktDriver, InstrumentsOfOneFolderShareTheObjectAndAnUnreadableOneIsTold) {
  ts::ScopedHome home;
  ts::TempDir src, dest;
  wavfixture::WriteWav(src / "a.wav", 300);
  wavfixture::WriteWav(src / "b.wav", 200);
  const fs::path one = PackInstrument(src.path(), "One", "a.wav");
  const fs::path two = PackInstrument(src.path(), "Two", "b.wav");
  const fs::path three = PackInstrument(src.path(), "Three", "a.wav");
  // A folder with an instrument's name exists but cannot be read as a file, which makes the
  // failure the same whatever rights the test runs with.
  fs::create_directories(src / "Broken.nki");
  drivertest::ScopedRecorder rec;
  ScriptedPrompter script;
  script.ExpectMessage("Nothing was converted from \"Broken\"", kOK);
  script.ExpectMessage("Finished converting", kOK);
  PrompterAsker asker(script);
  std::unique_ptr<OutputObject> out;
  std::string destPath = dest.path().string();
  // The broken entry stands second: One has already opened the shared object, and Two and Three
  // show that the run goes on after the message.
  std::vector<std::string> selection{one.string(), (src / "Broken.nki").string(), two.string(), three.string()};
  int32_t location = -1;
  bool show = true;
  EXPECT_EQ(KontaktToEXS(testsupport::Drivers(asker), selection[0], destPath, selection, location, 305, nullptr, out,
                         show),
            2);
  EXPECT_EQ(script.remaining(), 0u);
  EXPECT_FALSE(out);
  // Three readable instruments with two zones each make 6 zones, and each instrument is returned
  // once.
  EXPECT_EQ(rec.log.zones.size(), 6u);
  EXPECT_EQ(rec.log.returned.size(), 3u);
  // One and Three play a.wav, Two plays b.wav. The six zones therefore use just the numbers 0 and
  // 1; preparing a.wav again for Three would bring in another number.
  std::set<int32_t> entries;
  for (const CKontaktStruct& z : rec.log.zones) entries.insert(z.wInfo.SampleNum);
  EXPECT_EQ(entries, (std::set<int32_t>{0, 1}));
  // The driver empties the selection entries it has dealt with, the unreadable one included, so
  // none is left to be converted a second time.
  for (const std::string& entry : selection) EXPECT_TRUE(entry.empty()) << entry;
}

}  // namespace
