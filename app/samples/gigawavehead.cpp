/*
 * Builds the head of a pool wave from its data size alone; the format fields and the name stay
 * zero.
 */
#include "samples/gigawavehead.h"

#include <cstring>
#include <string_view>

namespace velunor {

namespace {

void Tag(ByteBuffer& b, int64_t at, std::string_view tag) {
  std::memcpy(b.data() + at, tag.data(), 4);
}

}  // namespace

ByteBuffer BuildGigaWaveHeader(int64_t dataSize) {
  ByteBuffer h(static_cast<size_t>(kGigaWaveHeadBytes));
  Tag(h, 0, "LIST");
  PutLE(h, 4, dataSize + 200);
  Tag(h, 8, "wave");
  Tag(h, 12, "fmt ");
  PutLE(h, 16, 16);
  Tag(h, 36, "LIST");
  // 76 counts from 44 through 119: "INFO" 4, the INAM head 8, the name 64.
  PutLE(h, 40, 76);
  Tag(h, 44, "INFO");
  Tag(h, 48, "INAM");
  PutLE(h, 52, kGigaWaveNameBytes);
  Tag(h, 120, "data");
  PutLE(h, 124, dataSize);
  return h;
}

}  // namespace velunor
