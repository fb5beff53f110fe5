#include "foundation/bytebuffer.h"

#include <cmath>
#include <cstring>
#include <new>
#include <random>

#include "foundation/log.h"

namespace velunor {

namespace {

constexpr int32_t kDivisionByZero = 11;

void CheckWidth(int n, const char* source) {
  if (n < 1 || n > 4)
    throw Error(err::kInvalidCall, "Byte width " + std::to_string(n) + " is not 1 to 4", source);
}

uint32_t LoadLE(const ByteBuffer& buf, int64_t pos, int n) {
  auto v = buf.View(pos, n);
  uint32_t r = 0;
  for (int i = n - 1; i >= 0; --i) r = (r << 8) | v[static_cast<size_t>(i)];
  return r;
}

uint32_t LoadBE(const ByteBuffer& buf, int64_t pos, int n) {
  auto v = buf.View(pos, n);
  uint32_t r = 0;
  for (int i = 0; i < n; ++i) r = (r << 8) | v[static_cast<size_t>(i)];
  return r;
}

// The bytes that the writers store: the low n bytes of value, except that a negative value always gets the
// top bit of its highest byte for widths 2 and 3 (which is exact two's complement for values that fit).
uint32_t StoredBits(int64_t value, int n) {
  uint32_t bits = static_cast<uint32_t>(static_cast<uint64_t>(value));
  if (value < 0 && (n == 2 || n == 3)) bits |= 1u << (8 * n - 1);
  return bits;
}

void StoreLE(ByteBuffer& buf, int64_t pos, uint32_t bits, int n) {
  auto v = buf.MutableView(pos, n);
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<uint8_t>(bits >> (8 * i));
}

void StoreBE(ByteBuffer& buf, int64_t pos, uint32_t bits, int n) {
  auto v = buf.MutableView(pos, n);
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<uint8_t>(bits >> (8 * (n - 1 - i)));
}

template <typename T>
T LoadRaw(const ByteBuffer& buf, int64_t pos, bool reversed) {
  auto v = buf.View(pos, sizeof(T));
  uint8_t b[sizeof(T)];
  for (size_t i = 0; i < sizeof(T); ++i) b[i] = reversed ? v[sizeof(T) - 1 - i] : v[i];
  T r;
  std::memcpy(&r, b, sizeof(T));
  return r;
}

template <typename T>
void StoreRaw(ByteBuffer& buf, int64_t pos, T value, bool reversed) {
  auto v = buf.MutableView(pos, sizeof(T));
  uint8_t b[sizeof(T)];
  std::memcpy(b, &value, sizeof(T));
  for (size_t i = 0; i < sizeof(T); ++i) v[i] = reversed ? b[sizeof(T) - 1 - i] : b[i];
}

uint64_t WholeToBits(double d) {
  double t = std::trunc(d);
  if (t >= -9223372036854775808.0 && t < 9223372036854775808.0)
    return static_cast<uint64_t>(static_cast<int64_t>(t));
  if (t >= 0 && t < 18446744073709551616.0) return static_cast<uint64_t>(t);
  throw Error(err::kOverflow, "Overflow", "AndDouble");
}

uint8_t CheckedByte(int32_t v, const char* source) {
  if (v < 0 || v > 255) throw Error(err::kOverflow, "Overflow", source);
  return static_cast<uint8_t>(v);
}

// Position of byte j (0 or 1) of a channel's sample inside a 4-byte stereo frame.
inline size_t FrameOffset(bool right, int j, int32_t mode) {
  int swap = right ? (mode >> 1) & 1 : mode & 1;
  return (right ? 2 : 0) + static_cast<size_t>(j ^ swap);
}

}  // namespace

void ByteBuffer::ThrowOutside(int64_t pos, int64_t n) const {
  throw Error(err::kSubscriptOutOfRange,
              "Subscript out of range: position " + std::to_string(pos) + " (" + std::to_string(n) +
                  " bytes) outside a buffer of " + std::to_string(bytes_.size()) + " bytes",
              "ByteBuffer");
}

// ---- Integer reads ------------------------------------------------------------------------------------

int32_t GetWordLE(const ByteBuffer& buf, int64_t pos) { return static_cast<int32_t>(LoadLE(buf, pos, 2)); }
int32_t GetWordBE(const ByteBuffer& buf, int64_t pos) { return static_cast<int32_t>(LoadBE(buf, pos, 2)); }
int32_t GetIntLE(const ByteBuffer& buf, int64_t pos) { return static_cast<int16_t>(LoadLE(buf, pos, 2)); }
int32_t GetIntBE(const ByteBuffer& buf, int64_t pos) { return static_cast<int16_t>(LoadBE(buf, pos, 2)); }

int32_t GetLE(const ByteBuffer& buf, int64_t pos, int n) {
  CheckWidth(n, "GetLE");
  uint32_t r = LoadLE(buf, pos, n);
  if (n < 4 && (r >> (8 * n - 1)) & 1) return static_cast<int32_t>(r) - (int32_t{1} << (8 * n));
  return static_cast<int32_t>(r);
}

int32_t GetBE(const ByteBuffer& buf, int64_t pos, int n) {
  CheckWidth(n, "GetBE");
  return static_cast<int32_t>(LoadBE(buf, pos, n));
}

int32_t GetEndianValue(const ByteBuffer& buf, int64_t pos, int n) {
  if (ByteOrderMode == 0) return GetLE(buf, pos, n);
  if (ByteOrderMode == 1) return GetBE(buf, pos, n);
  return 0;
}

int32_t GetEndianInt(const ByteBuffer& buf, int64_t pos) {
  if (ByteOrderMode == 0) return GetIntLE(buf, pos);
  if (ByteOrderMode == 1) return GetIntBE(buf, pos);
  return 0;
}

uint32_t GetDWordLE(const ByteBuffer& buf, int64_t pos) { return LoadLE(buf, pos, 4); }
uint32_t GetDWordBE(const ByteBuffer& buf, int64_t pos) { return LoadBE(buf, pos, 4); }

double GetQuadLE(const ByteBuffer& buf, int64_t pos) {
  buf.Check(pos, 8);
  return static_cast<double>(LoadLE(buf, pos + 4, 4)) * 4294967296.0 + LoadLE(buf, pos, 4);
}

double GetQuadBE(const ByteBuffer& buf, int64_t pos) {
  buf.Check(pos, 8);
  return static_cast<double>(LoadBE(buf, pos, 4)) * 4294967296.0 + LoadBE(buf, pos + 4, 4);
}

double GetFourIntelEmu(const ByteBuffer& buf, int64_t pos) {
  buf.Check(pos, 8);
  double p = std::ldexp(1.0, buf[pos + 7] + 6);
  double w0 = GetWordLE(buf, pos), w1 = GetWordLE(buf, pos + 2), w2 = GetWordLE(buf, pos + 4);
  return p * (w0 - 1) + w1 * 512 + w2 - 512;
}

// ---- Float reads --------------------------------------------------------------------------------------

float GetFloatLE(const ByteBuffer& buf, int64_t pos) { return LoadRaw<float>(buf, pos, false); }
float GetFloatBE(const ByteBuffer& buf, int64_t pos) { return LoadRaw<float>(buf, pos, true); }
float GetEndianFloat(const ByteBuffer& buf, int64_t pos) {
  return ByteOrderMode != 0 ? GetFloatBE(buf, pos) : GetFloatLE(buf, pos);
}
double GetDoubleBE(const ByteBuffer& buf, int64_t pos) { return LoadRaw<double>(buf, pos, true); }

// ---- Integer writes -----------------------------------------------------------------------------------

void PutIntLE(ByteBuffer& buf, int64_t pos, int64_t value) { StoreLE(buf, pos, StoredBits(value, 2), 2); }
void PutIntBE(ByteBuffer& buf, int64_t pos, int64_t value) { StoreBE(buf, pos, StoredBits(value, 2), 2); }

void PutLE(ByteBuffer& buf, int64_t pos, int64_t value, int n) {
  CheckWidth(n, "PutLE");
  StoreLE(buf, pos, StoredBits(value, n), n);
}

void PutBE(ByteBuffer& buf, int64_t pos, int64_t value, int n) {
  CheckWidth(n, "PutBE");
  StoreBE(buf, pos, StoredBits(value, n), n);
}

int32_t CurrentWriteOrder() { return WriteOrderOverride != -1 ? WriteOrderOverride : ByteOrderMode; }

void PutEndianInt(ByteBuffer& buf, int64_t pos, int64_t value) {
  int32_t order = CurrentWriteOrder();
  if (order == 0) PutIntLE(buf, pos, value);
  else if (order == 1) PutIntBE(buf, pos, value);
}

void PutEndianLong(ByteBuffer& buf, int64_t pos, int64_t value) {
  int32_t order = CurrentWriteOrder();
  if (order == 0) PutLE(buf, pos, value, 4);
  else if (order == 1) PutBE(buf, pos, value, 4);
}

void AddToLongAt(ByteBuffer& buf, int64_t pos, int64_t delta, int32_t bigEndian) {
  if (bigEndian != 0) PutBE(buf, pos, int64_t{GetBE(buf, pos, 4)} + delta, 4);
  else PutLE(buf, pos, int64_t{GetLE(buf, pos, 4)} + delta, 4);
}

void PutFourIntelEmu(ByteBuffer& buf, int64_t pos, double value, int32_t exponent) {
  buf.Check(pos, 8);
  // The exact inverse of GetFourIntelEmu: w0 whole units of p and a remainder r of 1..p (0 only for a value
  // of 0), the remainder as w1 blocks of which the last holds w2 bytes (1..512).
  const double p = std::ldexp(1.0, exponent + 6);
  const double v = std::max(0.0, std::floor(value));
  const double w0 = std::max(1.0, std::ceil(v / p));
  const double r = v - (w0 - 1) * p;
  const double w1 = std::max(1.0, std::ceil(r / 512));
  const double w2 = r - (w1 - 1) * 512;
  PutIntLE(buf, pos, static_cast<int64_t>(w0));
  PutIntLE(buf, pos + 2, static_cast<int64_t>(w1));
  PutIntLE(buf, pos + 4, static_cast<int64_t>(w2));
  buf[pos + 7] = static_cast<uint8_t>(exponent);
}

// ---- Float writes -------------------------------------------------------------------------------------
// The scaled writers divide in double precision and then round once to the stored precision.

void PutSingleDiv100(ByteBuffer& buf, int64_t pos, int64_t value) {
  StoreRaw<float>(buf, pos, static_cast<float>(static_cast<double>(value) / 100.0), false);
}
void PutSingleDiv10000(ByteBuffer& buf, int64_t pos, int64_t value) {
  StoreRaw<float>(buf, pos, static_cast<float>(static_cast<double>(value) / 10000.0), false);
}
void PutScaledSingleBE(ByteBuffer& buf, int64_t pos, int64_t value) {
  StoreRaw<float>(buf, pos, static_cast<float>(static_cast<double>(value) / 1000.0), true);
}
void PutDoubleBE(ByteBuffer& buf, int64_t pos, double value) { StoreRaw<double>(buf, pos, value, true); }
void PutDoubleHighBE(ByteBuffer& buf, int64_t pos, int32_t value) {
  uint64_t bits = 0;
  const double d = value;
  std::memcpy(&bits, &d, 8);
  PutBE(buf, pos, static_cast<int64_t>(bits >> 32), 4);
}
void PutScaledDoubleBE(ByteBuffer& buf, int64_t pos, int64_t value) {
  StoreRaw<double>(buf, pos, static_cast<double>(value) / 1000.0, true);
}

// ---- Value operations ---------------------------------------------------------------------------------

int32_t ToSignedByte(int32_t value) {
  uint8_t b = CheckedByte(value, "ToSignedByte");
  return static_cast<int8_t>(b);
}

int64_t ToUnsigned(int64_t value) {
  if (value >= 0) return value;
  if (value >= -128) return value + 256;
  if (value >= -32768) return value + 65536;
  return value + 16777216;
}

void SwapLong(int32_t& value) {
  uint32_t u = static_cast<uint32_t>(value);
  u = (u >> 24) | ((u >> 8) & 0xFF00u) | ((u << 8) & 0xFF0000u) | (u << 24);
  value = static_cast<int32_t>(u);
}

void SwapBytePairs(ByteBuffer& buf, int64_t pos) {
  auto v = buf.MutableView(pos, 4);
  std::swap(v[0], v[1]);
  std::swap(v[2], v[3]);
}

std::array<uint8_t, 4> SplitLongBytes(int64_t value) {
  uint32_t u = static_cast<uint32_t>(static_cast<uint64_t>(value));
  return {static_cast<uint8_t>(u >> 24), static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 8),
          static_cast<uint8_t>(u)};
}

