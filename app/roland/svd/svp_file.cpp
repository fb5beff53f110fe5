#include "roland/svd/svp_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "foundation/files.h"
#include "foundation/log.h"

namespace velunor::roland {
namespace {

constexpr const char* kSvpTags[4] = {"PTLaXV88", "SMLaXV88", "PTPaXV88", "SMPaXV88"};
constexpr int64_t kSvpRecordSizes[4] = {kSvpListEntrySize, kSvpListEntrySize, kSvpPartialRecordSize,
                                        kSvpSampleRecordSize};

int64_t DirOffset(int chunk) { return 16 + 16 * chunk + 8; }
int64_t DirLength(int chunk) { return 16 + 16 * chunk + 12; }

}  // namespace

std::string FourDigits(int64_t n) {
  char b[24];
  std::snprintf(b, sizeof b, "%04lld", static_cast<long long>(n));
  return b;
}

ByteBuffer BuildEmptySvpImage() {
  ByteBuffer image(kSvpEmptySize);
  PutBE(image, 0, 78, 2);
  image.Write(2, ByteBuffer::FromString("SVD1").span());
  PutBE(image, 8, kSvpEmptyTotalWords);
  for (int c = 0; c < 4; ++c) {
    const int64_t offset = 80 + 16 * c;
    image.Write(16 + 16 * c, ByteBuffer::FromString(kSvpTags[c]).span());
    PutBE(image, DirOffset(c), offset);
    PutBE(image, DirLength(c), 16);
    PutBE(image, offset + 4, kSvpRecordSizes[c]);
    PutBE(image, offset + 8, 16);
  }
  return image;
}

std::array<SvpChunk, 4> ReadSvpDirectory(const ByteBuffer& image) {
  if (image.size() < 80 || std::memcmp(image.data() + 2, "SVD1", 4) != 0)
    ThrowFormat("not a sample-parameter file: no \"SVD1\" header", "ReadSvpDirectory");
  std::array<SvpChunk, 4> chunks;
  int64_t previousEnd = 80;
  for (int c = 0; c < 4; ++c) {
    if (std::memcmp(image.data() + 16 + 16 * c, kSvpTags[c], 8) != 0)
      ThrowFormat(std::string("sample-parameter file without its ") + kSvpTags[c] + " chunk", "ReadSvpDirectory");
    SvpChunk& k = chunks[c];
    k.offset = GetDWordBE(image, DirOffset(c));
    k.length = GetDWordBE(image, DirLength(c));
    if (k.offset < previousEnd || k.length < 16 || !image.Contains(k.offset, k.length))
      ThrowFormat(std::string("chunk ") + kSvpTags[c] + " at " + std::to_string(k.offset) + " (" +
                      std::to_string(k.length) + " bytes) out of place in a file of " +
                      std::to_string(image.size()) + " bytes",
                  "ReadSvpDirectory");
    k.count = GetDWordBE(image, k.offset);
    k.recordSize = GetDWordBE(image, k.offset + 4);
    if (k.recordSize != kSvpRecordSizes[c] || (k.length - 16) % k.recordSize != 0)
      ThrowFormat(std::string("chunk ") + kSvpTags[c] + " has records of " + std::to_string(k.recordSize) +
                      " bytes in " + std::to_string(k.length - 16) + " bytes",
                  "ReadSvpDirectory");
    previousEnd = k.offset + k.length;
  }
  return chunks;
}

int32_t AddSvpSample(ByteBuffer& image, const ByteBuffer& record) {
  return AddSvpSamples(image, std::span<const ByteBuffer>(&record, 1));
}

int32_t AddSvpSamples(ByteBuffer& image, std::span<const ByteBuffer> records, int64_t room) {
  if (records.empty()) return 0;
  const int64_t size = static_cast<int64_t>(records[0].size());
  for (const ByteBuffer& record : records)
    if (static_cast<int64_t>(record.size()) != size || (size != kSvpPartialRecordSize && size != kSvpSampleRecordSize))
      throw Error(err::kInvalidCall,
                  "a sample-parameter record is 128 or 48 bytes, not " + std::to_string(record.size()),
                  "AddSvpSample");
  const auto chunks = ReadSvpDirectory(image);
  const int listChunk = size == kSvpPartialRecordSize ? kSvpChunkPTL : kSvpChunkSML;
  const int recordChunk = size == kSvpPartialRecordSize ? kSvpChunkPTP : kSvpChunkSMP;
  const int64_t LL = chunks[listChunk].length;
  const int64_t RL = chunks[recordChunk].length;
  const auto count = static_cast<int64_t>(records.size());
  room = std::max<int64_t>(room, 0);

  // In place, in one pass: the directory was checked above, so every position lies inside the image and
  // nothing below can fail half-way. The list chunk comes before the record chunk. Each may be followed by
  // unused bytes (kept by an earlier call with room) before the next chunk or the end of the image: new
  // entries and records go there. Where that space is too short, what follows moves up to make it, by room
  // records more when room is asked: the bytes after the list's space by its growth, those after the record
  // chunk's space by both.
  const size_t oldSize = image.size();
  auto end = [&](int c) { return static_cast<size_t>(chunks[c].offset + chunks[c].length); };
  auto next = [&](int c) { return c < 3 ? static_cast<size_t>(chunks[c + 1].offset) : oldSize; };
  const auto E = static_cast<size_t>(count * kSvpListEntrySize);
  const auto B = static_cast<size_t>(count * size);
  const size_t listSpace = next(listChunk) - end(listChunk);
  const size_t recordSpace = next(recordChunk) - end(recordChunk);
  const size_t listShift = listSpace >= E ? 0 : E + static_cast<size_t>(room * kSvpListEntrySize) - listSpace;
  const size_t recordShift = recordSpace >= B ? 0 : B + static_cast<size_t>(room * size) - recordSpace;
  ByteBuffer& out = image;
  if (listShift + recordShift > 0) {
    out.resize(oldSize + listShift + recordShift);
    uint8_t* d = out.data();
    const size_t middle = next(listChunk), tail = next(recordChunk);
    if (oldSize > tail) std::memmove(d + tail + listShift + recordShift, d + tail, oldSize - tail);
    if (listShift > 0) std::memmove(d + middle + listShift, d + middle, tail - middle);
    // The space left behind holds nothing: zeros, as an image that was never wider.
    std::memset(d + middle, 0, listShift);
    std::memset(d + tail + listShift, 0, recordShift);
  }
  uint8_t* d = out.data();
  const size_t listAt = end(listChunk);
  const size_t recordAt = end(recordChunk) + listShift;
  // Entry k takes the record's first 16 bytes and the number the record gets.
  int32_t n = 0;
  for (int64_t k = 0; k < count; ++k) {
    const ByteBuffer& record = records[static_cast<size_t>(k)];
    uint8_t* entry = d + listAt + static_cast<size_t>(k * kSvpListEntrySize);
    std::memcpy(entry, record.data(), 16);
    std::memset(entry + 16, 0, static_cast<size_t>(kSvpListEntrySize - 16));
    n = static_cast<int32_t>(std::lround(static_cast<double>(RL + k * size) / static_cast<double>(size) + 1.0));
    entry[16] = static_cast<uint8_t>((n >> 8) & 0xFF);
    entry[17] = static_cast<uint8_t>(n & 0xFF);
    std::memcpy(d + recordAt + static_cast<size_t>(k * size), record.data(), static_cast<size_t>(size));
  }

  for (int c = 0; c < 4; ++c) {
    int64_t offset = chunks[c].offset;
    if (c > listChunk) offset += static_cast<int64_t>(listShift);
    if (c > recordChunk) offset += static_cast<int64_t>(recordShift);
    PutBE(out, DirOffset(c), offset);
  }
  PutBE(out, DirLength(listChunk), LL + count * kSvpListEntrySize);
  PutBE(out, DirLength(recordChunk), RL + count * size);
  for (int c : {listChunk, recordChunk}) {
    const int64_t head = GetDWordBE(out, DirOffset(c));
    PutBE(out, head, static_cast<int64_t>(GetDWordBE(out, head)) + count);
  }
  return n;
}

namespace {

// WavDataWords of the file name in the folder open as dir (AT_FDCWD: name is a path); wav names the file
// in messages.
int64_t WavDataWordsAt(int dir, const char* name, const std::filesystem::path& wav) {
  // An image names every sample file of its folder: the chunk heads are read directly, with no stream
  // buffer filled at each seek.
  const UniqueFd fd(::openat(dir, name, O_RDONLY | O_CLOEXEC));
  if (!fd) throw Error(err::kFileNotFound, "sample file not found: " + wav.string(), "WavDataWords");
  struct stat st {};
  const uint64_t fileSize = ::fstat(fd.get(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  // The file's first bytes in one read: they hold the chunk heads up to "data" in the usual file.
  uint8_t prefix[256];
  size_t have = 0;
  const size_t wanted = static_cast<size_t>(std::min<uint64_t>(sizeof prefix, fileSize));
  while (have < wanted) {
    const ssize_t got = ::pread(fd.get(), prefix + have, wanted - have, static_cast<off_t>(have));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    have += static_cast<size_t>(got);
  }
  // n bytes at pos, all of them or false.
  auto readAt = [&](uint8_t* into, size_t n, uint64_t pos) {
    if (pos + n <= have) {
      std::memcpy(into, prefix + pos, n);
      return true;
    }
    for (size_t done = 0; done < n;) {
      const ssize_t got = ::pread(fd.get(), into + done, n - done, static_cast<off_t>(pos + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      done += static_cast<size_t>(got);
    }
    return true;
  };
  uint8_t head[12];
  if (!readAt(head, 12, 0) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
    ThrowFormat("not a WAV file: " + wav.string(), "WavDataWords");
  // Chunk heads only: tag and little-endian size, padded to even, until "data".
  uint64_t pos = 12;
  while (pos + 8 <= fileSize) {
    uint8_t ch[8];
    if (!readAt(ch, 8, pos)) break;
    const uint64_t len = static_cast<uint64_t>(ch[4]) | (static_cast<uint64_t>(ch[5]) << 8) |
                         (static_cast<uint64_t>(ch[6]) << 16) | (static_cast<uint64_t>(ch[7]) << 24);
    if (std::memcmp(ch, "data", 4) == 0) return static_cast<int64_t>(len / 2);
    pos += 8 + len + (len & 1);
  }
  ThrowFormat("WAV file without a \"data\" chunk: " + wav.string(), "WavDataWords");
}

}  // namespace

int64_t WavDataWords(const std::filesystem::path& wav) { return WavDataWordsAt(AT_FDCWD, wav.c_str(), wav); }

std::vector<bool> SvpEntriesPlayed(const ByteBuffer& image) {
  const auto chunks = ReadSvpDirectory(image);
  const SvpChunk& sml = chunks[kSvpChunkSML];
  const SvpChunk& ptp = chunks[kSvpChunkPTP];
  const int64_t samples = (sml.length - 16) / kSvpListEntrySize;
  const int64_t partials = (ptp.length - 16) / kSvpPartialRecordSize;
  std::vector<bool> played(static_cast<size_t>(std::max<int64_t>(samples, 0)), false);
  for (int64_t k = 0; k < partials; ++k)
    for (int slot = 1; slot <= 4; ++slot) {
      const int32_t ref = GetIntLE(image, ptp.offset + 16 + k * kSvpPartialRecordSize + 16 * slot);
      if (ref >= 0 && ref < samples) played[static_cast<size_t>(ref)] = true;
    }
  return played;
}

void FinishSvpImage(ByteBuffer& image, const std::filesystem::path& folder, const std::vector<bool>* played,
                    const std::vector<int64_t>* known) {
  const auto chunks = ReadSvpDirectory(image);
  const SvpChunk& sml = chunks[kSvpChunkSML];
  const int64_t samples = (sml.length - 16) / kSvpListEntrySize;
  // Every file is read before the image changes (a read that fails leaves it as it was); the fields are
  // then filled in place.
  std::vector<int64_t> words(static_cast<size_t>(samples));
  const std::filesystem::path sampleFolder = folder / "Sample";
  const UniqueFd dir(::open(sampleFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  for (int64_t k = 1; k <= samples; ++k) {
    const bool read = !played || (static_cast<size_t>(k - 1) < played->size() && (*played)[static_cast<size_t>(k - 1)]);
    const int64_t given = known && static_cast<size_t>(k - 1) < known->size() ? (*known)[static_cast<size_t>(k - 1)] : -1;
    if (!read || given >= 0) {
      words[static_cast<size_t>(k - 1)] = read ? given : 0;
      continue;
    }
    const std::string name = FourDigits(k) + ".wav";
    const std::filesystem::path wav = sampleFolder / name;
    words[static_cast<size_t>(k - 1)] = dir ? WavDataWordsAt(dir.get(), name.c_str(), wav) : WavDataWords(wav);
  }

  ByteBuffer& out = image;
  for (int c = 0; c < 4; ++c)
    PutBE(out, chunks[c].offset, (chunks[c].length - 16) / chunks[c].recordSize);
  int64_t total = 0;
  for (int64_t k = 1; k <= samples; ++k) {
    const int64_t w = words[static_cast<size_t>(k - 1)];
    const int64_t entry = sml.offset + 16 + (k - 1) * kSvpListEntrySize;
    PutBE(out, entry + 16, k, 2);
    PutBE(out, entry + 20, w);
    total += w;
  }
  PutBE(out, 8, total);

  const SvpChunk& ptl = chunks[kSvpChunkPTL];
  const SvpChunk& ptp = chunks[kSvpChunkPTP];
  const int64_t partials = std::min((ptl.length - 16) / kSvpListEntrySize, (ptp.length - 16) / kSvpPartialRecordSize);
  for (int64_t k = 1; k <= partials; ++k) {
    const int64_t rec = ptp.offset + 16 + (k - 1) * kSvpPartialRecordSize;
    int64_t sum = 0;
    for (int slot = 1; slot <= 4; ++slot) {
      const int32_t ref = GetIntLE(out, rec + 16 * slot);
      if (ref >= samples)
        WriteLog("Partial entry " + std::to_string(k) + " refers to sample entry " + std::to_string(ref + 1) +
                 " of " + std::to_string(samples) + ": not counted");
      else if (ref >= 0)
        sum += words[static_cast<size_t>(ref)];
    }
    const int64_t entry = ptl.offset + 16 + (k - 1) * kSvpListEntrySize;
    PutBE(out, entry + 16, k, 2);
    PutBE(out, entry + 20, sum);
  }
}

}  // namespace velunor::roland
