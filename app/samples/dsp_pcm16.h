// A view of 16-bit signed sample values over bytes in a given byte order, for the sample tools. Indexes
// count 16-bit values; a trailing odd byte is not part of the view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace velunor {

class Pcm16 {
 public:
  Pcm16(std::span<uint8_t> bytes, bool bigEndian) : p_(bytes.data()), n_(bytes.size() / 2), be_(bigEndian) {}
  size_t size() const { return n_; }
  int16_t Get(size_t i) const {
    const uint8_t* q = p_ + 2 * i;
    return static_cast<int16_t>(be_ ? (q[0] << 8) | q[1] : (q[1] << 8) | q[0]);
  }
  // Stores the low 16 bits of v.
  void Set(size_t i, int32_t v) const {
    uint8_t* q = p_ + 2 * i;
    const auto u = static_cast<uint16_t>(v);
    q[be_ ? 1 : 0] = static_cast<uint8_t>(u & 0xFF);
    q[be_ ? 0 : 1] = static_cast<uint8_t>(u >> 8);
  }

 private:
  uint8_t* p_;
  size_t n_;
  bool be_;
};

// The inversion of a 16-bit value: -32768 becomes 32767, any other v becomes -v.
inline int32_t InvertSample(int32_t v) { return v == -32768 ? 32767 : -v; }

}  // namespace velunor
