// The modulation routings the zone readers build.
#pragma once

#include <cstdint>

#include "model/modulation.h"

namespace velunor {

// A routing from source to destination with amount on the scale loExt .. loExt + range - 1.
inline CMod ModRouting(int32_t source, int32_t destination, int32_t amount, int32_t loExt, int32_t range) {
  CMod m;
  m.SrcType = source;
  m.DestType = destination;
  m.Amt = amount;
  m.LoExt = loExt;
  m.Range = range;
  return m;
}

}  // namespace velunor