double LargeIntToDouble(int32_t low, int32_t high) {
  return static_cast<double>(static_cast<uint32_t>(high)) * 4294967296.0 + static_cast<uint32_t>(low);
}

double DivideRoundUp(double value, double divisor) {
  if (divisor == 0) throw Error(kDivisionByZero, "Division by zero", "DivideRoundUp");
  double q = value / divisor;
  double t = std::trunc(q);
  if (q > t) return t + 1;
  if (q < t) return t - 1;
  return t;
}

double AndDouble(double a, double b) {
  // The same 64-bit AND as the native BitwiseDouble, done here in plain C++.
  return static_cast<double>(WholeToBits(a) & WholeToBits(b));
}

int32_t RescaleByteValue(int32_t value, int32_t srcLo, int32_t srcHi, int32_t dstLo, int32_t dstHi,
                         int32_t signedFlag) {
  if (signedFlag == 1 && (value & 0x80)) value = 256 - value;
  int32_t v = static_cast<int8_t>(static_cast<uint8_t>(value));
  double srcSpan = static_cast<double>(srcHi) - srcLo + 1;
  if (srcSpan == 0) throw Error(kDivisionByZero, "Division by zero", "RescaleByteValue");
  double e = std::floor((static_cast<double>(dstHi) - dstLo + 1) / srcSpan * (v - srcLo));
  int64_t r = static_cast<int64_t>(e) + dstLo;
  if (dstLo < 0 || dstHi < 0) {
    if (r < 0) r += 256;
  } else {
    r = ToUnsigned(r);
  }
  return static_cast<int32_t>(r);
}

