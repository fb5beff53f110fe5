/*
 * Gathers Giga waves in a pool file, each as head, data and trailer back to back, while a ptbl
 * table in memory records where each one starts. InitGigaSamplePool must run first, since it
 * supplies the trailer and the table's header; a wave's index is the table's count before it was
 * added. A wave is either written at once or deferred: then only its place is reserved, and its
 * data stays in the source file. CopyGigaPool finally streams the pool into the output, fills the
 * deferred places and takes checksums on the way.
 */
#include "formats/giga/gigpool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <future>
#include <system_error>
#include <utility>
#include <vector>

#include "formats/giga/giga_options.h"
#include "formats/giga/gigcrc.h"
#include "formats/giga/gigread.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/settings.h"
#include "foundation/templates.h"
#include "foundation/text.h"
#include "samples/gigawavehead.h"
#include "samples/gigstrip.h"
#include "samples/sampletools.h"

namespace velunor::giga {

namespace {

const char* const kSource = "GigaPool";

void PutTag(ByteBuffer& b, int64_t pos, std::string_view tag) {
  for (size_t i = 0; i < 4; ++i) b[pos + static_cast<int64_t>(i)] = static_cast<uint8_t>(tag[i]);
}

// The size is checked because the code here reads and writes trailer fields at fixed positions
// (16, 20, 24, 36, 52).
ByteBuffer LoadTrailer() {
  ByteBuffer t;
  if (GetTemplate(t, "GSMP") < 0 || t.size() != static_cast<size_t>(kGigaWaveTrailerSize))
    throw Error(err::kBadFormat, "The template record GSMP (80 bytes) is missing from " + TemplateFilePath().string(),
                kSource);
  return t;
}

int64_t FileLength(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) throw Error(err::kDeviceIO, "cannot read the pool file's length", kSource);
  return static_cast<int64_t>(st.st_size);
}

// The table is a 16-byte header, with the count at byte 12, followed by one 4-byte offset per
// wave. Wave i therefore stands at 16 + 4 * i, and offsets are zero-based positions in the pool.
void AddTableEntry(ByteBuffer& poolTable, int64_t offset) {
  ByteBuffer e(4);
  PutLE(e, 0, offset);
  poolTable.append(e);
  PutLE(poolTable, 12, GetLE(poolTable, 12) + 1);
}

// A name cut at NUL, trimmed at the end, then cut so that the suffix fits the 63 characters of the field.
std::string VersionName(const ByteBuffer& head, std::string_view suffix) {
  // The name field is 64 bytes at 56 in the head. The suffix " (stereo version)" has 17
  // characters, so 46 of the name remain, and 63 in all leave one byte for the NUL.
  std::string name = CutAtNull(std::string_view(reinterpret_cast<const char*>(head.data()) + 56, 64));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  const size_t room = 63 - std::min<size_t>(63, suffix.size());
  if (name.size() > room) name.resize(room);
  return name + std::string(suffix);
}

void WriteEntry(int fd, int64_t offset, const ByteBuffer& head, const ByteBuffer& data, const ByteBuffer& trailer) {
  WriteAt(fd, head.data(), head.size(), offset, kSource);
  if (!data.empty()) WriteAt(fd, data.data(), data.size(), offset + static_cast<int64_t>(head.size()), kSource);
  WriteAt(fd, trailer.data(), trailer.size(), offset + static_cast<int64_t>(head.size() + data.size()), kSource);
}

}  // namespace

void InitGigaSamplePool(ByteBuffer& trailer, ByteBuffer& poolTable) {
  trailer = LoadTrailer();
  // A table that already has its header is not shortened, so its entries and count stay. The 8
  // written at byte 8 is the length of the header part from there to the first offset at 16.
  if (poolTable.size() < 16) poolTable.resize(16);
  PutTag(poolTable, 0, "ptbl");
  PutLE(poolTable, 8, 8);
}

ByteBuffer MakeGigaWaveHead(int64_t dataSize) { return BuildGigaWaveHeader(dataSize); }

void SetGigaWaveFormat(ByteBuffer& head, int32_t channels, int32_t rate, int32_t bits) {
  // Bits are rounded up to whole bytes. Two channels of 16 bits give 2 * 2 = 4 bytes a frame, and
  // at 44100 that is 176400 bytes a second.
  const int32_t align = channels * ((bits + 7) / 8);
  PutLE(head, 20, 1, 2);
  PutLE(head, 22, channels, 2);
  PutLE(head, 24, rate);
  PutLE(head, 28, int64_t{rate} * align);
  PutLE(head, 32, align, 2);
  PutLE(head, 34, bits, 2);
}

