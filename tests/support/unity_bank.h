// Unity DS-1 bank files for tests, written from the layout (numbers big-endian).
//
// Without programs or maps the builder writes the records alone: a 32-byte head and one sample record per
// sample, listed by the returned items (the sample extractor reads only where a listing points). With
// programs or maps it writes a whole bank:
//   0 "DS1b", 12 a chunk "vers" (4 bytes), a chunk "info" (2 bytes), 10 bytes, then 4 bytes and the
//   program count; the programs from there + 8;
//   a program: "prog" named chunk, the 596-byte head, a text of length 0, the body:
//     body + 8  oscillator 0: +4 0, +8 name length, the name (padded), the map number (1-based), then
//               64 bytes from the map number (+5 own-pan flag, +8 int16 layer mode, +48 pan, +56 level)
//     oscillator 1 the same, 72 bytes from its map number; filter sections 2 and 3 of 53 bytes each
//     (+0 on, +2 kind, +6/+7 serves oscillator 0/1, +9 cutoff, +33 resonance); the route list (16 bytes
//     each), the modulator list ("enve" 56, "LFO" 54, "rand"/"ramp" 30), an empty effect list and an empty
//     chunk list;
//   8 bytes, the sample-map list (8-byte head, count at +4): a named chunk "smap", 14 bytes, the zone count,
//   the zones (+8 name length, +12 name, then from N: +0 sample number, +4/+6 low key/high key + 1,
//   +8/+16 velocities, +33 root key, +34 tuning, +42 start %, +50 one-shot, +51 group, +52 pan, +60 level);
//   8 bytes, the record list (8-byte head, count at +4), the records.
// A record: "SREC", u32 name length n, the name (its byte +10 is the root key), h = 8 + n padded:
//   h rate (f64)   h+10 tuning (f64, cents)   h+20 channels   h+24 bits   h+28 frames   h+32 loop start
//   h+36 loop end   h+70 the data
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "formats/soft/soft_extract.h"
#include "foundation/filetypes.h"
#include "support/test_support.h"

namespace unitybank {

using Bytes = std::vector<uint8_t>;

// Big-endian test data: value k of width bits/8 is (k * 37 + 5) spread over its bytes.
inline Bytes PatternBE(size_t values, uint32_t bits) {
  const size_t w = bits / 8;
  Bytes b(values * w);
  for (size_t k = 0; k < values; ++k) {
    uint32_t v = static_cast<uint32_t>(k * 37 + 5) * 0x01010101u ^ static_cast<uint32_t>(k << 3);
    for (size_t i = 0; i < w; ++i) {
      const size_t shift = 8 * (w - 1 - i);
      b[k * w + i] = static_cast<uint8_t>(shift < 32 ? v >> shift : 0);
    }
  }
  return b;
}
inline Bytes SwapWidth(const Bytes& be, uint32_t bits) {
  const size_t w = bits / 8;
  Bytes le = be;
  for (size_t i = 0; i + w <= le.size(); i += w)
    std::reverse(le.begin() + static_cast<long>(i), le.begin() + static_cast<long>(i + w));
  return le;
}

inline void PutBE(Bytes& b, size_t pos, uint64_t v, int n) {
  if (b.size() < pos + static_cast<size_t>(n)) b.resize(pos + static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) b[pos + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * (n - 1 - i)));
}
inline void PutBE32(Bytes& b, size_t pos, uint32_t v) { PutBE(b, pos, v, 4); }
inline void PutF64(Bytes& b, size_t pos, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  PutBE(b, pos, bits, 8);
}
inline void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
inline void Pad(Bytes& b) {
  if (b.size() & 1) b.push_back(0);
}
// tag, length, text, padded.
inline Bytes Named(const char* tag, const std::string& text) {
  Bytes b(tag, tag + 4);
  PutBE32(b, 4, static_cast<uint32_t>(text.size()));
  b.insert(b.end(), text.begin(), text.end());
  Pad(b);
  return b;
}