void NewGuidBytes(ByteBuffer& buf) {
  auto v = buf.MutableView(0, 16);
  std::random_device rd;
  for (size_t i = 0; i < 16; i += 4) {
    uint32_t r = rd();
    for (size_t k = 0; k < 4; ++k) v[i + k] = static_cast<uint8_t>(r >> (8 * k));
  }
  // Version 4 in the high nibble of the third field (byte 7 in memory order), variant 10xx in byte 8.
  v[7] = static_cast<uint8_t>((v[7] & 0x0F) | 0x40);
  v[8] = static_cast<uint8_t>((v[8] & 0x3F) | 0x80);
}

// ---- Buffer editing -----------------------------------------------------------------------------------

int64_t ExtendBytes(ByteBuffer& buf, int64_t n) {
  if (n < 0) throw Error(err::kInvalidCall, "Negative byte count " + std::to_string(n), "ExtendBytes");
  int64_t start = static_cast<int64_t>(buf.size());
  buf.resize(buf.size() + static_cast<size_t>(n));
  return start;
}

void RemoveBytes(ByteBuffer& buf, int64_t pos, int64_t count) {
  buf.Check(pos, 0);
  if (count < 0) throw Error(err::kInvalidCall, "Negative byte count " + std::to_string(count), "RemoveBytes");
  auto& v = buf.vec();
  if (static_cast<uint64_t>(count) >= v.size() - static_cast<uint64_t>(pos)) {
    v.resize(static_cast<size_t>(pos));
    return;
  }
  v.erase(v.begin() + pos, v.begin() + pos + count);
}

