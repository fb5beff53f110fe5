// The zone readers' record: its defaults, the settings it reads, and a run's record holding for the run.
#include <gtest/gtest.h>

#include "foundation/settings.h"
#include "support/halion_program.h"
#include "support/test_support.h"
#include "zones/zone_halion.h"
#include "zones/zone_options.h"

namespace {

using namespace velunor;
namespace hf = halionfixture;

TEST(ZoneOptions, DefaultsAreTheReadersLiteralsAndTheStoreIsRead) {
  testsupport::ScopedHome home;
  const ZoneOptions literal;
  const ZoneOptions defaults = CurrentOptions<ZoneOptions>();
  EXPECT_EQ(defaults.requireSamples, literal.requireSamples);
  EXPECT_FALSE(defaults.requireSamples);
  EXPECT_EQ(defaults.assumeBits, 1);
  EXPECT_EQ(defaults.assumeStereo, 1);

  SaveOption("RequireSamples", "True");  // the store's Boolean text: -1, which "== 1" does not take
  SaveOption("EXS_AssumeBits", "2");
  SaveOption("EXS_AssumeStereoSamples", "0");
  const ZoneOptions set = CurrentOptions<ZoneOptions>();
  EXPECT_FALSE(set.requireSamples);
  EXPECT_EQ(set.assumeBits, 2);
  EXPECT_EQ(set.assumeStereo, 0);
  SaveOption("RequireSamples", "1");
  EXPECT_TRUE(CurrentOptions<ZoneOptions>().requireSamples);
}

// A missing sample of a program takes the assumed format when samples are required; within a run the
// settings as the run began hold, and the next run reads them again.
TEST(ZoneOptions, AMissingSampleTakesTheRunsAssumedFormat) {
  testsupport::ScopedHome home;
  const hf::Program p = hf::Make({{"/nowhere/a.wav", "a", 4112}});
  auto read = [&] { return GetKZFromHALion(p.image, SampleNameTable(0, 4), p.chunks[0], kHalionFullRead).wInfo; };
  EXPECT_EQ(read().Bits, 0) << "not required: a missing sample has no format";

  SaveOption("RequireSamples", "1");
  SaveOption("EXS_AssumeBits", "2");
  SaveOption("EXS_AssumeStereoSamples", "0");
  {
    const RunZoneOptions run;
    SaveOption("EXS_AssumeBits", "0");
    SaveOption("EXS_AssumeStereoSamples", "1");
    {
      const RunZoneOptions inner;  // a step inside the run keeps the run's record
      EXPECT_EQ(read().Bits, 24);
      EXPECT_EQ(read().Channels, 1);
    }
  }
  EXPECT_EQ(read().Bits, 8) << "outside the run the settings are read as they are";
  EXPECT_EQ(read().Channels, 2);
}

}  // namespace
