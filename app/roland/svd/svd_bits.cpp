#include "roland/svd/svd_bits.h"

#include <cstdlib>

namespace velunor::roland {
namespace {

// Checks the field and returns its width; the bytes it touches must lie inside the buffer.
int CheckField(const ByteBuffer& bytes, int64_t base, int64_t byteOffset, int bitCount, int bitPosition,
               const char* source) {
  const int n = std::abs(bitCount);
  if (n < 1 || n > 32 || bitPosition < 0)
    throw Error(err::kInvalidCall,
                "bit field of " + std::to_string(bitCount) + " bits at position " + std::to_string(bitPosition),
                source);
  const int64_t first = base + byteOffset;
  const int64_t span = (bitPosition + n - 1) / 8 + 1;
  if (!bytes.Contains(first, span))
    ThrowRange("bit field at byte " + std::to_string(first) + " (" + std::to_string(span) +
                   " bytes) outside a record of " + std::to_string(bytes.size()) + " bytes",
               source);
  return n;
}

}  // namespace

int32_t ReadSvdBits(const ByteBuffer& bytes, int64_t base, int64_t byteOffset, int bitCount, int bitPosition,
                    int32_t, int32_t, int32_t, int32_t) {
  const int n = CheckField(bytes, base, byteOffset, bitCount, bitPosition, "ReadSvdBits");
  const uint8_t* p = bytes.data() + base + byteOffset;
  uint32_t value = 0;
  for (int c = bitPosition; c < bitPosition + n; ++c)
    value = (value << 1) | ((p[c / 8] >> (7 - c % 8)) & 1u);
  return static_cast<int32_t>(value);
}

void WriteSvdBits(ByteBuffer& bytes, int64_t base, int64_t byteOffset, int bitCount, int bitPosition, int32_t,
                  int32_t, int32_t, int32_t, int64_t value) {
  const int n = CheckField(bytes, base, byteOffset, bitCount, bitPosition, "WriteSvdBits");
  uint8_t* p = bytes.data() + base + byteOffset;
  const uint64_t v = static_cast<uint64_t>(value);
  for (int i = 0; i < n; ++i) {
    const int c = bitPosition + n - 1 - i;
    const uint8_t mask = static_cast<uint8_t>(0x80u >> (c % 8));
    if ((v >> i) & 1u)
      p[c / 8] |= mask;
    else
      p[c / 8] &= static_cast<uint8_t>(~mask);
  }
}

namespace {

std::string ReadNameCodes(const ByteBuffer& bytes, int64_t offset) {
  std::string s;
  for (int k = 0; k < kSvdNameLength; ++k)
    s.push_back(static_cast<char>(ReadSvdBits(bytes, offset, (7 * k) / 8, 7, (7 * k) % 8)));
  return s;
}

void TrimTrailingSpaces(std::string& s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
}

}  // namespace

std::string PadSvdName(std::string_view text) {
  std::string s(text.substr(0, kSvdNameLength));
  s.resize(kSvdNameLength, ' ');
  return s;
}

std::string GetSvdName(const ByteBuffer& bytes, int64_t offset) {
  std::string s = ReadNameCodes(bytes, offset);
  TrimTrailingSpaces(s);
  return s;
}

std::string UnpackSvdName(const ByteBuffer& bytes, int64_t offset) {
  std::string s = ReadNameCodes(bytes, offset);
  const size_t nul = s.find('\0');
  if (nul != std::string::npos) s.resize(nul);
  TrimTrailingSpaces(s);
  return s;
}

void PutSvdName(ByteBuffer& bytes, int64_t offset, int, std::string_view text) {
  const std::string s = PadSvdName(text);
  // Checked once for the whole name, so that a name that does not fit changes nothing.
  if (!bytes.Contains(offset, 11)) ThrowRange("name at " + std::to_string(offset) + " outside the record", "PutSvdName");
  for (int k = 0; k < kSvdNameLength; ++k)
    WriteSvdBits(bytes, offset, (7 * k) / 8, 7, (7 * k) % 8, 0, 0, 0, 0, static_cast<uint8_t>(s[k]) & 0x7F);
}

void PackSvdName(ByteBuffer& bytes, int64_t offset, std::string& text) {
  text = PadSvdName(text);
  if (!bytes.Contains(offset, 11)) ThrowRange("name at " + std::to_string(offset) + " outside the record", "PackSvdName");
  uint8_t c[kSvdNameLength];
  for (int k = 0; k < kSvdNameLength; ++k) c[k] = static_cast<uint8_t>(text[k]) & 0x7F;
  uint8_t* p = bytes.data() + offset;
  // Eight 7-bit codes fill seven bytes; the second group of four fills three and a half.
  for (int g = 0; g < 2; ++g) {
    const uint8_t* cc = c + 8 * g;
    uint8_t* pp = p + 7 * g;
    pp[0] = static_cast<uint8_t>((cc[0] << 1) | (cc[1] >> 6));
    pp[1] = static_cast<uint8_t>((cc[1] << 2) | (cc[2] >> 5));
    pp[2] = static_cast<uint8_t>((cc[2] << 3) | (cc[3] >> 4));
    if (g == 1) break;
    pp[3] = static_cast<uint8_t>((cc[3] << 4) | (cc[4] >> 3));
    pp[4] = static_cast<uint8_t>((cc[4] << 5) | (cc[5] >> 2));
    pp[5] = static_cast<uint8_t>((cc[5] << 6) | (cc[6] >> 1));
    pp[6] = static_cast<uint8_t>((cc[6] << 7) | cc[7]);
  }
  p[10] = static_cast<uint8_t>(((c[11] & 0x0F) << 4) | (p[10] & 0x0F));
}

}  // namespace velunor::roland
