/*
 * Checks how stored settings become option records, and which record the sample, zone, naming and
 * drive code reads while a run is active. Settings are saved to a store, a SettingsSnapshot
 * captures them, and Load turns the snapshot into a SampleOptions or LayerOptions record. A scope
 * object then makes that record the current one until it is destroyed; after that the readers
 * follow the store again. The scope tests therefore depend on order: load the record, open the
 * scope, change the store, then read inside and outside the scope.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "devices/blocks.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "foundation/settings_snapshot.h"
#include "model/zone.h"
#include "samples/fadesettings.h"
#include "samples/layer_options.h"
#include "samples/sample_options.h"
#include "support/test_support.h"

using namespace velunor;

namespace {

// One setting and the field it feeds. A stored text whose result differs from the default is what
// proves that the setting is read at all, so choose such a text for a new row.
struct Row {
  const char* name;
  const char* section;
  const char* stored;
  // Gives the field as text, so that numbers, switches and strings can share one comparison.
  std::function<std::string(const SampleOptions&)> field;
  const char* whenUnset;  // the default each reader used before the record
  const char* whenStored;
};

std::string N(int64_t v) { return std::to_string(v); }
std::string Flag(bool b) { return b ? "on" : "off"; }

const std::vector<Row>& Rows() {
  using O = const SampleOptions&;
  // CombineStereo and CombineStereoUnconditional appear twice because each feeds two fields. The
  // rows are all saved before one load, so rows with the same name and section must store the same
  // text, or the later one would win. The MN2 row shows that a text that is no number loads as 0
  // and not as the default 8388.
  static const std::vector<Row> rows = {
      {"FadeInSamples", "Settings", "1", [](O o) { return N(o.fadeInSamples); }, "0", "1"},
      {"FadeOutSamples", "Settings", "2", [](O o) { return N(o.fadeOutSamples); }, "0", "2"},
      {"FadeInSamplesAmount", "Setup", "64", [](O o) { return N(o.fadeInAmount); }, "32", "64"},
      {"FadeOutSamplesAmount", "Setup", "65", [](O o) { return N(o.fadeOutAmount); }, "32", "65"},
      {"IncludeCommentTags", "Comment Tags", "1", [](O o) { return Flag(o.includeCommentTags); }, "off", "on"},
      {"Artist", "Comment Tags", "Someone", [](O o) { return o.CommentTag("Artist"); }, "", "Someone"},
      {"Genre", "Comment Tags", "4$^>@@", [](O o) { return o.CommentTag("Genre"); }, "", ""},
      {"ACIDLoopType", "Settings", "2", [](O o) { return N(o.acidLoopType); }, "0", "2"},
      {"ACIDTempoEnable", "Settings", "0", [](O o) { return N(o.acidTempoEnable); }, "1", "0"},
      {"ACIDRootKey", "Settings", "3", [](O o) { return N(o.acidRootKey); }, "0", "3"},
      {"ACIDBeats", "Settings", "8", [](O o) { return N(o.acidBeats); }, "4", "8"},
      {"ACIDTempo", "Settings", "90", [](O o) { return N(o.acidTempo); }, "120", "90"},
      {"RolandFilter", "Settings", "0", [](O o) { return Flag(o.rolandFilter); }, "on", "off"},
      {"DeEmphType", "Settings", "2", [](O o) { return N(o.deEmphType); }, "4", "2"},
      {"MN0", "Settings", "20000", [](O o) { return N(o.deEmphUser[0]); }, "19407", "20000"},
      {"MN1", "Settings", "-3", [](O o) { return N(o.deEmphUser[1]); }, "4967", "-3"},
      {"MN2", "Settings", "x", [](O o) { return N(o.deEmphUser[2]); }, "8388", "0"},
      {"AkaiPreference", "Settings", "24", [](O o) { return o.akaiPreference; }, "35", "24"},
      {"SingleSampleMapping", "Settings", "2", [](O o) { return N(o.singleSampleMapping); }, "1", "2"},
      {"SSM_LoKey", "Settings", "40", [](O o) { return N(o.ssmLoKey); }, "36", "40"},
      {"SSM_HiKey", "Settings", "90", [](O o) { return N(o.ssmHiKey); }, "96", "90"},
      {"CombinedBaseName", "Setup", "Mix", [](O o) { return o.combinedBaseName; }, "Combined", "Mix"},
      {"SSC_Split", "Settings", "1", [](O o) { return Flag(o.singleSampleSplit); }, "off", "on"},
      {"CombineStereo", "Settings", "0", [](O o) { return Flag(o.combineStereo); }, "on", "off"},
      {"CombineStereoUnconditional", "Settings", "1", [](O o) { return Flag(o.combineStereoUnconditional); }, "off", "on"},
      {"Akai12Char", "Settings", "0", [](O o) { return Flag(o.akai12Char); }, "on", "off"},
      {"LoopEndBuffSize", "Setup", "8", [](O o) { return N(o.loopEndBuffSize); }, "16", "8"},
      {"SSC_SplitTime", "Setup", "250", [](O o) { return N(o.splitTimeMs); }, "100", "250"},
      {"SSC_SplitThreshold", "Setup", "7", [](O o) { return N(o.splitThreshold); }, "0", "7"},
      {"SampleRateAveraging", "Setup", "0", [](O o) { return N(o.sampleRateAveraging); }, "16", "0"},
      {"SampleTankType", "Settings", "3", [](O o) { return N(o.sampleTankType); }, "1", "3"},
      {"MPCType", "Settings", "3", [](O o) { return N(o.mpcType); }, "4", "3"},
      {"ClipLeadingSamples", "Settings", "1", [](O o) { return N(o.clipLeading); }, "0", "1"},
      {"ClipLeadingSamplesPercentage", "Settings", "5", [](O o) { return N(o.clipLeadingPercent); }, "0", "5"},
      {"ClipTrailingSamples", "Settings", "1", [](O o) { return N(o.clipTrailing); }, "0", "1"},
      {"ClipTrailingSamplesPercentage", "Settings", "6", [](O o) { return N(o.clipTrailingPercent); }, "0", "6"},
      {"FadeIns", "Settings", "True", [](O o) { return Flag(o.fadeIns); }, "off", "on"},
      {"FadeInValue", "Settings", "40", [](O o) { return N(o.fadeInValue); }, "16", "40"},
      {"SampleCellForce441", "Settings", "1", [](O o) { return Flag(o.sampleCellForce441); }, "off", "on"},
      {"SCBlankSampleThreshold", "Settings", "9", [](O o) { return N(o.scBlankSampleThreshold); }, "4", "9"},
      {"ForceEXSUnique", "Settings", "0", [](O o) { return Flag(o.forceExsUnique); }, "on", "off"},
      {"Roland3Names", "Settings", "0", [](O o) { return Flag(o.roland3Names); }, "on", "off"},
      {"CombineStereo", "Settings", "0", [](O o) { return Flag(o.rolandCombineStereo); }, "on", "off"},
      {"CombineStereoUnconditional", "Settings", "1", [](O o) { return Flag(o.rolandCombineStereoUnconditional); },
       "off", "on"},
      {"WriteShortCutsAliases", "Settings", "0", [](O o) { return Flag(o.writeShortCutsAliases); }, "on", "off"},
  };
  return rows;
}

}  // namespace

// Each field has the default its reader used, reads its own setting in its own section, and a value the
// run saves is seen by a record loaded later in the run.
TEST(SampleOptions, DefaultsAreTheReadersLiteralsAndEachFieldReadsItsSetting) {
  testsupport::ScopedHome home;
  // Defaults can come from two places, a record that was never loaded and a load that finds
  // nothing stored; both are held to the same column so that they cannot drift apart.
  const SampleOptions builtin;
  const SampleOptions unset = SampleOptions::Load(SettingsSnapshot::Take());
  for (const Row& r : Rows()) {
    EXPECT_EQ(r.field(builtin), r.whenUnset) << r.name;
    EXPECT_EQ(r.field(unset), r.whenUnset) << r.name;
  }
  SettingsSnapshot run = SettingsSnapshot::Take();
  // Everything is saved before the single load, so a field that picks up another row's setting can
  // show up as a wrong value.
  for (const Row& r : Rows()) run.Save(r.name, r.stored, r.section);
  const SampleOptions saved = SampleOptions::Load(run);
  for (const Row& r : Rows()) EXPECT_EQ(r.field(saved), r.whenStored) << r.name;
  // In the wrong section a value is not taken.
  testsupport::ScopedHome other;
  // The record reads this name from Setup, so the 99 must be ignored and the amount stay at its
  // default of 32.
  SaveOption("FadeInSamplesAmount", "99", "Settings");
  SaveOption("Artist", "x", "Setup");
  // This one goes into its proper section, so a missing Artist cannot be put down to the tags
  // being switched off.
  SaveOption("IncludeCommentTags", "1", "Comment Tags");
  const SampleOptions wrong = SampleOptions::Load(SettingsSnapshot::Take());
  EXPECT_EQ(wrong.fadeInAmount, 32);
  EXPECT_EQ(wrong.CommentTag("Artist"), "");
}

// The stereo switches have two readings: the sample pairing takes anything but "0" as on, the Roland
// extraction only a value that reads as the number 1; FadeIns takes "-1" and the "true" texts as on.
TEST(SampleOptions, SwitchesKeepEachReadersMeaning) {
  testsupport::ScopedHome home;
  struct Case {
    const char* stored;
    bool pairing, roland;
  };
  // "2" and "True" are the texts that tell the two readings apart: pairing is on, Roland is off.
  // "1.0" is on for both because it reads as the number 1.
  const Case cases[] = {{"1", true, true}, {"2", true, false}, {"1.0", true, true}, {"True", true, false},
                        {"0", false, false}};
  for (const Case& c : cases) {
    SettingsSnapshot run = SettingsSnapshot::Take();
    run.Save("CombineStereo", c.stored, "Settings");
    const SampleOptions o = SampleOptions::Load(run);
    EXPECT_EQ(o.combineStereo, c.pairing) << c.stored;
    EXPECT_EQ(o.rolandCombineStereo, c.roland) << c.stored;
  }
  for (const char* on : {"1", "-1", "true", "TRUE"}) {
    SettingsSnapshot run = SettingsSnapshot::Take();
    run.Save("FadeIns", on, "Settings");
    EXPECT_TRUE(SampleOptions::Load(run).fadeIns) << on;
  }
  SettingsSnapshot run = SettingsSnapshot::Take();
  // Unlike the pairing switch, FadeIns does not take just any text other than "0" as on.
  run.Save("FadeIns", "2", "Settings");
  EXPECT_FALSE(SampleOptions::Load(run).fadeIns);
}

// The fade lengths follow the run's record inside its scope and the store outside it.
TEST(SampleOptions, FadeSettingsComeFromTheRunsRecord) {
  testsupport::ScopedHome home;
  SaveOption("FadeInSamples", "1");
  SaveOption("FadeInSamplesAmount", "48", "Setup");
  // Loaded before the switch is turned off below, so the record holds fade-in on with an amount of
  // 48.
  const SampleOptions run = SampleOptions::Load(SettingsSnapshot::Take());
  int32_t in = 0, out = 0;
  {
    OptionsScope<SampleOptions> scope(run);
    // Changes the store only; a reader that went past the current record would now return 0 for
    // the fade-in.
    SaveOption("FadeInSamples", "0");
    GetFadeSettings(in, out);
    EXPECT_EQ(in, 48);
    // The fade-out switch was never stored, so the length is 0 although its amount defaults to 32.
    EXPECT_EQ(out, 0);
  }
  GetFadeSettings(in, out);
  // The scope has ended and the store has the switch off, so the length is 0 even though the
  // amount of 48 is still stored.
  EXPECT_EQ(in, 0);
}

// A run's entry loads every layer's record at its start and holds one scope: the sample files, zones, name
// rules and block reads of the run keep the values it began with while another window changes them, and the
// next run sees the change.
TEST(LayerOptions, ARunKeepsTheValuesItBeganWithInEveryLayer) {
  testsupport::ScopedHome home;
  // Only the switch is stored; the amount keeps its default, which is where the 32 expected inside
  // the scope comes from.
  SaveOption("FadeOutSamples", "1");
  SaveOption("BiasStr", "Pan|True|1|9|False|0");
  SaveOption("aksysNamingRestriction", "0");
  SaveOption("MasterDriveOverride", "0");
  // The key is the two arguments of DriveOverrideMultiplier(2, 5) written together, and the stored
  // 3 is the multiplier expected inside the scope.
  SaveOption("25", "3", "Drive Overrides");
  const LayerOptions run = LayerOptions::Load(SettingsSnapshot::Take());
  // Calls the readers without handing them a record, so their answers depend only on which scope
  // is open at the time of the call. The zone is built anew each time, so no Pan from an earlier
  // call is carried over.
  auto check = [](int32_t fadeOut, int32_t pan, const std::string& legal, int32_t drive) {
    int32_t in = 0, out = 0;
    GetFadeSettings(in, out);
    EXPECT_EQ(out, fadeOut);
    CKontaktStruct zone;
    zone.FinalAdjust();
    EXPECT_EQ(zone.Pan, pan);
    EXPECT_EQ(MakeLegalName("a!b", true), legal);
    EXPECT_EQ(DriveOverrideMultiplier(2, 5), drive);
    // Ties the flag to the multiplier for the two calls below: with 3 it must be off, with 0 it
    // must be on. A call with other settings may need its own argument for it.
    EXPECT_EQ(CurrentOptions<DeviceOptions>().masterDriveOverride, drive == 0);
  };
  {
    LayerOptionsScope scope(run);
    // Each of the five settings gets a value that would change a result in check, so a layer that
    // read the store inside the scope would fail there.
    SaveOption("FadeOutSamples", "0");
    SaveOption("BiasStr", DefaultBiasString());
    SaveOption("aksysNamingRestriction", "1");
    SaveOption("MasterDriveOverride", "1");
    SaveOption("25", "0", "Drive Overrides");
    check(32, 9, "a!b", 3);
  }
  check(0, 0, "a_b", 0);
}

// A step that holds its own run records inside a run (the extractor frame inside a driver, a driver frame
// inside a drop) keeps the run's: the settings are read once, by the outermost.
TEST(LayerOptions, AStepInsideARunKeepsTheRunsRecords) {
  testsupport::ScopedHome home;
  SaveOption("aksysNamingRestriction", "0");
  {
    // Loads its records when constructed and holds them until it is destroyed, so it has to be a
    // named local; a temporary would end the run at once.
    const RunLayerOptions run;
    SaveOption("aksysNamingRestriction", "1");
    {
      // Built after the store changed to "1": if it loaded records of its own, the name would come
      // out as "a_b".
      const RunLayerOptions step;
      EXPECT_EQ(MakeLegalName("a!b", true), "a!b");
    }
    // The inner object is gone by now, and its end must not take the outer run's records with it.
    EXPECT_EQ(MakeLegalName("a!b", true), "a!b");
  }
  EXPECT_EQ(MakeLegalName("a!b", true), "a_b");
  const RunLayerOptions next;  // the next run sees the change
  EXPECT_EQ(MakeLegalName("a!b", true), "a_b");
}