// The semitones are added to the unity note already in the trailer while the fraction is replaced,
// so a second call on the same trailer moves the note again. For -130 cents the division gives -1
// and leaves -30, which lowers the note once more: -2 semitones and a fraction of 0.7.
void SetGigaSampleFineTune(ByteBuffer& trailer, int32_t cents) {
  int32_t unity = trailer[20];
  unity += cents / 100;  // whole semitones move the unity note
  const int32_t c = cents % 100;
  if (c < 0) unity -= 1;
  // The fraction lies above the (lowered) unity note: F(c) read as unsigned.
  const double f = static_cast<double>(c) * 4294967296.0 / 100.0;
  // Rounds away from zero, and goes through a signed 64-bit value because converting a negative
  // double straight to unsigned is undefined. For c = -30, f is -1288490188.8, away is -1288490189
  // and the fraction 3006477107, which is 0.7 of 2^32.
  const int64_t away = static_cast<int64_t>(f < 0 ? std::floor(f) : std::ceil(f));
  const uint32_t fraction = static_cast<uint32_t>(away);
  trailer[20] = static_cast<uint8_t>(std::clamp(unity, 0, 127));
  PutLE(trailer, 24, static_cast<int32_t>(fraction));
}

// The order matters: the strip gets data and trailer to work on, the fade looks at the loops it
// leaves, and the sizes go into the head only when the data is final. position is one-based, so
// the file offset is position - 1. On return it stands behind the new wave and data is empty.
void AddGigaPoolSample(Asker& asker, int poolFd, ByteBuffer& poolTable, int64_t& position, ByteBuffer& head,
                       ByteBuffer& data, ByteBuffer& trailer) {
  int64_t fade = -1;
  const GigaOptions options = CurrentOptions<GigaOptions>();
  // A fadeInValue of 0 gives -1 and so no fade, even with fadeIns set.
  if (options.fadeIns != 0) fade = options.fadeInValue - 1;
  const int32_t channels = std::max<int32_t>(1, head[22]);
  CStripGiga& strip = ConversionGigaStrip();
  if (strip.Enabled()) strip.InvokeStrip(asker, data, trailer, channels);
  const int32_t loops = trailer[36];
  // A wave with one loop is faded only when the value at 52 is above 8: 9 fades, 8 does not. With
  // two or more loops there is no fade.
  if (fade >= 0 && (loops == 0 || (loops == 1 && GetLE(trailer, 52) > 8)))
    FadeInSample(data, channels, static_cast<int32_t>(std::min<int64_t>(fade, static_cast<int64_t>(data.size()))), 0);
  AddTableEntry(poolTable, position - 1);
  const int64_t length = static_cast<int64_t>(data.size());
  PutLE(head, 124, length);
  // The list size leaves out its own tag and size field, hence - 8.
  PutLE(head, 4, static_cast<int64_t>(head.size()) + length + static_cast<int64_t>(trailer.size()) - 8);
  WriteEntry(poolFd, position - 1, head, data, trailer);
  position += static_cast<int64_t>(head.size() + data.size() + trailer.size());
  data = ByteBuffer{};
}

// Tells callers whether AddGigaPoolSample may alter the samples; data kept deferred gets neither
// strip nor fade. The two conditions mirror the ones there and must change with them.
bool GigaPoolEditsSampleData() {
  return ConversionGigaStrip().Enabled() || CurrentOptions<GigaOptions>().fadeIns != 0;
}

// Does the bookkeeping of AddGigaPoolSample without writing to the pool file. dataSize includes
// the tail: 1000 bytes with a tail of 10 and a trailer of 80 leave 990 to be read from the source,
// 90 held in end, and position moves on by the head plus 1080. The source's fd, fileOffset, swap16
// and index are not set here.
void KeepGigaPoolSampleDeferred(ByteBuffer& poolTable, int64_t& position, ByteBuffer& head, int64_t dataSize,
                                const ByteBuffer& tail, const ByteBuffer& trailer, GigaDeferredData& deferred) {
  const auto tailSize = static_cast<int64_t>(tail.size());
  // An empty head is refused because ReadGigaHeldBytes takes it as a wave that is not held.
  if (dataSize < tailSize || head.empty()) throw Error(err::kInvalidCall, "the data's tail is longer than the data", kSource);
  AddTableEntry(poolTable, position - 1);
  PutLE(head, 124, dataSize);
  PutLE(head, 4, static_cast<int64_t>(head.size()) + dataSize + static_cast<int64_t>(trailer.size()) - 8);
  const int64_t dataOffset = position - 1 + static_cast<int64_t>(head.size());
  deferred.head = head;
  deferred.end = tail;
  deferred.end.append(trailer);
  deferred.poolOffset = dataOffset;
  deferred.size = dataSize - tailSize;
  position += static_cast<int64_t>(head.size()) + dataSize + static_cast<int64_t>(trailer.size());
}