namespace {

// The three cases of a splice on any element type: overwrite (replaceLen = L), shrink (replaceLen > L),
// grow (replaceLen < L). The range pos .. pos + replaceLen lies inside v (checked by the caller).
template <typename T>
void SpliceElements(std::vector<T>& v, const std::vector<T>& ins, int64_t pos, int64_t replaceLen) {
  const int64_t len = static_cast<int64_t>(ins.size());
  const int64_t common = std::min(len, replaceLen);
  std::copy(ins.begin(), ins.begin() + common, v.begin() + pos);
  if (len > replaceLen) v.insert(v.begin() + pos + replaceLen, ins.begin() + common, ins.end());
  else if (replaceLen > len) v.erase(v.begin() + pos + len, v.begin() + pos + replaceLen);
}

}  // namespace

void SpliceBytes(ByteBuffer& buf, const ByteBuffer& insert, int64_t pos, int64_t replaceLen) {
  buf.Check(pos, replaceLen);
  if (&insert == &buf) {
    ByteBuffer copy = insert;
    SpliceBytes(buf, copy, pos, replaceLen);
    return;
  }
  SpliceElements(buf.vec(), insert.vec(), pos, replaceLen);
}

void SpliceLongs(std::vector<int32_t>& buf, const std::vector<int32_t>& insert, int64_t pos, int64_t replaceLen) {
  if (pos < 0 || replaceLen < 0 || static_cast<uint64_t>(pos) > buf.size() ||
      static_cast<uint64_t>(replaceLen) > buf.size() - static_cast<uint64_t>(pos))
    throw Error(err::kSubscriptOutOfRange,
                "Subscript out of range: " + std::to_string(replaceLen) + " elements at " + std::to_string(pos) +
                    " outside an array of " + std::to_string(buf.size()),
                "SpliceLongs");
  if (&insert == &buf) {
    const std::vector<int32_t> copy = insert;
    SpliceElements(buf, copy, pos, replaceLen);
    return;
  }
  SpliceElements(buf, insert, pos, replaceLen);
}

