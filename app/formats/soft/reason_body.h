// Reason NN-XT patches: an IFF file whose BODY chunk (found from offset 12, big-endian sizes) holds b 7-byte
// records (count at BODY + 18), then c zone records of 241 bytes (count at BODY + 27 + 7b, records from
// BODY + 31 + 7b).
#pragma once

#include <cstdint>

#include "foundation/bytebuffer.h"

namespace velunor {

inline constexpr int64_t kReasonZoneRecordSize = 241;

struct ReasonPatchBody {
  int64_t body = 0;        // offset of the BODY tag
  int64_t zoneStart = 0;   // first zone record
  int32_t zoneCount = 0;
};

// Locates the BODY chunk and its zone records; false when there is no BODY chunk or its counts run past the
// end of the image.
bool ReadReasonPatchBody(const ByteBuffer& image, ReasonPatchBody& out);

}  // namespace velunor