// Serves reads of a deferred wave from memory, in pool positions. Only head and end are copied;
// bytes asked for between them stay as the new buffer has them. With a 128-byte head at 0, a read
// of 16 bytes at 120 gets 8 from the head.
ByteBuffer ReadGigaHeldBytes(const GigaDeferredData& d, int64_t at, int64_t n) {
  const int64_t start = d.poolOffset - static_cast<int64_t>(d.head.size());
  const int64_t endAt = d.poolOffset + d.size;
  if (d.head.empty() || at < start || n < 0 || at + n > endAt + static_cast<int64_t>(d.end.size()))
    throw Error(err::kInvalidCall, "read outside pool wave " + std::to_string(d.index), kSource);
  ByteBuffer b(static_cast<size_t>(n));
  // The part of the bytes standing at from that lies in [at, at + n).
  auto put = [&](int64_t from, const ByteBuffer& bytes) {
    const int64_t lo = std::max(at, from), hi = std::min(at + n, from + static_cast<int64_t>(bytes.size()));
    if (hi > lo) std::memcpy(b.data() + (lo - at), bytes.data() + (lo - from), static_cast<size_t>(hi - lo));
  };
  put(start, d.head);
  put(endAt, d.end);
  return b;
}

void ReadGigaDeferredData(const GigaDeferredData& d, int64_t from, uint8_t* data, size_t n) {
  // Swapped data must be read from an even position, or the pairs would be made of halves of two
  // samples.
  if (from < 0 || from + static_cast<int64_t>(n) > d.size || (d.swap16 && from % 2 != 0))
    throw Error(err::kInvalidCall, "read outside the deferred data of pool wave " + std::to_string(d.index), kSource);
  // A source that shrank since it was pooled is an error, not silence.
  ReadAt(d.fd, data, n, d.fileOffset + from, false, kSource);
  if (!d.swap16) return;
  for (size_t i = 0; i + 1 < n; i += 2) std::swap(data[i], data[i + 1]);
}