void ReplaceBytes(ByteBuffer& buf, const ByteBuffer& insert, int64_t pos, int64_t count) {
  RemoveBytes(buf, pos, count);
  SpliceBytes(buf, insert, pos, 0);
}

void PadToMultiple(ByteBuffer& buf, int64_t m) {
  if (m == 0) throw Error(kDivisionByZero, "Division by zero", "PadToMultiple");
  if (m < 0) throw Error(err::kInvalidCall, "Negative multiple " + std::to_string(m), "PadToMultiple");
  size_t um = static_cast<size_t>(m);
  if (buf.size() % um != 0) buf.resize((buf.size() / um + 1) * um);
}

bool AppendArray(ByteBuffer& dest, const ByteBuffer& src, bool padEven) {
  try {
    size_t total = dest.size() + src.size();
    bool pad = padEven && (total % 2 != 0);
    std::vector<uint8_t> joined;
    joined.reserve(total + (pad ? 1 : 0));
    joined.insert(joined.end(), dest.begin(), dest.end());
    joined.insert(joined.end(), src.begin(), src.end());
    if (pad) joined.push_back(0);
    dest.vec().swap(joined);
    return true;
  } catch (const std::bad_alloc&) {
    WriteLog("Out of memory for this operation (Byte).");
    WriteLog("  Bytes held: " + std::to_string(dest.UBound()), true);
    WriteLog("  Bytes to add: " + std::to_string(src.UBound()), true);
    return false;
  }
}

bool AppendIntegerArray(IntegerArray& dest, const IntegerArray& src) {
  try {
    IntegerArray joined;
    joined.reserve(dest.size() + src.size());
    joined.insert(joined.end(), dest.begin(), dest.end());
    joined.insert(joined.end(), src.begin(), src.end());
    dest.swap(joined);
    return true;
  } catch (const std::bad_alloc&) {
    WriteLog("Out of memory for this operation (Integer).");
    WriteLog("  Bytes held: " + std::to_string(dest.size() * 2), true);
    WriteLog("  Bytes to add: " + std::to_string(src.size() * 2), true);
    return false;
  }
}

void AppendArrayValues(ByteBuffer& buf, std::span<const int32_t> list) {
  std::vector<uint8_t> bytes;
  bytes.reserve(list.size());
  for (int32_t v : list) bytes.push_back(CheckedByte(v, "AppendArrayValues"));
  buf.append(bytes);
}

void CopyArrayToBytes(std::span<const int32_t> list, ByteBuffer& buf, std::optional<int64_t> offset) {
  std::vector<uint8_t> bytes;
  bytes.reserve(list.size());
  for (int32_t v : list) bytes.push_back(CheckedByte(v, "CopyArrayToBytes"));
  if (offset) buf.Write(*offset, bytes);
  else buf = ByteBuffer(std::move(bytes));
}