struct UnitySample {
  std::string name;
  uint8_t rootKey = 60;
  double rate = 44100, tuning = 0;
  uint32_t channels = 1, bits = 16, frames = 100, loopStart = 0, loopEnd = 0;
  std::optional<uint32_t> nameLength;  // stored n instead of the name's length
  Bytes data;                          // stored data; empty: PatternBE(frames x channels, bits)
  int64_t cutData = 0;                 // bytes of data left out at the end of the file

  UnitySample& Rate(double v) { return rate = v, *this; }
  UnitySample& Channels(uint32_t v) { return channels = v, *this; }
  UnitySample& Bits(uint32_t v) { return bits = v, *this; }
  UnitySample& Frames(uint32_t v) { return frames = v, *this; }
  UnitySample& Loop(uint32_t start, uint32_t end) { return loopStart = start, loopEnd = end, *this; }
  UnitySample& CutData(int64_t v) { return cutData = v, *this; }
  UnitySample& Tuning(double v) { return tuning = v, *this; }
};
inline UnitySample Smp(std::string name, uint8_t rootKey) {
  UnitySample s;
  s.name = std::move(name);
  s.rootKey = rootKey;
  return s;
}

inline Bytes RecordBytes(const UnitySample& s) {
  const size_t n = s.name.size();
  const size_t h = (8 + n + 1) / 2 * 2;
  Bytes data = s.data.empty() ? PatternBE(size_t{s.frames} * s.channels, s.bits) : s.data;
  Bytes r(std::max<size_t>(h + 70, 12));
  std::memcpy(r.data(), "SREC", 4);
  PutBE32(r, 4, s.nameLength.value_or(static_cast<uint32_t>(n)));
  std::memcpy(r.data() + 8, s.name.data(), n);
  r[10] = s.rootKey;
  PutF64(r, h, s.rate);
  PutF64(r, h + 10, s.tuning);
  PutBE32(r, h + 20, s.channels);
  PutBE32(r, h + 24, s.bits);
  PutBE32(r, h + 28, s.frames);
  PutBE32(r, h + 32, s.loopStart);
  PutBE32(r, h + 36, s.loopEnd);
  Append(r, data);
  Pad(r);
  return r;
}

struct UnityZone {
  std::string sample;  // the record's name
  int32_t sampleNumber = 1;
  int16_t loKey = 0, hiKeyPlus1 = 128;
  double loVel = 0, hiVel = 1, tuning = 0, startPercent = 0, pan = 0.5, level = 1;
  uint8_t rootKey = 60, oneShot = 0, group = 1;
};
struct UnityMap {
  std::string name = "Map";
  std::vector<UnityZone> zones;
};
struct UnityOscillator {
  int32_t map = 0;  // 1-based; 0 none
  uint8_t ownPan = 0;
  int16_t layerMode = 0;
  double pan = 0.5, level = 1;
};
struct UnityFilter {
  uint8_t on = 0, kind = 0, serves0 = 1, serves1 = 1;
  double cutoff = 1000, resonance = 0;
};
struct UnityRoute {
  uint16_t source = 0, destination = 0;
  double amount = 0;
};
struct UnityModulator {
  std::string tag;  // "enve", "LFO", "rand", "ramp"
  double attack = 0, decay = 0, sustain = 1, release = 0;  // enve
  double delay = 0, rate = 1;                                // LFO
  uint8_t wave = 0;
};
struct UnityProgram {
  std::string name = "Program";
  Bytes head = Bytes(596);
  UnityOscillator osc[2];
  UnityFilter filter[2];
  std::vector<UnityRoute> routes;
  std::vector<UnityModulator> modulators;

  UnityProgram& Head16(size_t at, int16_t v) { return PutBE(head, at, static_cast<uint16_t>(v), 2), *this; }
  UnityProgram& Head32(size_t at, int32_t v) { return PutBE(head, at, static_cast<uint32_t>(v), 4), *this; }
  UnityProgram& HeadF64(size_t at, double v) { return PutF64(head, at, v), *this; }
};

