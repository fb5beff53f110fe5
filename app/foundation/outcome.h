// How a run, a step of a run or a command ended. One meaning everywhere; the numbers some callers, stored
// files and the probe's printout need are made at the edges by the maps below, never by casting.
#pragma once

#include <cstdint>

namespace velunor {

enum class Outcome : uint8_t {
  Done,       // something was written or done
  Nothing,    // ran to the end, nothing to write (not a failure the user must hear about twice)
  Failed,     // stopped by an error (already reported where it happened)
  Cancelled,  // the user pressed Cancel
};

// The numbers one edge gives each outcome.
struct OutcomeNumbers {
  int32_t done, nothing, failed, cancelled;
};
constexpr int32_t ResultNumber(Outcome o, const OutcomeNumbers& n) {
  switch (o) {
    case Outcome::Done: return n.done;
    case Outcome::Nothing: return n.nothing;
    case Outcome::Failed: return n.failed;
    case Outcome::Cancelled: return n.cancelled;
  }
  return n.failed;
}

// The driver numbers: done 2, stop 1 (nothing or failed), cancelled 3.
inline constexpr OutcomeNumbers kDriverNumbers{2, 1, 1, 3};
constexpr int32_t DriverResultNumber(Outcome o) { return ResultNumber(o, kDriverNumbers); }
constexpr Outcome FromDriverResult(int32_t r) {
  return r == 2 ? Outcome::Done : r == 3 ? Outcome::Cancelled : Outcome::Failed;
}

// The extraction numbers: nothing 1, written 2, cancelled 3 (a failure is reported and counts as nothing).
inline constexpr OutcomeNumbers kExtractNumbers{2, 1, 1, 3};
constexpr int32_t ExtractResultNumber(Outcome o) { return ResultNumber(o, kExtractNumbers); }
constexpr Outcome FromExtractResult(int32_t r) {
  return r == 2 ? Outcome::Done : r == 3 ? Outcome::Cancelled : Outcome::Nothing;
}

// The command numbers (drive commands, bank readers that say "nothing" with 0): nothing 0, failed 1, done 2.
inline constexpr OutcomeNumbers kCommandNumbers{2, 0, 1, 1};
constexpr int32_t CommandResultNumber(Outcome o) { return ResultNumber(o, kCommandNumbers); }
constexpr Outcome FromCommandResult(int32_t r) {
  return r == 2 ? Outcome::Done : r == 0 ? Outcome::Nothing : Outcome::Failed;
}

// A bulk walk counts a source as converted (2) or not (1): "r == 2 ? 2 : 1".
constexpr int32_t ToBulkResult(Outcome o) { return o == Outcome::Done ? 2 : 1; }
constexpr int32_t ToBulkResult(int32_t r) { return r == 2 ? 2 : 1; }

}  // namespace velunor
