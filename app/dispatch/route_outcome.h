// How the step a route called ended, and the number the route gives back to its walk for it.
//
// The drivers, writers, readers and converters the routes call answer with the driver numbers: 2 when
// they did their work, 3 when the user cancelled, anything else a failure they have already reported.
// A walk counts a route's source as converted (2) or not (1); some routes pass a cancel on as 3 so that
// their walk stops.
#pragma once

#include <cstdint>

#include "foundation/error.h"
#include "foundation/outcome.h"

namespace velunor::dispatch {

constexpr Outcome CalleeOutcome(int32_t calleeResult) { return FromDriverResult(calleeResult); }

// 2 converted, 1 not.
constexpr int32_t RouteNumber(Outcome o) { return ToBulkResult(o); }
// 2 converted, 3 cancelled, 1 not.
constexpr int32_t RouteNumberKeepingCancel(Outcome o) { return o == Outcome::Cancelled ? 3 : ToBulkResult(o); }

// The number of a routine that gives its cancel back (the driver numbers: 3 cancelled), called by a route
// whose callers still end a Cancel by catching Cancelled: the cancel goes on to them as that exception, and
// any other number is returned as it is.
inline int32_t PassCancelOn(int32_t calleeResult) {
  if (CalleeOutcome(calleeResult) == Outcome::Cancelled) throw Cancelled();
  return calleeResult;
}

// The same as the result byte of the hardware routes.
constexpr uint8_t RouteByte(Outcome o) { return static_cast<uint8_t>(RouteNumber(o)); }
constexpr uint8_t RouteByteKeepingCancel(Outcome o) { return static_cast<uint8_t>(RouteNumberKeepingCancel(o)); }

}  // namespace velunor::dispatch