// Walks the pool from front to back, so deferred waves must come in pool order and checksum ranges
// in ascending order without overlap; otherwise it throws. The pool file must be long enough to
// include the room of each deferred wave. Returns one checksum per range, and an empty range keeps
// the start value.
std::vector<uint32_t> CopyGigaPool(const std::string& poolPath, std::span<const GigaDeferredData> deferred, int out,
                                   int64_t outOffset, std::span<const GigaCrcRange> crcRanges,
                                   const std::function<void(int64_t, int64_t)>& progress) {
  UniqueFd pool = OpenOrThrow(poolPath, O_RDONLY | O_CLOEXEC, kSource);
  const int64_t length = FileLength(pool.get());
  for (size_t i = 0; i < crcRanges.size(); ++i) {
    const auto [start, size] = crcRanges[i];
    if (start < 0 || size < 0 || start + size > length || (i > 0 && start < crcRanges[i - 1].first + crcRanges[i - 1].second))
      throw Error(err::kInvalidCall, "checksum range " + std::to_string(i) + " is out of place", kSource);
  }
  std::vector<uint32_t> crcs(crcRanges.size(), static_cast<uint32_t>(crc32(0L, Z_NULL, 0)));
  size_t nextRange = 0;
  // The checksums of what the buffer holds (pool bytes from..from + n), while the buffer is written.
  auto checksum = [&](const uint8_t* data, int64_t from, int64_t n) {
    while (nextRange < crcRanges.size() && crcRanges[nextRange].first + crcRanges[nextRange].second <= from) ++nextRange;
    // A range may be spread over several buffers, each continuing its sum, so the bytes must
    // arrive in order. For range (100, 50) and a buffer from 120 of 100 bytes, lo is 120 and hi
    // 150: 30 bytes are added.
    for (size_t r = nextRange; r < crcRanges.size() && crcRanges[r].first < from + n; ++r) {
      const int64_t lo = std::max(from, crcRanges[r].first);
      const int64_t hi = std::min(from + n, crcRanges[r].first + crcRanges[r].second);
      if (hi > lo) crcs[r] = GigaCrc32(crcs[r], data + (lo - from), static_cast<size_t>(hi - lo));
    }
  };
  // Runs job beside the caller, or at once when no thread can be started; what to wait for.
  auto beside = [](const std::function<void()>& job) {
    try {
      // A job run in place returns an empty future, which is why callers test valid() before
      // waiting.
      return std::async(std::launch::async, job);
    } catch (const std::system_error&) {
      job();
      return std::future<void>();
    }
  };
  constexpr size_t kBuffer = size_t{4} << 20;
  constexpr size_t kBesideAtLeast = size_t{256} << 10;  // what is worth a checksum thread beside the write
  std::vector<uint8_t> buffer(std::min<size_t>(kBuffer, static_cast<size_t>(length)));
  size_t used = 0;
  int64_t written = 0;
  // Writes the buffer at the pool position in written, which moves on only when write and checksum
  // are both done. So one job at a time touches crcs and nextRange.
  auto flush = [&] {
    if (crcRanges.empty()) {
      WriteAt(out, buffer.data(), used, outOffset + written, kSource);
    } else if (used < kBesideAtLeast) {
      // A few heads and trailers between two waves: starting a thread would cost more than the sums.
      checksum(buffer.data(), written, static_cast<int64_t>(used));
      WriteAt(out, buffer.data(), used, outOffset + written, kSource);
    } else {
      // The checksums run beside the write: both only read the buffer.
      std::future<void> sums = beside([&, from = written, n = static_cast<int64_t>(used)] { checksum(buffer.data(), from, n); });
      try {
        WriteAt(out, buffer.data(), used, outOffset + written, kSource);
      } catch (...) {
        // The job refers to the buffer and the sums of this call, so it must have ended before the
        // error leaves.
        if (sums.valid()) sums.wait();
        throw;
      }
      if (sums.valid()) sums.get();
    }
    written += static_cast<int64_t>(used);
    used = 0;
    if (progress) progress(written, length);
  };
  // n bytes from read(from, into, count) into the buffer, flushing it whenever it fills; swapped data
  // moves in even steps so that no word is split between two reads.
  auto take = [&](int64_t n, bool even, const std::function<void(int64_t, uint8_t*, size_t)>& read) {
    for (int64_t from = 0; from < n;) {
      if (used == buffer.size()) flush();
      size_t step = static_cast<size_t>(std::min<int64_t>(n - from, static_cast<int64_t>(buffer.size() - used)));
      if (even && step % 2 != 0 && from + static_cast<int64_t>(step) < n) {
        // With one byte of room a pair cannot start, so the buffer is emptied first. This cannot
        // repeat without end: more than one byte is still wanted here, so the pool, and with it
        // the buffer, holds at least two.
        if (step == 1) {
          flush();
          continue;
        }
        --step;
      }
      read(from, buffer.data() + used, step);
      used += step;
      from += static_cast<int64_t>(step);
    }
  };
  auto fromPool = [&](int64_t at) {
    return [&, at](int64_t from, uint8_t* into, size_t n) { ReadAt(pool.get(), into, n, at + from, false, kSource); };
  };
  // Data that goes as it stands is copied by the kernel from file to file; the checksums read it beside
  // the copy. A source the kernel cannot copy that way (another file system: found on its first part,
  // before any checksum) goes through the buffer.
  std::vector<uint8_t> sumBuffer;
  auto sumFromSource = [&](const GigaDeferredData& d, int64_t from, int64_t n) {
    sumBuffer.resize(kBuffer);
    ReadAt(d.fd, sumBuffer.data(), static_cast<size_t>(n), d.fileOffset + from, false, kSource);
    checksum(sumBuffer.data(), d.poolOffset + from, n);
  };
  // n bytes of d from its byte from; the error number of a failed copy, 0 when done.
  auto copyRange = [&](const GigaDeferredData& d, int64_t from, int64_t n) {
    for (int64_t copied = 0; copied < n;) {
      // Explicit offsets leave the file positions of both descriptors alone. The loop is needed
      // because the call may copy less than asked.
      loff_t in = d.fileOffset + from + copied, to = outOffset + d.poolOffset + from + copied;
      const ssize_t got = ::copy_file_range(d.fd, &in, out, &to, static_cast<size_t>(n - copied), 0);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return errno;
      if (got == 0) throw Error(err::kInputPastEnd, "the data of pool wave " + std::to_string(d.index) + " ends early", kSource);
      copied += got;
    }
    return 0;
  };
  // Writes past the buffer, which must therefore be flushed before. Returns false only while the
  // first part is unproven: no checksum has been taken and written has not moved, so the caller
  // can send the whole wave through the buffer over the same place. Once a part has succeeded, a
  // failure throws.
  auto copyDirect = [&](const GigaDeferredData& d) {
    bool proven = false;
    for (int64_t done = 0; done < d.size;) {
      const int64_t n = std::min<int64_t>(d.size - done, static_cast<int64_t>(kBuffer));
      int e = 0;
      if (!proven) {
        e = copyRange(d, done, n);
        if (e == EXDEV || e == EINVAL || e == ENOSYS || e == EOPNOTSUPP || e == EBADF) return false;
        if (e == 0 && !crcRanges.empty()) sumFromSource(d, done, n);
        proven = e == 0;
      } else {
        std::future<void> sums;
        if (!crcRanges.empty()) sums = beside([&, done, n] { sumFromSource(d, done, n); });
        try {
          e = copyRange(d, done, n);
        } catch (...) {
          if (sums.valid()) sums.wait();
          throw;
        }
        if (sums.valid()) sums.get();  // a source cut short throws here
      }
      if (e != 0) ThrowFileError(e, poolPath, kSource);
      done += n;
      written = d.poolOffset + done;
      if (progress) progress(written, length);
    }
    return true;
  };
  auto fromMemory = [](const ByteBuffer& b) {
    return [&b](int64_t from, uint8_t* into, size_t n) { std::memcpy(into, b.data() + from, n); };
  };
  int64_t at = 0;
  // at is the pool position reached so far. In a pool of 3000 bytes, a wave with a 128-byte head,
  // poolOffset 1128, size 990 and a 90-byte end takes 1000 bytes from the pool, then head, data
  // and end. at becomes 2208, and the last 792 bytes come from the pool again.
  for (const GigaDeferredData& d : deferred) {
    const auto headSize = static_cast<int64_t>(d.head.size()), endSize = static_cast<int64_t>(d.end.size());
    if (d.poolOffset - headSize < at || d.poolOffset + d.size + endSize > length)
      throw Error(err::kInvalidCall, "the deferred data of pool wave " + std::to_string(d.index) + " is out of place", kSource);
    take(d.poolOffset - headSize - at, false, fromPool(at));
    take(headSize, false, fromMemory(d.head));
    at = d.poolOffset + d.size;
    // Swapped data has to pass through memory, so only data that needs no swap is offered to the
    // kernel.
    if (!d.swap16 && d.size > 0) {
      if (used > 0) flush();
      if (!copyDirect(d))
        take(d.size, false, [&](int64_t from, uint8_t* into, size_t n) { ReadGigaDeferredData(d, from, into, n); });
    } else {
      take(d.size, d.swap16, [&](int64_t from, uint8_t* into, size_t n) { ReadGigaDeferredData(d, from, into, n); });
    }
    take(endSize, false, fromMemory(d.end));
    at += endSize;
  }
  take(length - at, false, fromPool(at));
  if (used > 0) flush();
  return crcs;
}

