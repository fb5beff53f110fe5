// The in-memory image of a file, disk area or sampler object, and the endian helpers every format reader and
// writer uses on it.
//
// ByteBuffer is a growable, zero-based byte array with a real empty state (no bytes; UBound() == -1). Every
// element access is bounds-checked: a position or count outside the buffer throws velunor::Error with
// err::kSubscriptOutOfRange and the offset in its description, and nothing is written outside the buffer.
//
// The endian helpers read and write exactly the width they are asked for:
//   GetLE(n)  n = 1..4, little-endian, sign-extended for n < 4 (FF FF -> -1)
//   GetBE(n)  n = 1..4, big-endian, unsigned for n < 4 (FF FF -> 65535), signed 32-bit for n = 4
//   PutLE/PutBE(n)  n = 1..4, exactly n bytes, two's complement, higher bits dropped
// A width outside 1..4 is a caller error (err::kInvalidCall).
//
// ByteOrderMode (0 little-endian, 1 big-endian) drives GetEndianValue/GetEndianInt/GetEndianFloat; the
// write order of PutEndianInt/PutEndianLong is WriteOrderOverride when it is not -1, else ByteOrderMode.
// Any other mode value makes the mode-driven reads return 0 and the writes do nothing.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/error.h"

namespace velunor {

class Asker;

class ByteBuffer {
 public:
  ByteBuffer() = default;                      // empty: no storage
  explicit ByteBuffer(size_t n) : bytes_(n) {}  // n zero bytes
  ByteBuffer(std::initializer_list<uint8_t> init) : bytes_(init) {}
  ByteBuffer(const uint8_t* p, size_t n) : bytes_(p, p + n) {}
  explicit ByteBuffer(std::vector<uint8_t> v) : bytes_(std::move(v)) {}
  explicit ByteBuffer(std::span<const uint8_t> s) : bytes_(s.begin(), s.end()) {}
  // The bytes of a text, one byte per char.
  static ByteBuffer FromString(std::string_view s) {
    return ByteBuffer(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  }

  size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  // Highest index, -1 when empty.
  int64_t UBound() const { return static_cast<int64_t>(bytes_.size()) - 1; }

  // Checked element access.
  uint8_t& operator[](int64_t pos) { Check(pos, 1); return bytes_[static_cast<size_t>(pos)]; }
  uint8_t operator[](int64_t pos) const { Check(pos, 1); return bytes_[static_cast<size_t>(pos)]; }
  uint8_t at(int64_t pos) const { return (*this)[pos]; }

  // Throws the range error unless [pos, pos + n) lies inside the buffer (n = 0 allows pos == size()).
  void Check(int64_t pos, int64_t n) const {
    if (pos < 0 || n < 0 || static_cast<uint64_t>(pos) > bytes_.size() ||
        static_cast<uint64_t>(n) > bytes_.size() - static_cast<uint64_t>(pos))
      ThrowOutside(pos, n);
  }
  bool Contains(int64_t pos, int64_t n) const {
    return pos >= 0 && n >= 0 && static_cast<uint64_t>(pos) <= bytes_.size() &&
           static_cast<uint64_t>(n) <= bytes_.size() - static_cast<uint64_t>(pos);
  }

  // Checked views and copies of a range.
  std::span<const uint8_t> View(int64_t pos, int64_t n) const {
    Check(pos, n);
    return {bytes_.data() + pos, static_cast<size_t>(n)};
  }
  std::span<uint8_t> MutableView(int64_t pos, int64_t n) {
    Check(pos, n);
    return {bytes_.data() + pos, static_cast<size_t>(n)};
  }
  ByteBuffer Slice(int64_t pos, int64_t n) const { return ByteBuffer(View(pos, n)); }
  // Copies src over the bytes from pos (checked; the length is kept).
  void Write(int64_t pos, std::span<const uint8_t> src) {
    Check(pos, static_cast<int64_t>(src.size()));
    if (!src.empty()) std::copy(src.begin(), src.end(), bytes_.begin() + pos);
  }

  // Growing and cutting: new bytes are zero, old bytes are kept.
  void resize(size_t n) { bytes_.resize(n); }
  void clear() { bytes_.clear(); bytes_.shrink_to_fit(); }
  void reserve(size_t n) { bytes_.reserve(n); }
  void append(std::span<const uint8_t> s) { bytes_.insert(bytes_.end(), s.begin(), s.end()); }
  void append(const ByteBuffer& b) { append(b.span()); }
  void push_back(uint8_t b) { bytes_.push_back(b); }

  uint8_t* data() { return bytes_.data(); }
  const uint8_t* data() const { return bytes_.data(); }
  std::span<const uint8_t> span() const { return bytes_; }
  std::span<uint8_t> span() { return bytes_; }
  std::vector<uint8_t>& vec() { return bytes_; }
  const std::vector<uint8_t>& vec() const { return bytes_; }
  std::vector<uint8_t>::iterator begin() { return bytes_.begin(); }
  std::vector<uint8_t>::iterator end() { return bytes_.end(); }
  std::vector<uint8_t>::const_iterator begin() const { return bytes_.begin(); }
  std::vector<uint8_t>::const_iterator end() const { return bytes_.end(); }
  // The bytes as a text, one char per byte.
  std::string ToString() const { return std::string(bytes_.begin(), bytes_.end()); }

  bool operator==(const ByteBuffer& o) const = default;

 private:
  [[noreturn]] void ThrowOutside(int64_t pos, int64_t n) const;
  std::vector<uint8_t> bytes_;
};

// Arrays of signed 16-bit sample values.
using IntegerArray = std::vector<int16_t>;

// ---- Program-wide byte order --------------------------------------------------------------------------
// 0 little-endian, 1 big-endian; 0 at start-up. Plain globals of the one GUI thread.
inline int32_t ByteOrderMode = 0;
// -1 (no override) at start-up; otherwise the byte order of the mode-driven writes.
inline int32_t WriteOrderOverride = -1;

// Saves ByteOrderMode, sets it, and restores the saved value when it goes (also when a reader throws).
class ScopedByteOrderMode {
 public:
  explicit ScopedByteOrderMode(int32_t mode) : saved_(ByteOrderMode) { ByteOrderMode = mode; }
  ~ScopedByteOrderMode() { ByteOrderMode = saved_; }
  ScopedByteOrderMode(const ScopedByteOrderMode&) = delete;
  ScopedByteOrderMode& operator=(const ScopedByteOrderMode&) = delete;

