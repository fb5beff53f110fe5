/*
 * Packs a byte object into a run-length capture and restores it, both in memory and through files.
 * A capture holds two tagged sections: the literal bytes joined together, then a table of 9-byte
 * entries, each with a 32-bit little-endian 1-based position, a 32-bit length and the repeated
 * byte. The gaps between runs are filled from the literals in order, so no position is stored for
 * them. The object's length isn't stored either: decoding takes it from the end of the last run,
 * which is why encoding closes every non-empty object with a run.
 */
#include "foundation/capture.h"

#include <cstring>
#include <string>

#include "foundation/files.h"
#include "foundation/question.h"
#include "foundation/status.h"

namespace velunor {

namespace {
constexpr std::string_view kSource = "Capture";

void AppendU32(ByteBuffer& out, uint64_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
  out.append(std::span<const uint8_t>(b, 4));
}

void AppendTag(ByteBuffer& out, const char* tag) {
  out.append(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(tag), 4));
}

// The cast undoes GetLE's signed result, so a value of 2^31 or more stays positive when widened to
// int64_t.
uint32_t U32At(const ByteBuffer& buf, int64_t pos) { return static_cast<uint32_t>(GetLE(buf, pos, 4)); }

// Contains comes first, so a buffer too short for the tag gives false instead of a read past its
// end.
bool TagAt(const ByteBuffer& buf, int64_t pos, const char* tag) {
  return buf.Contains(pos, 4) && std::memcmp(buf.data() + pos, tag, 4) == 0;
}

void WriteAllTo(int fd, const ByteBuffer& buf) { WriteAt(fd, buf.data(), buf.size(), 0, kSource); }

}  // namespace

ByteBuffer EncodeCapture(const ByteBuffer& object, const std::function<void(int)>& progress) {
  const int64_t n = static_cast<int64_t>(object.size());
  if (n > kCaptureMaxObject) throw Error(err::kOverflow, "object too large for a capture", std::string(kSource));
  ByteBuffer literals, runs;
  const uint8_t* p = object.data();
  int64_t i = 0;
  int lastPercent = -1;
  while (i < n) {
    int64_t j = i + 1;
    while (j < n && p[j] == p[i]) ++j;
    // The bytes A A B C C D give the runs (1, 2, A), (4, 2, C), (6, 1, D) and the single literal
    // B. An empty object skips the loop and yields two empty sections, 16 bytes in all.
    if (j - i >= 2 || i == n - 1) {
      // A run of equal bytes, or the object's last byte standing alone: always a run entry.
      AppendU32(runs, static_cast<uint64_t>(i + 1));
      AppendU32(runs, static_cast<uint64_t>(j - i));
      runs.append(std::span<const uint8_t>(p + i, 1));
      i = j;
    } else {
      // A literal stretch: up to the next pair of equal bytes, leaving the last byte for the closing run.
      int64_t k = i + 1;
      while (k < n - 1 && p[k] != p[k + 1]) ++k;
      literals.append(std::span<const uint8_t>(p + i, static_cast<size_t>(k - i)));
      i = k;
    }
    if (progress && n > 0) {
      const int percent = static_cast<int>(i * 100 / n);
      if (percent != lastPercent) progress(lastPercent = percent);
    }
  }
  ByteBuffer out;
  AppendTag(out, "TZP1");
  AppendU32(out, literals.size());
  out.append(literals);
  AppendTag(out, "TZPH");
  AppendU32(out, runs.size());
  out.append(runs);
  return out;
}

ByteBuffer DecodeCapture(const ByteBuffer& capture, int64_t maxObject) {
  if (!TagAt(capture, 0, "TZP1") || !capture.Contains(4, 4)) ThrowFormat("not a capture (no TZP1 head)", std::string(kSource));
  const int64_t d = U32At(capture, 4);
  if (!capture.Contains(8, d) || !TagAt(capture, 8 + d, "TZPH") || !capture.Contains(12 + d, 4))
    ThrowFormat("capture truncated: literal section of " + std::to_string(d) + " bytes", std::string(kSource));
  const int64_t tableLength = U32At(capture, 12 + d);
  const int64_t table = 16 + d;
  // The table must end exactly at the end of the capture, so trailing bytes are refused too.
  if (tableLength % 9 != 0 || !capture.Contains(table, tableLength) ||
      table + tableLength != static_cast<int64_t>(capture.size()))
    ThrowFormat("capture run table of " + std::to_string(tableLength) + " bytes does not fit", std::string(kSource));

  // First pass: check the runs and size the object, so nothing is allocated for a hostile table.
  int64_t end = 0, literalsNeeded = 0;
  for (int64_t e = table; e < table + tableLength; e += 9) {
    const int64_t pos = U32At(capture, e), len = U32At(capture, e + 4);
    // Positions are 1-based, so end + 1 is the first free one: a run may directly follow the
    // previous one, and position 0 fails on the first entry.
    if (pos < end + 1 || len == 0) ThrowFormat("capture runs overlap or are empty at entry " + std::to_string((e - table) / 9), std::string(kSource));
    literalsNeeded += pos - 1 - end;
    end = pos - 1 + len;
    if (end > maxObject) ThrowFormat("capture decodes to more than " + std::to_string(maxObject) + " bytes", std::string(kSource));
  }
  // The second pass relies on this equality: its unchecked memcpy calls then consume exactly the d
  // literal bytes and never run into the table.
  if (literalsNeeded != d)
    ThrowFormat("capture literals (" + std::to_string(d) + " bytes) do not fill the gaps (" +
                std::to_string(literalsNeeded) + " bytes)", std::string(kSource));

  ByteBuffer object(static_cast<size_t>(end));
  int64_t at = 0, lit = 8;
  for (int64_t e = table; e < table + tableLength; e += 9) {
    const int64_t pos = U32At(capture, e), len = U32At(capture, e + 4);
    const int64_t gap = pos - 1 - at;
    if (gap > 0) std::memcpy(object.data() + at, capture.data() + lit, static_cast<size_t>(gap));
    lit += gap;
    std::memset(object.data() + pos - 1, capture[e + 8], static_cast<size_t>(len));
    at = pos - 1 + len;
  }
  return object;
}

void WriteCaptureFile(Asker& asker, const ByteBuffer& object, std::string_view path) {
  ShowStatus(asker, 1, "Writing TestMode file " + std::string(path) + "...");
  const StatusCloser closer{asker};
  const ByteBuffer capture = EncodeCapture(object, [&asker](int percent) { SetStatusPercent(asker, percent); });
  WriteFileReplacing(std::string(path), [&](int fd) { WriteAllTo(fd, capture); });
}

// Replaces the capture at path with the object it holds. Decoding finishes before the write
// starts, so a malformed capture throws with the file still untouched.
void UnpackCaptureFile(Asker& asker, std::string_view path) {
  ByteBuffer capture;
  if (LoadFile(asker, path, capture) != 0) ThrowFormat("capture " + std::string(path) + " could not be read", std::string(kSource));
  const ByteBuffer object = DecodeCapture(capture);
  WriteFileReplacing(std::string(path), [&](int fd) { WriteAllTo(fd, object); });
}

}  // namespace velunor
