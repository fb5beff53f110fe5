// The comparison with tolerance: the tolerance by mode, the dialog's answers and their persistence, the
// average, and the output object's hook.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/settings.h"
#include "roland/cxv_services.h"
#include "support/test_support.h"
#include "translate/tolerance.h"
#include "support/services_fixture.h"

namespace {

using namespace velunor;

struct State {
  int32_t tolerance = 10;
  bool alertsOn = true;
  int32_t persistence = 0;
  int32_t remembered = 0;
};

// A dialog that records what it was shown and answers from a queue.
struct ScriptedDialog {
  std::vector<CompareValuesRequest> shown;
  std::vector<CompareValuesAnswer> answers;
  ScriptedDialog() {
    SetCompareValuesDialog([this](const CompareValuesRequest& r) {
      shown.push_back(r);
      if (answers.empty()) {
        ADD_FAILURE() << "dialog not expected: " << r.text;
        return CompareValuesAnswer{cmpv::kReject, r.toleranceIndex, r.averagingIndex};
      }
      CompareValuesAnswer a = answers.front();
      answers.erase(answers.begin());
      return a;
    });
  }
  ~ScriptedDialog() { SetCompareValuesDialog({}); }
};

TEST(Tolerance, WithinToleranceNeedsNoDialog) {
  testsupport::ScopedHome home;
  ScriptedDialog dialog;
  struct Case {
    double incoming, compared;
    int32_t low, high, mode, tolerance;
  };
  // Mode 2 cuts the range at zero when both values have the same sign (T = 0.1 x max(10, 53) = 5.3);
  // mode 3 allows tolerance/100 x 2, inclusive at both ends.
  const Case accepted[] = {{14, 10, -63, 63, 2, 10}, {15.3, 10, -63, 63, 2, 10}, {11, 10, 0, 127, 3, 50},
                           {9, 10, 0, 127, 3, 50},   {-12, -10, -63, 63, 2, 10}};
  for (const Case& c : accepted) {
    State s;
    s.tolerance = c.tolerance;
    double compared = c.compared;
    EXPECT_TRUE(CompareValuesWithTolerance(c.incoming, compared, c.low, c.high, c.mode, s.tolerance, s.alertsOn,
                                           s.persistence, s.remembered, "P"))
        << c.incoming << " vs " << c.compared;
    EXPECT_EQ(compared, c.compared);
  }
  EXPECT_TRUE(dialog.shown.empty());
}

TEST(Tolerance, DialogActionsAndAverage) {
  testsupport::ScopedHome home;
  struct Case {
    int32_t flags;
    int32_t averagingIndex;
    bool accept;
    double compared;  // after the call
  };
  // Incoming 10 against compared 20, range 0..127.
  const Case cases[] = {
      {cmpv::kAlertsOn | cmpv::kUseCompared | cmpv::kOnlyThisTime, 5, true, 20},
      {cmpv::kAlertsOn | cmpv::kUseIncoming | cmpv::kOnlyThisTime, 5, true, 10},
      {cmpv::kAlertsOn | cmpv::kUseAverage | cmpv::kOnlyThisTime, 5, true, 15},
      {cmpv::kAlertsOn | cmpv::kUseAverage | cmpv::kOnlyThisTime, 2, true, 12},
      {cmpv::kAlertsOn | cmpv::kReject | cmpv::kOnlyThisTime, 5, false, 20},
      {cmpv::kAlertsOn | cmpv::kOnlyThisTime, 5, false, 20},
  };
  for (const Case& c : cases) {
    ScriptedDialog dialog;
    dialog.answers.push_back({c.flags, 1, c.averagingIndex});
    State s;
    double compared = 20;
    EXPECT_EQ(CompareValuesWithTolerance(10, compared, 0, 127, 4, s.tolerance, s.alertsOn, s.persistence,
                                         s.remembered, "Cutoff"),
              c.accept)
        << c.flags;
    EXPECT_EQ(compared, c.compared) << c.flags;
    ASSERT_EQ(dialog.shown.size(), 1u);
    EXPECT_EQ(dialog.shown[0].text, "\"Compare Values\" failed on Cutoff");
    EXPECT_EQ(dialog.shown[0].flags, cmpv::kAlertsOn | cmpv::kUseCompared | cmpv::kOnlyThisTime);
    EXPECT_EQ(GetOptionInt("CompareValuesAveraging", -1), c.averagingIndex * 10);
  }
}

TEST(Tolerance, AverageStaysInTheRange) {
  testsupport::ScopedHome home;
  // Silent mode with a remembered "Use Average": at fraction 0 the value becomes the incoming one, but never
  // past the range's end.
  SaveOption("CompareValuesAveraging", "0");
  State s;
  s.alertsOn = false;
  s.remembered = cmpv::kUseAverage;
  double compared = 60;
  EXPECT_TRUE(CompareValuesWithTolerance(-200, compared, -63, 63, 4, s.tolerance, s.alertsOn, s.persistence,
                                         s.remembered, "Pan"));
  EXPECT_EQ(compared, -63);
}

TEST(Tolerance, ChangedToleranceIsTestedAgainFirst) {
  testsupport::ScopedHome home;
  ScriptedDialog dialog;
  // 14 against 10 fails at 0 % (mode 2, T = 0); the user only raises the tolerance to 10 %, which accepts.
  dialog.answers.push_back({cmpv::kAlertsOn | cmpv::kReject | cmpv::kOnlyThisTime, 1, 5});
  State s;
  s.tolerance = 0;
  double compared = 10;
  EXPECT_TRUE(CompareValuesWithTolerance(14, compared, -63, 63, 2, s.tolerance, s.alertsOn, s.persistence,
                                         s.remembered, "Level"));
  EXPECT_EQ(s.tolerance, 10);
  ASSERT_EQ(dialog.shown.size(), 1u);
  EXPECT_NE(dialog.shown[0].text.find("\nIncoming Value: 14\nCompared Value: 10\n"), std::string::npos);
}

TEST(Tolerance, RememberedAnswersAndSilentMode) {
  testsupport::ScopedHome home;
  ScriptedDialog dialog;
  // Alerts off for this translation, answer kept for the whole bulk conversion.
  const int32_t answer = cmpv::kAlertsOffThisTranslation | cmpv::kUseIncoming | cmpv::kWholeBulkConversion;
  dialog.answers.push_back({answer, 1, 5});
  State s;
  double compared = 20;
  EXPECT_TRUE(CompareValuesWithTolerance(10, compared, 0, 127, 4, s.tolerance, s.alertsOn, s.persistence,
                                         s.remembered, "A"));
  EXPECT_FALSE(s.alertsOn);
  EXPECT_EQ(s.persistence, 2);
  EXPECT_EQ(s.remembered, answer);
  EXPECT_EQ(GetOption("CompareValuesActionPersistence", ""), "2");
  EXPECT_EQ(GetOption("CompareValuesActionPersistenceValue", ""), std::to_string(answer));
  // Later failures are decided silently by the remembered answer.
  compared = 50;
  EXPECT_TRUE(CompareValuesWithTolerance(30, compared, 0, 127, 4, s.tolerance, s.alertsOn, s.persistence,
                                         s.remembered, "B"));
  EXPECT_EQ(compared, 30);
  EXPECT_EQ(dialog.shown.size(), 1u);
  // Silent, with no action bit remembered: every failed comparison is rejected.
  State none;
  none.alertsOn = false;
  none.remembered = cmpv::kAlertsOffSession;
  compared = 50;
  EXPECT_FALSE(CompareValuesWithTolerance(30, compared, 0, 127, 4, none.tolerance, none.alertsOn, none.persistence,
                                          none.remembered, "C"));
  // The dialog with persistence starts from the remembered options.
  dialog.answers.push_back({cmpv::kAlertsOn | cmpv::kUseCompared | cmpv::kOnlyThisTime, 1, 5});
  State again;
  again.persistence = 1;
  again.remembered = cmpv::kAlertsOn | cmpv::kUseAverage | cmpv::kThisConversion;
  compared = 50;
  CompareValuesWithTolerance(30, compared, 0, 127, 4, again.tolerance, again.alertsOn, again.persistence,
                             again.remembered, "D");
  ASSERT_EQ(dialog.shown.size(), 2u);
  EXPECT_EQ(dialog.shown[1].flags, cmpv::kAlertsOn | cmpv::kUseAverage | cmpv::kThisConversion);
  EXPECT_EQ(again.persistence, 0);
  EXPECT_EQ(again.remembered, 0);
}

TEST(Tolerance, AnswerTextAndOutputObjectHook) {
  const CompareValuesAnswer a = ParseCompareValuesAnswer(std::string("296\0" "3\0" "7", 7));
  EXPECT_EQ(a.flags, 296);
  EXPECT_EQ(a.toleranceIndex, 3);
  EXPECT_EQ(a.averagingIndex, 7);
  const CompareValuesAnswer bad = ParseCompareValuesAnswer("x");
  EXPECT_EQ(bad.flags, 0);
  // The program's output-object services ask the dialog and hand the averaged value back through the
  // incoming value.
  testsupport::ScopedHome home;
  const testsupport::ScopedTranslateServices programServices;
  ScriptedDialog dialog;
  dialog.answers.push_back({cmpv::kAlertsOn | cmpv::kUseAverage | cmpv::kOnlyThisTime, 1, 5});
  int32_t compared = 20, incoming = 10, persistence = 0, remembered = 0;
  bool show = true;
  EXPECT_TRUE(ProgramCxvServices().CompareValuesWithTolerance(compared, incoming, 0, 127, 4, 10, show, persistence,
                                                              remembered, "Cutoff"));
  EXPECT_EQ(incoming, 15);
  EXPECT_EQ(compared, 15);
}

}  // namespace

// The averaging an answer saves is the one the next comparison of the same run offers and applies.
TEST(Tolerance, TheAveragingAnAnswerSavesIsReadByTheNextComparison) {
  testsupport::ScopedHome home;
  ScriptedDialog dialog;
  const int32_t answer = cmpv::kAlertsOn | cmpv::kUseAverage | cmpv::kThisConversion;
  dialog.answers.push_back({answer, 1, 3});
  dialog.answers.push_back({answer, 1, 3});
  State s;
  double compared = 20;
  EXPECT_TRUE(CompareValuesWithTolerance(10, compared, 0, 127, 4, s.tolerance, s.alertsOn, s.persistence,
                                         s.remembered, "Cutoff"));
  EXPECT_DOUBLE_EQ(compared, 13);  // 10 + 30 % of the way to 20
  compared = 40;
  EXPECT_TRUE(CompareValuesWithTolerance(0, compared, 0, 127, 4, s.tolerance, s.alertsOn, s.persistence,
                                         s.remembered, "Cutoff"));
  ASSERT_EQ(dialog.shown.size(), 2u);
  EXPECT_EQ(dialog.shown[1].averagingIndex, 3) << "the saved averaging, not the default";
  EXPECT_DOUBLE_EQ(compared, 12);
}
