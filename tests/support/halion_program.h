// HALion program files for tests, built from the layout: a 60-byte head, a "HaPa" chunk, then one "HaSm"
// chunk per sample (version word at +8, path at +16, name behind it, then a zeroed parameter body). The
// fields are placed afterwards through Field(), by version: fixed offsets behind the strings for version 0,
// the parameter sections for versions 1 and 2.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "formats/soft/halion_chunks.h"
#include "foundation/bytebuffer.h"

namespace halionfixture {

struct Sample {
  Sample(std::string p, std::string n, int32_t c = 4112, size_t b = 2600, int32_t fp = 0, int32_t ap = 0)
      : path(std::move(p)), name(std::move(n)), code(c), body(b), filterPoints(fp), ampPoints(ap) {}
  std::string path, name;
  int32_t code;                     // the chunk's version word
  size_t body;                      // zero bytes behind the strings
  int32_t filterPoints, ampPoints;  // versions 1 and 2: the envelope point counts
};

struct Program {
  velunor::ByteBuffer image;
  std::vector<int64_t> chunks, strings;  // each sample chunk's tag and the end of its strings
};

inline void PutFloat(velunor::ByteBuffer& b, int64_t at, float v) {
  velunor::PutBE(b, at, static_cast<int64_t>(std::bit_cast<uint32_t>(v)));
}

inline Program Make(const std::vector<Sample>& samples) {
  using velunor::ByteBuffer;
  Program p;
  p.image = ByteBuffer(size_t{60});
  ByteBuffer pa(size_t{8 + 16});
  pa.Write(0, ByteBuffer::FromString("HaPa").span());
  velunor::PutBE(pa, 4, 16);
  p.image.append(pa);
  for (const Sample& s : samples) {
    const auto at = static_cast<int64_t>(p.image.size());
    ByteBuffer c(size_t{16});
    c.Write(0, ByteBuffer::FromString("HaSm").span());
    velunor::PutBE(c, 8, s.code);
    c.append(ByteBuffer::FromString(s.path));
    c.push_back(0);
    c.append(ByteBuffer::FromString(s.name));
    c.push_back(0);
    const auto strings = at + static_cast<int64_t>(c.size());
    c.append(ByteBuffer(s.body));
    velunor::PutBE(c, 4, static_cast<int64_t>(c.size()) - 8);
    p.image.append(c);
    p.chunks.push_back(at);
    p.strings.push_back(strings);
    const int32_t version = velunor::GetHALionVersion(p.image, at);
    if (version >= 1) {
      velunor::PutBE(p.image, strings + 68, s.filterPoints);
      velunor::PutBE(p.image, velunor::GetHALionFieldOffset(p.image, strings, version, 9) + 40, s.ampPoints);
    }
  }
  ByteBuffer harp(size_t{8});
  harp.Write(0, ByteBuffer::FromString("Harp").span());
  p.image.append(harp);
  velunor::PutBE(p.image, 4, static_cast<int64_t>(p.image.size()));
  return p;
}

// The position of a field of sample k: v0 behind the strings (version 0), else v12 into section `section`.
inline int64_t Field(const Program& p, size_t k, int32_t section, int64_t v0, int64_t v12) {
  const int32_t version = velunor::GetHALionVersion(p.image, p.chunks[k]);
  if (version <= 0) return p.strings[k] + v0;
  return velunor::GetHALionFieldOffset(p.image, p.strings[k], version, section) + v12;
}

}  // namespace halionfixture
