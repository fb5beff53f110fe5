/*
 * Reads and writes record fields by way of a 32-bit word assembled from 1 to 4 stored bytes. Get
 * shifts, masks, sign-extends and removes the bias; Put reverses this, and DumpFields prints what
 * Get returns.
 */
#include "foundation/fields.h"

namespace velunor::rec {

namespace {

uint32_t LoadWord(const ByteBuffer& buf, int64_t pos, const Field& f) {
  const auto v = buf.View(pos, f.width);
  uint32_t r = 0;
  if (f.order == Order::kBE) {
    for (uint8_t i = 0; i < f.width; ++i) r = (r << 8) | v[i];
  } else {
    // Single-byte fields also take this branch, where order makes no difference.
    for (int i = f.width - 1; i >= 0; --i) r = (r << 8) | v[static_cast<size_t>(i)];
  }
  return r;
}

void StoreWord(ByteBuffer& buf, int64_t pos, const Field& f, uint32_t word) {
  auto v = buf.MutableView(pos, f.width);
  for (uint8_t i = 0; i < f.width; ++i) {
    const int shift = 8 * (f.order == Order::kBE ? f.width - 1 - i : i);
    v[i] = static_cast<uint8_t>(word >> shift);
  }
}

// Shifting a 32-bit value by 32 is undefined, so the full width is handled apart.
uint32_t Mask(const Field& f) { return f.bits >= 32 ? 0xFFFFFFFFu : (1u << f.bits) - 1; }

}  // namespace

int64_t Get(const ByteBuffer& buf, int64_t base, const Field& f) {
  const uint32_t word = LoadWord(buf, base + f.offset, f);
  const uint32_t raw = (word >> f.bitLo) & Mask(f);
  int64_t stored = raw;
  // For 8 bits, raw 0xFE becomes 254 - 256 = -2.
  if (f.IsSigned() && (raw >> (f.bits - 1)) & 1u) stored -= int64_t{1} << f.bits;
  return stored - f.bias;
}

void Put(ByteBuffer& buf, int64_t base, const Field& f, int64_t value) {
  const int64_t pos = base + f.offset;
  const int64_t stored = value + f.bias;
  if (!f.IsBitField()) {
    // The same bytes as the endian writers of this width.
    if (f.order == Order::kBE) {
      PutBE(buf, pos, stored, f.width);
    } else {
      PutLE(buf, pos, stored, f.width);
    }
    return;
  }
  const uint32_t mask = Mask(f) << f.bitLo;
  const uint32_t word = LoadWord(buf, pos, f);
  // Excess high bits are masked off so they cannot reach neighbouring fields. With bitLo 4 and
  // bits 3, storing 5 into 0x85 gives 0xD5.
  const uint32_t bits = (static_cast<uint32_t>(static_cast<uint64_t>(stored)) << f.bitLo) & mask;
  StoreWord(buf, pos, f, (word & ~mask) | bits);
}

std::string DumpFields(const ByteBuffer& buf, int64_t base, std::span<const NamedField> fields) {
  std::string out;
  for (const auto& nf : fields) {
    out.append(nf.name);
    out += '\t';
    out += std::to_string(Get(buf, base, nf.field));
    out += '\n';
  }
  return out;
}

}  // namespace velunor::rec