// Offsets of what a whole bank holds, for the checks of the walks.
struct UnityLayout {
  std::vector<int64_t> programs;  // each program's offset; programs.back() + length = the end
  int64_t programsEnd = 0;
  std::vector<int64_t> maps, records;
  struct Parts {
    int64_t body = 0, sections[4] = {};
    std::vector<int64_t> routes, modulators;
    int64_t length = 0;
  };
  std::vector<Parts> parts;
};

inline Bytes ProgramBytes(const UnityProgram& p, UnityLayout::Parts& parts) {
  Bytes b = Named("prog", p.name);
  Bytes head = p.head;
  head.resize(596);
  Append(b, head);
  PutBE32(b, b.size(), 0);  // the text, empty
  parts.body = static_cast<int64_t>(b.size());
  b.resize(b.size() + 8);
  for (int o = 0; o < 2; ++o) {
    parts.sections[o] = static_cast<int64_t>(b.size());
    const std::string oscName = o == 0 ? "Osc" : "Osc2";
    Bytes s(12);
    PutBE32(s, 4, 0);
    PutBE32(s, 8, static_cast<uint32_t>(oscName.size()));
    s.insert(s.end(), oscName.begin(), oscName.end());
    Pad(s);
    const size_t at = s.size();
    PutBE32(s, at, static_cast<uint32_t>(p.osc[o].map));
    s.resize(at + (o == 0 ? 64 : 72));
    s[at + 5] = p.osc[o].ownPan;
    PutBE(s, at + 8, static_cast<uint16_t>(p.osc[o].layerMode), 2);
    PutF64(s, at + 48, p.osc[o].pan);
    PutF64(s, at + 56, p.osc[o].level);
    Append(b, s);
  }
  for (int f = 0; f < 2; ++f) {
    parts.sections[2 + f] = static_cast<int64_t>(b.size());
    Bytes s(53);
    s[0] = p.filter[f].on;
    s[2] = p.filter[f].kind;
    s[6] = p.filter[f].serves0;
    s[7] = p.filter[f].serves1;
    PutF64(s, 9, p.filter[f].cutoff);
    PutF64(s, 33, p.filter[f].resonance);
    Append(b, s);
  }
  auto listHead = [&b](size_t count) {
    const size_t at = b.size();
    b.resize(at + 8);
    PutBE32(b, at + 4, static_cast<uint32_t>(count));
  };
  listHead(p.routes.size());
  for (const UnityRoute& r : p.routes) {
    parts.routes.push_back(static_cast<int64_t>(b.size()));
    Bytes s(16);
    PutBE(s, 4, r.source, 2);
    PutBE(s, 6, r.destination, 2);
    PutF64(s, 8, r.amount);
    Append(b, s);
  }
  listHead(p.modulators.size());
  for (const UnityModulator& m : p.modulators) {
    parts.modulators.push_back(static_cast<int64_t>(b.size()));
    const size_t size = m.tag == "enve" ? 56 : m.tag == "LFO" ? 54 : 30;
    Bytes s(size);
    std::memcpy(s.data(), (m.tag + "    ").data(), 4);
    if (m.tag == "enve") {
      PutF64(s, 16, m.attack);
      PutF64(s, 24, m.decay);
      PutF64(s, 32, m.sustain);
      PutF64(s, 48, m.release);
    } else if (m.tag == "LFO") {
      PutF64(s, 6, m.delay);
      s[15] = m.wave;
      PutF64(s, 26, m.rate);
    }
    Append(b, s);
  }
  listHead(0);  // effects
  listHead(0);  // chunks
  parts.length = static_cast<int64_t>(b.size());
  return b;
}

