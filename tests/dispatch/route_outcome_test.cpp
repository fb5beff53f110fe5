// The numbers a route gives its walk for what its callee answered, against the re-maps the routes made
// by hand before.
#include "dispatch/route_outcome.h"

#include <gtest/gtest.h>

#include "dispatch/akai_commands.h"

namespace velunor::dispatch {
namespace {

TEST(RouteOutcome, CalleeNumbersGiveTheRoutesOldNumbers) {
  // Every number a callee has been seen to answer, and some it never should.
  for (int32_t r : {-1, 0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 255, 256}) {
    SCOPED_TRACE(r);
    const Outcome o = CalleeOutcome(r);
    EXPECT_EQ(RouteNumber(o), r == 2 ? 2 : 1);
    EXPECT_EQ(RouteByte(o), static_cast<uint8_t>(r == 2 ? 2 : 1));
    EXPECT_EQ(RouteNumberKeepingCancel(o), r == 2 || r == 3 ? r : 1);
    EXPECT_EQ(RouteByteKeepingCancel(o), static_cast<uint8_t>(r == 2 || r == 3 ? r : 1));
  }
}

TEST(RouteOutcome, EachOutcomeHasOneNumber) {
  struct Row {
    Outcome outcome;
    int32_t number, keepingCancel;
  };
  for (const Row& row : {Row{Outcome::Done, 2, 2}, Row{Outcome::Nothing, 1, 1}, Row{Outcome::Failed, 1, 1},
                         Row{Outcome::Cancelled, 1, 3}}) {
    SCOPED_TRACE(static_cast<int>(row.outcome));
    EXPECT_EQ(RouteNumber(row.outcome), row.number);
    EXPECT_EQ(RouteNumberKeepingCancel(row.outcome), row.keepingCancel);
  }
}

// The menu and the scan loop compare the Akai commands' answers with these numbers.
TEST(RouteOutcome, AkaiCommandsAnswerTheirOldNumbers) {
  EXPECT_EQ(akai::kCmdDone, 2);
  EXPECT_EQ(akai::kCmdFailed, 1);
  EXPECT_EQ(akai::kCmdNothing, 0);
  EXPECT_EQ(FromCommandResult(akai::kCmdDone), Outcome::Done);
  EXPECT_EQ(FromCommandResult(akai::kCmdFailed), Outcome::Failed);
  EXPECT_EQ(FromCommandResult(akai::kCmdNothing), Outcome::Nothing);
}

}  // namespace
}  // namespace velunor::dispatch