// blankNumbers packs two pool indices, the stereo blank in the high 16 bits and the mono one in
// the low 16, with 0 for none yet. Mode 1 wants the stereo blank, 2 and 3 the mono one; other
// modes add nothing.
void AddGigaBlankSample(const std::string& poolPath, ByteBuffer& poolTable, uint32_t& blankNumbers, int32_t mode) {
  if (mode == 1 ? (blankNumbers >> 16) == 0 : (mode == 2 || mode == 3) && (blankNumbers & 0xFFFF) == 0)
    WriteGigaBlankSample(poolPath, poolTable, blankNumbers, mode);
}

void WriteGigaBlankSample(const std::string& poolPath, ByteBuffer& poolTable, uint32_t& blankNumbers, int32_t mode) {
  const bool stereo = mode == 1;
  // At two bytes a sample both sizes are 128 frames.
  const int64_t size = stereo ? 512 : 256;
  ByteBuffer head = MakeGigaWaveHead(size);
  SetGigaWaveFormat(head, stereo ? 2 : 1, 44100);
  SetGigaSampleName(head, stereo ? "zz" + std::string(17, '-') + "STEREO" + std::string(17, '-') + "zz"
                                 : "zz" + std::string(40, '-') + "zz");
  ByteBuffer trailer = LoadTrailer();
  PutLE(trailer, 16, 22676);
  UniqueFd fd = OpenOrThrow(poolPath, O_RDWR | O_CREAT, kSource);
  // The wave goes to the end of the file, which is 0 when the open has just created it.
  const int64_t offset = FileLength(fd.get());
  AddTableEntry(poolTable, offset);
  PutLE(poolTable, 4, GetLE(poolTable, 4) + 4);
  WriteEntry(fd.get(), offset, head, ByteBuffer(static_cast<size_t>(size)), trailer);
  const uint32_t index = static_cast<uint32_t>(GetLE(poolTable, 12) - 1) & 0xFFFF;
  // Only the half of this kind is replaced: a stereo blank at index 5 beside a mono one at 3 gives
  // 0x00050003.
  blankNumbers = stereo ? (blankNumbers & 0xFFFF) | (index << 16) : (blankNumbers & 0xFFFF0000u) | index;
}

