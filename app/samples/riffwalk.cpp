/*
 * Walks the chunks of RIFF and IFF data held in memory, on disk, or in a file this process has
 * just written. Source hides which of the three it reads from and checks positions against a
 * length fixed at construction. Both NextChunk versions hand their own byte and tag tests to Step,
 * so a file and a buffer are walked by the same rule. FindTopChunk repeats that step over a
 * buffer. The extended-rate pair packs and unpacks a sample rate by exponent and mantissa.
 */
#include "samples/riffwalk.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <limits>

#include "foundation/error.h"

namespace velunor::riff {

// Only the address of the image is kept, so the image must outlive the Source.
Source::Source(const ByteBuffer& image) : image_(&image), length_(static_cast<int64_t>(image.size())) {}

Source::Source(const std::filesystem::path& file)
    : file_(OpenOrThrow(file, O_RDONLY, "GetWAVInfo")), path_(file) {
  struct stat st {};
  if (::fstat(file_.get(), &st) != 0) ThrowFileError(errno, file.string(), "GetWAVInfo");
  length_ = static_cast<int64_t>(st.st_size);
}

// The record is also held by address and must outlive the Source; the file is not opened here.
Source::Source(const std::filesystem::path& file, const sfio::WrittenFile& known)
    : known_(&known), path_(file), length_(known.length) {}

ByteBuffer Source::ReadUpTo(int64_t pos, int64_t n) {
  if (pos < 0 || n < 0) ThrowRange("negative read position " + std::to_string(pos));
  if (pos >= length_) return {};
  // Compared by subtraction, because pos + n could overflow for a huge n; pos is already known to
  // be below length_.
  if (n > length_ - pos) n = length_ - pos;
  if (image_) return image_->Slice(pos, n);
  if (known_) {
    const ByteBuffer& head = known_->head;
    const sfio::WrittenTail& tail = known_->tail;
    // Only a read that lies wholly in the head is served here; one that runs past its end goes to
    // the file, even when it starts inside.
    if (pos + n <= static_cast<int64_t>(head.size())) return head.Slice(pos, n);
    if (pos >= tail.at) return tail.bytes.Slice(pos - tail.at, n);
    // Inside the sample data: from the file itself.
    if (!file_) file_ = OpenOrThrow(path_, O_RDONLY, "GetWAVInfo");
  }
  ByteBuffer out(static_cast<size_t>(n));
  try {
    ReadAt(file_.get(), out.data(), out.size(), pos, false, "GetWAVInfo");
  } catch (const Error&) {
    throw Error(err::kDeviceIO, "read error in " + path_.string(), "GetWAVInfo");
  }
  return out;
}

ByteBuffer Source::Read(int64_t pos, int64_t n) {
  if (!Has(pos, n))
    ThrowFormat("truncated: " + std::to_string(n) + " bytes at " + std::to_string(pos) + " of " +
                std::to_string(length_));
  return ReadUpTo(pos, n);
}

std::string TagAt(const ByteBuffer& buf, int64_t pos) {
  auto v = buf.View(pos, 4);
  std::string s;
  for (uint8_t c : v) {
    // Padding goes too, so "fmt " comes back as "fmt", and that is the form FindTopChunk's tag
    // must have.
    if (c == 0) break;
    s.push_back(static_cast<char>(c));
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

bool PlausibleTag(const ByteBuffer& buf, int64_t pos) {
  if (!buf.Contains(pos, 4)) return false;
  for (uint8_t c : buf.View(pos, 4))
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

bool PlausibleTagAt(Source& src, int64_t pos) {
  if (!src.Has(pos, 4)) return false;
  return PlausibleTag(src.Read(pos, 4), 0);
}

namespace {
// padByte(p) gives the byte at p, or -1 outside the source.
template <class Probe, class Byte>
int64_t Step(int64_t pos, uint32_t size, int64_t length, Probe plausible, Byte padByte) {
  // Summed in 64 bits, so a size near 2^32 cannot wrap. At pos 12 with size 5 this is 25, and the
  // padded position is 26.
  const int64_t unpadded = pos + 8 + static_cast<int64_t>(size);
  if ((size & 1u) == 0) return unpadded;
  const int64_t padded = unpadded + 1;
  if (padded >= length) return padded;  // the walk ends either way
  if (padByte(unpadded) == 0 && plausible(padded)) return padded;
  if (plausible(unpadded)) return unpadded;
  return padded;
}
}  // namespace

int64_t NextChunk(Source& src, int64_t pos, uint32_t size) {
  return Step(
      pos, size, src.length(), [&](int64_t p) { return PlausibleTagAt(src, p); },
      [&](int64_t p) { return src.Has(p, 1) ? int{src.Read(p, 1)[0]} : -1; });
}

int64_t NextChunk(const ByteBuffer& buf, int64_t pos, uint32_t size) {
  return Step(
      pos, size, static_cast<int64_t>(buf.size()), [&](int64_t p) { return PlausibleTag(buf, p); },
      [&](int64_t p) { return buf.Contains(p, 1) ? int{buf[p]} : -1; });
}

int64_t FindTopChunk(const ByteBuffer& buf, const std::string& tag, bool bigEndian, int64_t start) {
  int64_t c = start;
  // Only the 8 header bytes are checked: a chunk that is found may claim more data than the buffer
  // holds.
  while (buf.Contains(c, 8)) {
    if (TagAt(buf, c) == tag) return c;
    const uint32_t size = bigEndian ? GetDWordBE(buf, c + 4) : GetDWordLE(buf, c + 4);
    const int64_t next = NextChunk(buf, c, size);
    if (next <= c) break;
    c = next;
  }
  return -1;
}

int32_t GetExtendedRate(const ByteBuffer& buf, int64_t pos) {
  buf.Check(pos, 10);
  const int e = ((buf[pos] & 0x7F) << 8) | buf[pos + 1];
  uint64_t m = 0;
  for (int i = 0; i < 8; ++i) m = (m << 8) | buf[pos + 2 + i];
  if (m == 0) return 0;
  // 16446 is the bias 16383 plus the 63 fraction bits of the mantissa. For 44100, e is 16398 and m
  // is 44100 * 2^48, so the scale is 2^-48.
  const double v = std::ldexp(static_cast<double>(m), e - 16446);
  // Written as a negated comparison, so an infinite result is refused as well.
  if ((buf[pos] & 0x80) || !(v < 2147483648.0))
    ThrowFormat("sample rate field out of range at " + std::to_string(pos));
  return static_cast<int32_t>(v);
}

void PutExtendedRate(ByteBuffer& buf, int64_t pos, uint32_t rate) {
  buf.Check(pos, 10);
  for (int i = 0; i < 10; ++i) buf[pos + i] = 0;
  if (rate == 0) return;
  int shift = 0;  // normalise: the top mantissa bit set
  uint64_t m = rate;
  // Ends because rate is not 0. 44100 has its top bit at 15, so shift becomes 48 and e becomes
  // 16398 (0x400E).
  while ((m & (1ull << 63)) == 0) {
    m <<= 1;
    ++shift;
  }
  const int e = 16383 + 63 - shift;
  buf[pos] = static_cast<uint8_t>((e >> 8) & 0x7F);
  buf[pos + 1] = static_cast<uint8_t>(e & 0xFF);
  for (int i = 0; i < 8; ++i) buf[pos + 2 + i] = static_cast<uint8_t>(m >> (56 - 8 * i));
}

// nearbyint follows the current rounding mode; 2.5 gives 2 and 3.5 gives 4 only while that is the
// default, to nearest.
int64_t RoundHalfEven(double v) { return static_cast<int64_t>(std::nearbyint(v)); }

}  // namespace velunor::riff
