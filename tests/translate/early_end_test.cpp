// The numbers the Giga and SoundFont drivers end a run with, through the driver frame's ends and back:
// each number keeps itself, and whether the run removes what it made.
#include "translate/early_end.h"

#include <gtest/gtest.h>

namespace velunor {
namespace {

TEST(EarlyEnd, EveryNumberComesBackAndUndoesAsBefore) {
  // Before the frame, a run removed what it made (unless an object was taken) for every number but 2.
  for (int32_t number : {0, 1, 2, 3}) {
    SCOPED_TRACE(number);
    const DriverEnd end = EarlyEnd(number);
    EXPECT_EQ(EarlyEndNumber(end), number);
    EXPECT_EQ(UndoesRun(end), number != 2);
  }
}

TEST(EarlyEnd, TheFramesOwnEndsGiveTheNumbersTheCallersKnow) {
  struct Row {
    DriverEnd end;
    int32_t number;
  };
  for (const Row& row : {Row{DriverEnd::Done(), 2}, Row{DriverEnd::Kept(), 2}, Row{DriverEnd::Failed(), 1},
                         Row{DriverEnd::Stopped(), 3}, Row{{Outcome::Nothing, true}, 2}}) {
    SCOPED_TRACE(static_cast<int>(row.end.outcome));
    EXPECT_EQ(EarlyEndNumber(row.end), row.number);
  }
}

}  // namespace
}  // namespace velunor
