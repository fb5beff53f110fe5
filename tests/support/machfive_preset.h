// MachFive presets, multis and ShortCircuit files for tests, built from the layout (all numbers
// big-endian): a preset has its header (octave shift at 60, tuning at 68, bend range at 72, glide at 2684),
// the keygroup count at 3660 and the "keyg" records from 3664; a ShortCircuit file has its records from
// 2696 to the end; a multi has 16 "perf" part records of 1432 bytes, each naming a library folder (1328)
// and a preset (1360).
#pragma once

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/bytebuffer.h"

namespace machfivefixture {

inline void PutFloat(velunor::ByteBuffer& b, int64_t at, float v) {
  velunor::PutBE(b, at, static_cast<int64_t>(std::bit_cast<uint32_t>(v)));
}

struct Keygroup {
  Keygroup(std::string s = {}, int32_t l = 36, int32_t h = 48, int32_t lv = 0, int32_t hv = 127, int32_t r = 60,
           float v = 1.0f)
      : sample(std::move(s)), lo(l), hi(h), loVel(lv), hiVel(hv), root(r), volume(v) {}
  std::string sample;  // empty: a record without "SRf1"
  int32_t lo, hi, loVel, hiVel, root;
  float volume;
  std::function<void(velunor::ByteBuffer& record)> edit;  // further fields, offsets from the record
};

inline velunor::ByteBuffer Record(const Keygroup& k) {
  using velunor::ByteBuffer;
  ByteBuffer r(size_t{k.sample.empty() ? 968u : 864u});
  r.Write(0, ByteBuffer::FromString("keyg").span());
  velunor::PutBE(r, 4, k.lo);
  velunor::PutBE(r, 8, k.hi);
  velunor::PutBE(r, 12, k.loVel);
  velunor::PutBE(r, 16, k.hiVel);
  velunor::PutBE(r, 20, k.root);
  PutFloat(r, 72, k.volume);
  velunor::PutBE(r, 100, 1);
  PutFloat(r, 104, 20000);
  if (!k.sample.empty()) {
    r.Write(840, ByteBuffer::FromString("SRf1").span());
    velunor::PutBE(r, 860, static_cast<int64_t>(k.sample.size()));
    r.append(ByteBuffer::FromString(k.sample));
  }
  if (k.edit) k.edit(r);
  return r;
}

inline velunor::ByteBuffer Preset(const std::vector<Keygroup>& keygroups, int32_t octave = 0, int32_t cents = 0,
                                  int32_t bend = 2) {
  velunor::ByteBuffer p(size_t{3664});
  velunor::PutBE(p, 60, octave);
  velunor::PutBE(p, 68, cents);
  velunor::PutBE(p, 72, bend);
  velunor::PutBE(p, 3660, static_cast<int64_t>(keygroups.size()));
  for (const Keygroup& k : keygroups) p.append(Record(k));
  return p;
}

inline velunor::ByteBuffer ShortCircuit(const std::vector<Keygroup>& keygroups) {
  velunor::ByteBuffer p(size_t{2696});
  velunor::PutBE(p, 72, 2);
  for (const Keygroup& k : keygroups) p.append(Record(k));
  return p;
}

// parts: (library folder, preset name) of parts 1, 2, ...; the other parts stay empty.
inline velunor::ByteBuffer Multi(const std::vector<std::pair<std::string, std::string>>& parts) {
  using velunor::ByteBuffer;
  ByteBuffer m(size_t{16 * 1432});
  for (size_t k = 0; k < 16; ++k) m.Write(static_cast<int64_t>(k) * 1432, ByteBuffer::FromString("perf").span());
  for (size_t k = 0; k < parts.size(); ++k) {
    m.Write(static_cast<int64_t>(k) * 1432 + 1328, ByteBuffer::FromString(parts[k].first).span());
    m.Write(static_cast<int64_t>(k) * 1432 + 1360, ByteBuffer::FromString(parts[k].second).span());
  }
  return m;
}

}  // namespace machfivefixture
