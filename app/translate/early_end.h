// The numbers the Giga and SoundFont drivers end a run with, as the driver frame's ends and back.
//
// Both drivers end a run early with one of four numbers: 0 (the target takes no sample step), 1 (a
// failure, or a Cancel the run does not survive), 2 (done, or ended early keeping what was made) and 3
// (the Cancel button). Every number but 2 removes what the run made unless an object was taken.
#pragma once

#include <cstdint>

#include "translate/driver_steps.h"

namespace velunor {

constexpr DriverEnd EarlyEnd(int32_t number) {
  switch (number) {
    case 0: return {Outcome::Nothing, false};
    case 2: return {Outcome::Cancelled, true};
    case 3: return {Outcome::Cancelled, false};
    default: return {Outcome::Failed, false};
  }
}

constexpr int32_t EarlyEndNumber(const DriverEnd& end) {
  switch (end.outcome) {
    case Outcome::Done: return 2;
    case Outcome::Nothing: return end.goesOn ? 2 : 0;
    case Outcome::Failed: return 1;
    case Outcome::Cancelled: return end.goesOn ? 2 : 3;
  }
  return 1;
}

}  // namespace velunor