// Reads one wave back from the pool file and appends its counterpart. A mono wave gets one stereo
// version, noted in versionMap; a stereo wave gets two mono ones, left then right, and the map is
// not touched. index moves to the first new wave: with 7 waves in the table, stereo wave 2 yields
// 7 and 8, and index becomes 7.
void MakeGigaStereoOrMonoVersion(std::vector<int32_t>& versionMap, int32_t& index, ByteBuffer& poolTable,
                                 const std::string& poolPath) {
  const int32_t count = GetLE(poolTable, 12);
  if (index < 0 || index >= count) throw Error(err::kInvalidCall, "no pool wave " + std::to_string(index), kSource);
  ByteBuffer head, data, trailer;
  int32_t channels = 1;
  {
    GigFile pool(poolPath);
    // Offsets are read as unsigned so that waves beyond 2 GiB are still found.
    const int64_t at = static_cast<uint32_t>(GetLE(poolTable, 16 + 4 * int64_t{index}));
    head = pool.Read(at, kGigaWaveHeadSize);
    channels = head[22];
    const int64_t size = static_cast<uint32_t>(GetLE(head, 124));
    data = pool.Read(at + kGigaWaveHeadSize, size);
    trailer = pool.Read(at + kGigaWaveHeadSize + size, kGigaWaveTrailerSize);
  }
  UniqueFd fd = OpenOrThrow(poolPath, O_RDWR, kSource);
  const int64_t size = static_cast<int64_t>(data.size());
  const int32_t rate = GetLE(head, 24);
  if (channels != 2) {
    // Both channels get the same samples, and the sizes below are taken from the interleaved data.
    ByteBuffer right = data;
    InterleaveStereo(data, right);
    ByteBuffer h = head;
    SetGigaWaveFormat(h, 2, rate, GetLE(h, 34, 2));
    PutLE(h, 124, static_cast<int64_t>(data.size()));
    PutLE(h, 4, kGigaWaveHeadSize + static_cast<int64_t>(data.size()) + kGigaWaveTrailerSize - 8);
    SetGigaSampleName(h, VersionName(head, " (stereo version)"));
    const int64_t offset = FileLength(fd.get());
    AddTableEntry(poolTable, offset);
    if (static_cast<size_t>(index) >= versionMap.size()) versionMap.resize(static_cast<size_t>(index) + 1, 0);
    versionMap[static_cast<size_t>(index)] = count;
    index = count;
    WriteEntry(fd.get(), offset, h, data, trailer);
    return;
  }
  ByteBuffer right;
  UninterleaveStereo(data, right);
  ByteBuffer h = head;
  SetGigaWaveFormat(h, 1, rate, GetLE(h, 34, 2));
  PutLE(h, 124, size / 2);
  PutLE(h, 4, kGigaWaveHeadSize + size / 2 + kGigaWaveTrailerSize - 8);
  const int64_t first = FileLength(fd.get());
  // Worked out rather than asked from the file, which has not grown yet.
  const int64_t second = first + kGigaWaveHeadSize + size / 2 + kGigaWaveTrailerSize;
  AddTableEntry(poolTable, first);
  AddTableEntry(poolTable, second);
  // One head serves both halves, as their format and sizes are equal; only the name changes
  // between the two writes.
  SetGigaSampleName(h, VersionName(head, "-L (mono version)"));
  WriteEntry(fd.get(), first, h, data, trailer);
  SetGigaSampleName(h, VersionName(head, "-R (mono version)"));
  WriteEntry(fd.get(), second, h, right, trailer);
  index = count;
}

}  // namespace velunor::giga