inline Bytes MapBytes(const UnityMap& m) {
  Bytes b = Named("smap", m.name);
  const size_t p = b.size() - 8;
  b.resize(8 + p + 14);
  PutBE32(b, p + 22, static_cast<uint32_t>(m.zones.size()));
  for (const UnityZone& z : m.zones) {
    Bytes s(12);
    PutBE32(s, 8, static_cast<uint32_t>(z.sample.size()));
    s.insert(s.end(), z.sample.begin(), z.sample.end());
    Pad(s);
    const size_t n = s.size();
    s.resize(n + 68);
    PutBE32(s, n, static_cast<uint32_t>(z.sampleNumber));
    PutBE(s, n + 4, static_cast<uint16_t>(z.loKey), 2);
    PutBE(s, n + 6, static_cast<uint16_t>(z.hiKeyPlus1), 2);
    PutF64(s, n + 8, z.loVel);
    PutF64(s, n + 16, z.hiVel);
    s[n + 33] = z.rootKey;
    PutF64(s, n + 34, z.tuning);
    PutF64(s, n + 42, z.startPercent);
    s[n + 50] = z.oneShot;
    s[n + 51] = z.group;
    PutF64(s, n + 52, z.pan);
    PutF64(s, n + 60, z.level);
    Append(b, s);
  }
  return b;
}

class UnityBankBuilder {
 public:
  UnityBankBuilder& Sample(UnitySample s) {
    samples_.push_back(std::move(s));
    return *this;
  }
  // A further listed item that is not a sample.
  UnityBankBuilder& OtherItem(int32_t fileType) {
    others_.push_back(fileType);
    return *this;
  }
  UnityBankBuilder& Program(UnityProgram p) {
    programs_.push_back(std::move(p));
    return *this;
  }
  UnityBankBuilder& Map(UnityMap m) {
    maps_.push_back(std::move(m));
    return *this;
  }
  // A stored program count other than the number of programs.
  UnityBankBuilder& ProgramCount(uint32_t n) { return count_ = n, *this; }
  const UnityLayout& layout() const { return layout_; }

  // Writes the bank; returns the listing (other items first, then the samples in order).
  std::vector<velunor::soft::ContainerItem> Build(const std::filesystem::path& path) {
    layout_ = {};
    const bool whole = !programs_.empty() || !maps_.empty();
    Bytes b;
    if (whole) {
      b = Bytes{'D', 'S', '1', 'b'};
      b.resize(12);
      Append(b, Named("vers", "0001"));
      Append(b, Named("info", "ab"));
      b.resize(b.size() + 10 + 4);
      PutBE32(b, b.size(), count_.value_or(static_cast<uint32_t>(programs_.size())));
      for (const UnityProgram& p : programs_) {
        layout_.programs.push_back(static_cast<int64_t>(b.size()));
        layout_.parts.emplace_back();
        Append(b, ProgramBytes(p, layout_.parts.back()));
      }
      layout_.programsEnd = static_cast<int64_t>(b.size());
      b.resize(b.size() + 8 + 4);
      PutBE32(b, b.size(), static_cast<uint32_t>(maps_.size()));
      for (const UnityMap& m : maps_) {
        layout_.maps.push_back(static_cast<int64_t>(b.size()));
        Append(b, MapBytes(m));
      }
      b.resize(b.size() + 8 + 4);
      PutBE32(b, b.size(), static_cast<uint32_t>(samples_.size()));
    } else {
      b.resize(32);
      std::memcpy(b.data(), "DS-1 test bank", 14);
    }
    std::vector<velunor::soft::ContainerItem> items;
    for (int32_t t : others_) items.push_back({t, 1, 0, "other"});
    int64_t cut = 0;
    for (const UnitySample& s : samples_) {
      const size_t at = b.size();
      layout_.records.push_back(static_cast<int64_t>(at));
      Append(b, RecordBytes(s));
      items.push_back({velunor::ft::kWav, static_cast<int64_t>(at) + 1, 0, s.name});
      cut = s.cutData;
    }
    if (cut > 0) b.resize(b.size() - static_cast<size_t>(cut));
    testsupport::WriteBytes(path, b);
    return items;
  }

 private:
  std::vector<UnitySample> samples_;
  std::vector<int32_t> others_;
  std::vector<UnityProgram> programs_;
  std::vector<UnityMap> maps_;
  std::optional<uint32_t> count_;
  UnityLayout layout_;
};

}  // namespace unitybank
