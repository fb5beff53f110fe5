// A small in-memory builder of Kurzweil file images for the unit tests: objects, program segments, keymaps
// and samples laid out as the file format gives them (big-endian).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"

namespace krztest {

using velunor::ByteBuffer;

// Writes the low 16 bits of x, high byte first, into bytes that must already exist, since the
// vector is not grown. Negative values come out as two's complement: -12 becomes FF F4.
inline void Put16(std::vector<uint8_t>& v, size_t at, int32_t x) {
  v[at] = static_cast<uint8_t>((x >> 8) & 0xFF);
  v[at + 1] = static_cast<uint8_t>(x & 0xFF);
}
// Takes 64 bits so that an unsigned 32-bit period and a negated length both pass unchanged; only
// the low 32 bits are stored.
inline void Put32(std::vector<uint8_t>& v, size_t at, int64_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>((x >> (24 - 8 * i)) & 0xFF);
}

// Name and body are each padded to even length before the sizes are taken, so the next object
// starts on an even offset.
inline std::vector<uint8_t> Object(int type, int id, const std::string& name, std::vector<uint8_t> body) {
  std::vector<uint8_t> nm(name.begin(), name.end());
  nm.push_back(0);
  if (nm.size() % 2) nm.push_back(0);
  if (body.size() % 2) body.push_back(0);
  std::vector<uint8_t> o(10);
  // The length is stored negative and covers header, name and body. An 82-byte body named "P"
  // gives -(10 + 2 + 82) = -94.
  Put32(o, 0, -static_cast<int64_t>(10 + nm.size() + body.size()));
  // An ID above 255 runs into the type byte, which works up to 1023 because the types used here
  // have their two lowest bits clear: 0x98 with ID 300 gives 0x992C.
  Put16(o, 4, (type << 8) | id);
  // Counted from byte 8 itself, so the body starts at 8 + 2 + name bytes.
  Put16(o, 8, static_cast<int32_t>(2 + nm.size()));
  o.insert(o.end(), nm.begin(), nm.end());
  o.insert(o.end(), body.begin(), body.end());
  return o;
}

// Values that Program copies into a layer's segments 9 and 64; b1, b7, b11 and b13 go to the bytes
// of those numbers in segment 9.
struct Layer {
  int lo = 0, hi = 127, velBits = 0, b7 = 0, b1 = 0, b11 = 0, b13 = 0;
  bool two = false;
  int transpose = 0, transpose2 = 0, first = 1, second = 0, track = 20;
};

inline std::vector<uint8_t> Program(int id, const std::string& name, const std::vector<Layer>& layers) {
  // The body opens with one 16-byte segment of tag 8, so the first layer lies 16 bytes in.
  std::vector<uint8_t> b(16);
  b[0] = 8;
  b[2] = static_cast<uint8_t>(layers.size());
  for (const Layer& l : layers) {
    // Zero-filled segments of 16, 32 and 16 bytes put successive layers 64 bytes apart.
    std::vector<uint8_t> s9(16), s64(32), s83(16);
    s9[0] = 9, s9[1] = static_cast<uint8_t>(l.b1), s9[4] = static_cast<uint8_t>(l.lo), s9[5] = static_cast<uint8_t>(l.hi);
    s9[6] = static_cast<uint8_t>(l.velBits), s9[7] = static_cast<uint8_t>(l.b7), s9[9] = l.two ? 0x20 : 0;
    s9[11] = static_cast<uint8_t>(l.b11), s9[13] = static_cast<uint8_t>(l.b13);
    s64[0] = 64, s64[2] = static_cast<uint8_t>(l.transpose), s64[4] = static_cast<uint8_t>(l.track);
    Put16(s64, 8, l.second);
    Put16(s64, 12, l.first);
    s64[16] = static_cast<uint8_t>(l.transpose2);
    s83[0] = 83;
    b.insert(b.end(), s9.begin(), s9.end());
    b.insert(b.end(), s64.begin(), s64.end());
    b.insert(b.end(), s83.begin(), s83.end());
  }
  // Tag 0 ends the segment list.
  b.push_back(0);
  return Object(0x90, id, name, b);
}

// A method-3 keymap (sample ID and one byte per entry); one table for every level, or eight.
inline std::vector<uint8_t> Keymap(int id, const std::vector<std::vector<std::pair<int, int>>>& tables, int base = 0,
                                   int method = 3) {
  // Method 1 entries hold no sample ID, so the sample half of each pair is dropped and only base
  // names a sample.
  const int size = method == 1 ? 1 : 3;
  std::vector<uint8_t> b(28);
  Put16(b, 0, base);
  b[3] = static_cast<uint8_t>(method), b[11] = static_cast<uint8_t>(size);
  std::vector<size_t> starts;
  for (const auto& t : tables) {
    starts.push_back(b.size());
    for (const auto& [sample, extra] : t) {
      if (size == 3) {
        b.push_back(static_cast<uint8_t>(sample >> 8));
        b.push_back(static_cast<uint8_t>(sample & 0xFF));
      }
      b.push_back(static_cast<uint8_t>(extra));
    }
  }
  // Each of the eight level offsets counts from its own place. A single table at byte 28 is thus
  // stored as 16, 14, and so on down to 2. At least one table is needed, and any count but eight
  // points all levels at the first.
  for (int l = 0; l < 8; ++l)
    Put16(b, 12 + 2 * l, static_cast<int32_t>(starts[tables.size() == 8 ? l : 0]) - (12 + 2 * l));
  return Object(0x94, id, "Map", b);
}

// With extraEvery 12, entries 0 to 11 get 0, 12 to 23 get 1, and entry 127 gets 10; 0 leaves the
// extra byte 0 throughout.
inline std::vector<std::pair<int, int>> Table(int sample, int extraEvery = 0) {
  std::vector<std::pair<int, int>> t;
  for (int e = 0; e < 128; ++e) t.push_back({sample, extraEvery ? e / extraEvery : 0});
  return t;
}

inline std::vector<uint8_t> Sample(int id, const std::string& name, bool stereo, int64_t start = 0, int64_t end = 99,
                                   uint32_t period = 20833) {
  const int c = stereo ? 2 : 1;
  std::vector<uint8_t> b(12 + 32 * c);
  Put16(b, 2, c - 1);
  b[6] = static_cast<uint8_t>(c - 1);
  // The end is inclusive: 100 to 199 is 100 words, so a second channel takes 200 to 299.
  const int64_t len = end - start + 1;  // a second channel's data follow the first's
  for (int i = 0; i < c; ++i) {
    const size_t h = 12 + 32 * i;
    b[h] = 60;
    Put32(b, h + 8, start + i * len);
    Put32(b, h + 12, start + i * len);
    Put32(b, h + 16, start + i * len);
    Put32(b, h + 20, end + i * len);
    Put32(b, h + 28, period);
  }
  return Object(0x98, id, name, b);
}

inline ByteBuffer File(const std::vector<std::vector<uint8_t>>& objects, size_t dataWords = 0) {
  std::vector<uint8_t> f(32);
  f[0] = 'P', f[1] = 'R', f[2] = 'A', f[3] = 'M';
  for (const auto& o : objects) f.insert(f.end(), o.begin(), o.end());
  // Must be set after the objects are added and before the resize, because it marks where the
  // objects end and the sample words begin.
  Put32(f, 4, static_cast<int64_t>(f.size()));
  f.resize(f.size() + 2 * dataWords);
  return ByteBuffer(std::move(f));
}

}  // namespace krztest
