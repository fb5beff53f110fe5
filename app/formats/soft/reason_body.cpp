/*
 * Finds the zone records of a Reason patch by stepping over two counted tables, checking the
 * image's bounds before each read.
 */
#include "formats/soft/reason_body.h"

#include "foundation/chunks.h"

namespace velunor {

bool ReadReasonPatchBody(const ByteBuffer& image, ReasonPatchBody& out) {
  out = {};
  const int64_t body = FindChunk(image, "BODY", 12, true);
  if (body <= 0 || !image.Contains(body + 18, 4)) return false;
  const int64_t b = static_cast<uint32_t>(GetBE(image, body + 18));
  // With b = 3 the zone count lies at body + 48 and the records start at body + 52.
  const int64_t countAt = body + 27 + 7 * b;
  if (!image.Contains(countAt, 4)) return false;
  const int64_t c = static_cast<uint32_t>(GetBE(image, countAt));
  if (!image.Contains(countAt + 4, c * kReasonZoneRecordSize)) return false;
  out.body = body;
  out.zoneStart = countAt + 4;
  out.zoneCount = static_cast<int32_t>(c);
  return true;
}

}  // namespace velunor