 private:
  int32_t saved_;
};

// ---- Integer reads ------------------------------------------------------------------------------------
int32_t GetWordLE(const ByteBuffer& buf, int64_t pos);  // unsigned 16-bit
int32_t GetWordBE(const ByteBuffer& buf, int64_t pos);  // unsigned 16-bit
int32_t GetIntLE(const ByteBuffer& buf, int64_t pos);   // signed 16-bit
int32_t GetIntBE(const ByteBuffer& buf, int64_t pos);   // signed 16-bit
int32_t GetLE(const ByteBuffer& buf, int64_t pos, int n = 4);
int32_t GetBE(const ByteBuffer& buf, int64_t pos, int n = 4);
int32_t GetEndianValue(const ByteBuffer& buf, int64_t pos, int n = 4);
int32_t GetEndianInt(const ByteBuffer& buf, int64_t pos);
// Unsigned 32-bit reads, for sizes and offsets that must not turn negative.
uint32_t GetDWordLE(const ByteBuffer& buf, int64_t pos);
uint32_t GetDWordBE(const ByteBuffer& buf, int64_t pos);
double GetQuadLE(const ByteBuffer& buf, int64_t pos);  // unsigned 64-bit as a double
double GetQuadBE(const ByteBuffer& buf, int64_t pos);
// E-mu disk address: three little-endian words w0 w1 w2 at pos, exponent e at pos + 7;
// 2^(e+6) * (w0 - 1) + w1 * 512 + w2 - 512.
double GetFourIntelEmu(const ByteBuffer& buf, int64_t pos);

// ---- Float reads (IEEE 754) ---------------------------------------------------------------------------
float GetFloatLE(const ByteBuffer& buf, int64_t pos);
float GetFloatBE(const ByteBuffer& buf, int64_t pos);
float GetEndianFloat(const ByteBuffer& buf, int64_t pos);  // big-endian when ByteOrderMode != 0
double GetDoubleBE(const ByteBuffer& buf, int64_t pos);

// ---- Integer writes -----------------------------------------------------------------------------------
// value may be given signed or unsigned; the low bits are stored in two's complement.
void PutIntLE(ByteBuffer& buf, int64_t pos, int64_t value);  // 2 bytes
void PutIntBE(ByteBuffer& buf, int64_t pos, int64_t value);
void PutLE(ByteBuffer& buf, int64_t pos, int64_t value, int n = 4);
void PutBE(ByteBuffer& buf, int64_t pos, int64_t value, int n = 4);
// The current write order: WriteOrderOverride when it is not -1, else ByteOrderMode.
int32_t CurrentWriteOrder();
void PutEndianInt(ByteBuffer& buf, int64_t pos, int64_t value);
void PutEndianLong(ByteBuffer& buf, int64_t pos, int64_t value);
// Reads 4 bytes (big-endian when bigEndian != 0), adds delta, writes them back in the same order.
void AddToLongAt(ByteBuffer& buf, int64_t pos, int64_t delta, int32_t bigEndian);
// The inverse of GetFourIntelEmu for every value >= 0: w0 >= 1 units of p, w1 >= 1 blocks, w2 = 1..512 bytes in
// the last (0 only for the value 0); byte pos + 6 is kept.
void PutFourIntelEmu(ByteBuffer& buf, int64_t pos, double value, int32_t exponent);
// Writes value (0 .. 2^31 - 1) as 4 big-endian bytes at the 1-based position of an open numbered file.
// A failure goes to the non-fatal error box, put to the asker, with the source "FourHighWordBinaryWrite".
void PutLongBEToFile(Asker& asker, int fileNumber, int64_t value, int64_t position);

// ---- Float writes -------------------------------------------------------------------------------------
void PutSingleDiv100(ByteBuffer& buf, int64_t pos, int64_t value);    // value / 100, little-endian single
void PutSingleDiv10000(ByteBuffer& buf, int64_t pos, int64_t value);  // value / 10000, little-endian single
void PutScaledSingleBE(ByteBuffer& buf, int64_t pos, int64_t value);  // value / 1000, big-endian single
void PutDoubleBE(ByteBuffer& buf, int64_t pos, double value);
// The upper four bytes of the big-endian double of a whole number (all that a small one needs), with PutBE.
void PutDoubleHighBE(ByteBuffer& buf, int64_t pos, int32_t value);
void PutScaledDoubleBE(ByteBuffer& buf, int64_t pos, int64_t value);  // value / 1000, big-endian double

// ---- Value operations ---------------------------------------------------------------------------------
int32_t ToSignedByte(int32_t value);  // 0..255 -> -128..127 with the same bits
// The byte at pos read as a signed byte (-128..127).
inline int32_t SignedByteAt(const ByteBuffer& b, int64_t pos) { return static_cast<int8_t>(b[pos]); }
// >= 0 unchanged; -128..-1 + 256; -32768..-129 + 65536; below -32768 + 16,777,216.
int64_t ToUnsigned(int64_t value);
void SwapLong(int32_t& value);
void SwapBytePairs(ByteBuffer& buf, int64_t pos);  // b0 b1 b2 b3 -> b1 b0 b3 b2
// The four bytes of a 32-bit two's-complement value, most significant first.
std::array<uint8_t, 4> SplitLongBytes(int64_t value);
double LargeIntToDouble(int32_t low, int32_t high);  // each half unsigned
// value / divisor rounded away from zero.
double DivideRoundUp(double value, double divisor);
// Bitwise AND of two whole numbers held as doubles (each truncated to 64 bits; negatives act as two's
// complement); the result read unsigned.
double AndDouble(double a, double b);
int32_t RescaleByteValue(int32_t value, int32_t srcLo, int32_t srcHi, int32_t dstLo, int32_t dstHi,
                         int32_t signedFlag);
// Fills buf[0..15] with a new random (version 4) GUID in memory order; buf must hold 16 bytes.
void NewGuidBytes(ByteBuffer& buf);

// ---- Buffer editing -----------------------------------------------------------------------------------
// Grows buf by n zero bytes; returns the old length (where the new bytes start).
int64_t ExtendBytes(ByteBuffer& buf, int64_t n);
inline void ExtendBytes(ByteBuffer& buf, int64_t n, int64_t& start) { start = ExtendBytes(buf, n); }
// Deletes count bytes at pos; when pos + count reaches past the end, buf is cut to pos bytes.
void RemoveBytes(ByteBuffer& buf, int64_t pos, int64_t count);
// Replaces replaceLen bytes at pos by insert (0: pure insertion). pos may equal the length.
void SpliceBytes(ByteBuffer& buf, const ByteBuffer& insert, int64_t pos, int64_t replaceLen = 0);
void ReplaceBytes(ByteBuffer& buf, const ByteBuffer& insert, int64_t pos, int64_t count);
// The same three cases on an array of 32-bit elements (positions and lengths in elements).
void SpliceLongs(std::vector<int32_t>& buf, const std::vector<int32_t>& insert, int64_t pos, int64_t replaceLen = 0);
// Grows buf with zeros to the next multiple of m (unchanged when already a multiple or empty).
void PadToMultiple(ByteBuffer& buf, int64_t m);
// Appends src to dest (an empty or one-byte dest alike); padEven adds a zero byte to an odd result.
// False when memory ran out (logged; dest keeps its old contents).
bool AppendArray(ByteBuffer& dest, const ByteBuffer& src, bool padEven = false);
bool AppendIntegerArray(IntegerArray& dest, const IntegerArray& src);
// Appends numbers 0..255 as bytes (a value outside throws the overflow error, buf unchanged).
void AppendArrayValues(ByteBuffer& buf, std::span<const int32_t> list);
// Without offset: buf becomes the list's bytes. With offset: written from offset, buf keeps its length.
void CopyArrayToBytes(std::span<const int32_t> list, ByteBuffer& buf, std::optional<int64_t> offset = {});
void CopyByteArray(const ByteBuffer& src, ByteBuffer& dest);

// ---- Sample data --------------------------------------------------------------------------------------
// mode: bit 0 swaps the bytes of each left-channel sample, bit 1 those of the right channel.
void InterleaveStereo(ByteBuffer& left, ByteBuffer& right, int32_t mode = 0);
void UninterleaveStereo(ByteBuffer& buf, ByteBuffer& right, int32_t mode = 0);
// Reverses the byte order of every sample: bits 0 or 16 swap 16-bit words, 24 reverses each 3 bytes, 32
// each 4 bytes; other widths do nothing. A trailing partial sample is left as it is.
void SwapSampleBytes(ByteBuffer& buf, int32_t bits = 16);
// Reverses the three bytes of every whole 3-byte group in place, without the native library (what
// SwapSampleBytes does for 24 bits); one or two trailing bytes stay.
void ReverseTriplesInPlace(ByteBuffer& buf);
// length / 2 values, value i the signed big-endian pair at 2i, 2i + 1.
IntegerArray BytesToIntegersBE(const ByteBuffer& buf);
ByteBuffer IntegersToBytes(const IntegerArray& values);

}  // namespace velunor
