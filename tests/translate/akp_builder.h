// Small S5000/S6000 program files for the zone and driver tests, built on the default head and keygroup:
// keygroup k covers keys 36 + 2k .. 37 + 2k unless set otherwise, and its named zones play 0..127.
#pragma once

#include <string>
#include <vector>

#include "formats/akai/akp.h"
#include "foundation/bytebuffer.h"

namespace akptest {

struct Akp {
  velunor::ByteBuffer bytes;
  std::vector<int64_t> kgrps;  // "kgrp" tag offsets
  int64_t shift = 0;           // bytes in front of the program chunks (a "z48" chunk)

  // Data offset of a head chunk (as the default file places it) and of a keygroup's sub-chunks.
  int64_t Head(int64_t tagAt) const { return shift + tagAt + 8; }
  int64_t Kloc(size_t k) const { return kgrps[k] + velunor::akai::kKgrpKlocAt + 8; }
  int64_t Filt(size_t k) const { return kgrps[k] + velunor::akai::kKgrpFiltAt + 8; }
  int64_t Env(size_t k, size_t e) const { return kgrps[k] + velunor::akai::kKgrpEnvAt[e] + 8; }
  int64_t Zone(size_t k, size_t z) const { return kgrps[k] + velunor::akai::kKgrpZoneAt[z] + 8; }
};

// keygroups[k] names the samples of keygroup k's zones (empty names leave a zone empty). With z48 a
// 4-byte "z48 " chunk stands in front of the program chunks.
inline Akp MakeAkp(const std::vector<std::vector<std::string>>& keygroups, bool z48 = false) {
  using namespace velunor;
  using namespace velunor::akai;
  const ByteBuffer head = MakeAkpHead();
  Akp a;
  a.bytes = head.Slice(0, 12);
  if (z48) {
    const uint8_t chunk[12] = {'z', '4', '8', ' ', 4, 0, 0, 0, 1, 2, 3, 4};
    a.bytes.append(std::span<const uint8_t>(chunk, 12));
    a.shift = 12;
  }
  a.bytes.append(head.Slice(12, kAkpHeadSize - 12));
  for (size_t k = 0; k < keygroups.size(); ++k) {
    ByteBuffer kg = MakeAkpKeygroup();
    kg[kKgrpKlocAt + 8 + 4] = static_cast<uint8_t>(36 + 2 * k);
    kg[kKgrpKlocAt + 8 + 5] = static_cast<uint8_t>(37 + 2 * k);
    for (size_t z = 0; z < 4; ++z) {
      const int64_t d = kKgrpZoneAt[z] + 8;
      PutAkpZoneName(kg, d, z < keygroups[k].size() ? keygroups[k][z] : std::string());
      kg[d + kZoneHighVel] = z < keygroups[k].size() && !keygroups[k][z].empty() ? 127 : 0;
      kg[d + kZonePan] = 0;
    }
    a.kgrps.push_back(static_cast<int64_t>(a.bytes.size()));
    a.bytes.append(kg);
  }
  a.bytes[a.Head(kAkpPrgAt) + 2] = static_cast<uint8_t>(keygroups.size());
  PutLE(a.bytes, 4, static_cast<int64_t>(a.bytes.size()) - 8);
  return a;
}

}  // namespace akptest
