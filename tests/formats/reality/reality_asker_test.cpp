// A Reality conversion puts its word on a failure and on the bank written to the asker it is handed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "formats/reality/reality_bank.h"
#include "foundation/error.h"
#include "foundation/prompts.h"
#include "foundation/templates.h"
#include "roland/recording_asker.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::reality;

// Hands RunRealityConversion an opener that throws and a builder that does nothing, then checks
// that the failure shows in the return value, in run.error and in one critical message put to the
// asker.
TEST(RealityAsker, AFailedOpeningIsToldToTheAskerAsATranslationError) {
  const testsupport::ScopedHome home;
  testsupport::TempDir dir;
  rolandtest::RecordingAsker asker;
  RealityRun run;
  const auto open = []() -> std::string { throw Error(err::kBadFormat, "no program here", "test"); };
  const auto build = [](RealityBank&, std::string&) {};
  EXPECT_EQ(RunRealityConversion(asker, run, "Test", "Akai program", dir.path().string(), true, open, build,
                                 RealitySource::kAkai),
            kRealityFailed);
  EXPECT_EQ(run.error, "no program here");
  ASSERT_EQ(asker.asked.size(), 1u);
  // rfind with start 0 matches only at the beginning, so this is a prefix check. Nothing stands
  // between "to" and the full stop, as the opener threw instead of returning its string.
  EXPECT_EQ(asker.asked[0].text.rfind("There was an error converting Akai program to .", 0), 0u) << asker.asked[0].text;
  EXPECT_NE(asker.asked[0].text.find("no program here"), std::string::npos);
  EXPECT_EQ(asker.asked[0].flags, kOKOnly | kCritical);
  EXPECT_EQ(asker.asked[0].title, "Translation Error");
  // The destination must stay empty, as a failed opening may not leave a partial bank.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}