void CopyByteArray(const ByteBuffer& src, ByteBuffer& dest) {
  if (&src == &dest) return;
  if (src.empty()) dest.clear();
  else dest = src;
}

// ---- Sample data --------------------------------------------------------------------------------------
// The per-sample loops here give the same bytes as the native library's SwapArray, SwapArray24, Interleave
// and UnInterleave; foundation does not load the native library, so they are done in plain C++.

void InterleaveStereo(ByteBuffer& left, ByteBuffer& right, int32_t mode) {
  if (mode < 0 || mode > 3) mode = 0;
  size_t n = std::max(left.size(), right.size());
  left.resize(n);
  right.resize(n);
  ByteBuffer out(2 * n);
  uint8_t* o = out.data();
  const uint8_t* l = left.data();
  const uint8_t* r = right.data();
  // An odd channel length leaves a last, partial sample: its missing byte counts as zero and only the bytes
  // that fall inside the stereo buffer are written.
  size_t frames = n == 0 ? 0 : (n - 1) / 2 + 1;
  for (size_t k = 0; k < frames; ++k) {
    size_t f = 4 * k;
    for (int j = 0; j < 2; ++j) {
      size_t src = 2 * k + static_cast<size_t>(j);
      size_t pl = f + FrameOffset(false, j, mode), pr = f + FrameOffset(true, j, mode);
      if (pl < out.size()) o[pl] = src < n ? l[src] : 0;
      if (pr < out.size()) o[pr] = src < n ? r[src] : 0;
    }
  }
  left = std::move(out);
  right.clear();
}

void UninterleaveStereo(ByteBuffer& buf, ByteBuffer& right, int32_t mode) {
  if (mode < 0 || mode > 3) mode = 0;
  ByteBuffer in = buf;
  size_t n = in.size() / 2;
  buf = ByteBuffer(n);
  right = ByteBuffer(n);
  size_t frames = n == 0 ? 0 : (n - 1) / 2 + 1;
  for (size_t k = 0; k < frames; ++k) {
    size_t f = 4 * k;
    for (int j = 0; j < 2; ++j) {
      size_t dst = 2 * k + static_cast<size_t>(j);
      if (dst >= n) continue;
      size_t pl = f + FrameOffset(false, j, mode), pr = f + FrameOffset(true, j, mode);
      buf.data()[dst] = pl < in.size() ? in.data()[pl] : 0;
      right.data()[dst] = pr < in.size() ? in.data()[pr] : 0;
    }
  }
}

void SwapSampleBytes(ByteBuffer& buf, int32_t bits) {
  if (bits == 0) bits = 16;
  size_t width = bits == 16 ? 2 : bits == 24 ? 3 : bits == 32 ? 4 : 0;
  if (width == 0 || buf.empty()) return;
  uint8_t* p = buf.data();
  size_t whole = buf.size() / width * width;
  for (size_t i = 0; i < whole; i += width) std::reverse(p + i, p + i + width);
}

IntegerArray BytesToIntegersBE(const ByteBuffer& buf) {
  IntegerArray values(buf.size() / 2);
  const uint8_t* p = buf.data();
  for (size_t i = 0; i < values.size(); ++i)
    values[i] = static_cast<int16_t>(static_cast<uint16_t>((p[2 * i] << 8) | p[2 * i + 1]));
  return values;
}

ByteBuffer IntegersToBytes(const IntegerArray& values) {
  ByteBuffer buf(values.size() * 2);
  uint8_t* p = buf.data();
  for (size_t i = 0; i < values.size(); ++i) {
    uint16_t u = static_cast<uint16_t>(values[i]);
    p[2 * i] = static_cast<uint8_t>(u >> 8);
    p[2 * i + 1] = static_cast<uint8_t>(u);
  }
  return buf;
}

void ReverseTriplesInPlace(ByteBuffer& buf) {
  for (size_t i = 0; i + 3 <= buf.size(); i += 3) std::swap(buf.vec()[i], buf.vec()[i + 2]);
}

}  // namespace velunor
