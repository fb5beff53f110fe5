#include "roland/svd/svd_image.h"

#include <algorithm>
#include <cstring>

#include "foundation/templates.h"
#include "foundation/text.h"

namespace velunor::roland {
namespace {

constexpr SvdChunkSpec kXVChunks[] = {
    {"PRFaXV88", 64, 926, 'F'}, {"PATaXV88", 128, 938, 'P'}, {"RHYaXV88", 4, 10808, 'R'},
    {"SYSaXV88", 1, 394, 'R'},  {"FVRaXV88", 64, 3, 0},      {"CTGaXV88", 128, 1, 0},
};

constexpr SvdChunkSpec kFantomChunks[] = {
    {"PRFaFANS", 64, 1220, 'F'}, {"PATaFANS", 256, 664, 'P'}, {"RHYaFANS", 32, 10928, 'R'},
    {"SEQaFANS", 1, 6, 'Q'},     {"SMPaFANS", 1, 2, 'S'},     {"SYSaFANS", 1, 352, 'Y'},
    {"VLKaFANS", 1, 12, 'V'},    {"SYNaFANS", 1, 17, 'N'},    {"PNLaFANS", 1, 3, 'L'},
    {"ARPaFANS", 128, 543, 'A'}, {"CHDaFANS", 64, 30, 'C'},   {"PTNaFANS", 256, 543, 'T'},
    {"PGPaFANS", 32, 77, 'G'},   {"VIPaFANS", 64, 3, 'V'},    {"VIFaFANS", 64, 3, 'I'},
    {"MLSaFANS", 128, 779, 'M'},
};

// Where the XV-5080 rhythm and system chunks take their records from in the "R" template.
constexpr int64_t kXVRhythmTemplateStart = 16;
constexpr int64_t kXVSystemTemplateStart = 43264;

// The data of a template record; empty when the template file lacks the tag.
ByteBuffer FetchTemplate(const std::string& prefix, char letter) {
  ByteBuffer t;
  if (GetTemplate(t, prefix + letter) < 0) t.clear();
  return t;
}

// Copies n bytes of src from start into dest at pos; bytes that src does not hold stay zero.
void CopyTemplateBytes(const ByteBuffer& src, int64_t start, ByteBuffer& dest, int64_t pos, int64_t n) {
  const int64_t avail = std::clamp<int64_t>(static_cast<int64_t>(src.size()) - start, 0, n);
  if (avail > 0) dest.Write(pos, src.View(start, avail));
}

void CheckRecord(const ByteBuffer& image, int64_t pos, int64_t size, const char* source) {
  if (!image.Contains(pos, size))
    ThrowRange("record at " + std::to_string(pos) + " (" + std::to_string(size) + " bytes) outside an image of " +
                   std::to_string(image.size()) + " bytes",
               source);
}

void GetRecord(const ByteBuffer& image, ByteBuffer& record, int64_t pos, int64_t size, const char* source) {
  CheckRecord(image, pos, size, source);
  record = image.Slice(pos, size);
}

void PutRecord(ByteBuffer& image, const ByteBuffer& record, int64_t pos, int64_t size, const char* source) {
  CheckRecord(image, pos, size, source);
  if (!record.Contains(0, size))
    ThrowRange("record of " + std::to_string(record.size()) + " bytes, " + std::to_string(size) + " needed", source);
  image.Write(pos, record.View(0, size));
}

}  // namespace

std::span<const SvdChunkSpec> SvdChunkList(int32_t fileType) {
  if (fileType == kFileTypeXV5080) return kXVChunks;
  if (fileType == kFileTypeFantom) return kFantomChunks;
  return {};
}

bool BuildEmptySvdImage(ByteBuffer& image, int32_t fileType) {
  image = ByteBuffer(512);
  image.Write(2, ByteBuffer::FromString("SVD1").span());
  const auto chunks = SvdChunkList(fileType);
  if (chunks.empty()) return false;

  const int64_t headerLength = 16 + 16 * static_cast<int64_t>(chunks.size());
  PutBE(image, 0, headerLength - 2, 2);
  int64_t offset = headerLength;
  for (size_t k = 0; k < chunks.size(); ++k) {
    const int64_t entry = 16 + 16 * static_cast<int64_t>(k);
    const int64_t length = 16 + static_cast<int64_t>(chunks[k].count) * chunks[k].size;
    image.Write(entry, ByteBuffer::FromString(chunks[k].tag).span());
    PutBE(image, entry + 8, offset);
    PutBE(image, entry + 12, length);
    offset += length;
  }
  image.resize(static_cast<size_t>(headerLength));

  const std::string prefix = fileType == kFileTypeXV5080 ? "SVD" : "FTM";
  for (size_t k = 0; k < chunks.size(); ++k) {
    const SvdChunkSpec& c = chunks[k];
    const int64_t head = ExtendBytes(image, 16 + static_cast<int64_t>(c.count) * c.size);
    PutBE(image, head, c.count);
    PutBE(image, head + 4, c.size);
    PutBE(image, head + 8, 16);
    const int64_t count = GetBE(image, head);
    const int64_t first = head + 16;

    ByteBuffer record(c.size);
    if (fileType == kFileTypeXV5080) {
      if (k <= 2 && c.templateLetter) {
        const ByteBuffer t = FetchTemplate(prefix, c.templateLetter);
        CopyTemplateBytes(t, k == 2 ? kXVRhythmTemplateStart : 0, record, 0, c.size);
      } else if (k == 3) {
        CopyTemplateBytes(FetchTemplate(prefix, 'R'), kXVSystemTemplateStart, record, 0, c.size);
      } else if (k == 4) {
        record[0] = 127;
      }
      if (k == 1)
        for (int key = 0; key < kXVKeyCount; ++key)
          record.Write(kXVKeyTableOffset + kXVKeyEntrySize * key, kXVFreshKeyEntry);
    } else {
      CopyTemplateBytes(FetchTemplate(prefix, c.templateLetter), 0, record, 0, c.size);
    }
    for (int64_t r = 0; r < count; ++r) image.Write(first + r * c.size, record.span());
  }
  return true;
}

int64_t FantomPerformanceOffset(const ByteBuffer&, int number) { return 288 + 1220LL * number; }
int64_t FantomPatchOffset(const ByteBuffer&, int number) { return 78384 + 664LL * number; }
int64_t FantomRhythmOffset(const ByteBuffer&, int number) { return 248384 + 10928LL * number; }
int64_t FantomMultisampleOffset(const ByteBuffer&, int number) { return 811960 + 779LL * number; }
int64_t XVPerformanceOffset(int number) { return 128 + 926LL * number; }
int64_t XVPatchOffset(int number) { return 59408 + 938LL * number; }
int64_t XVRhythmOffset(int number) { return 179488 + 10808LL * number; }

void GetFantomPatch(const ByteBuffer& image, ByteBuffer& record, int number) {
  GetRecord(image, record, FantomPatchOffset(image, number), kFantomPatchSize, "GetFantomPatch");
}
void GetFantomMultisample(const ByteBuffer& image, ByteBuffer& record, int number) {
  GetRecord(image, record, FantomMultisampleOffset(image, number), kFantomMultisampleSize, "GetFantomMultisample");
}
void GetFantomPerformance(const ByteBuffer& image, ByteBuffer& record, int number) {
  GetRecord(image, record, FantomPerformanceOffset(image, number), kFantomPerformanceSize, "GetFantomPerformance");
}
void GetFantomRhythm(const ByteBuffer& image, ByteBuffer& record, int number) {
  GetRecord(image, record, FantomRhythmOffset(image, number), kFantomRhythmSize, "GetFantomRhythm");
}
void PutFantomPatch(ByteBuffer& image, const ByteBuffer& record, int number) {
  PutRecord(image, record, FantomPatchOffset(image, number), kFantomPatchSize, "PutFantomPatch");
}
void PutFantomMultisample(ByteBuffer& image, const ByteBuffer& record, int number) {
  PutRecord(image, record, FantomMultisampleOffset(image, number), kFantomMultisampleSize, "PutFantomMultisample");
}
void PutFantomPerformance(ByteBuffer& image, const ByteBuffer& record, int number) {
  PutRecord(image, record, FantomPerformanceOffset(image, number), kFantomPerformanceSize, "PutFantomPerformance");
}
void PutFantomRhythm(ByteBuffer& image, const ByteBuffer& record, int number) {
  PutRecord(image, record, FantomRhythmOffset(image, number), kFantomRhythmSize, "PutFantomRhythm");
}

int32_t GetSvdChunkInfo(const ByteBuffer& image, int32_t kind, int64_t& offset) {
  if (kind == kKindRolandPerformance)
    offset = GetDWordBE(image, 16 + 8);
  else if (kind == kKindRolandPatch)
    offset = GetDWordBE(image, 32 + 8);
  const int32_t size = GetBE(image, offset + 4);
  offset += 16;
  return size;
}

void SetSvdFlag(ByteBuffer& image, int64_t recordOffset, int selector, int32_t) {
  if (selector == 11) image[recordOffset + 11] |= 0x10;
}

bool IsInitPerformanceName(const std::string& name) { return name == "INIT PERF" || name == "INIT PERFORM"; }

namespace {
// A directory tag as a message shows it: printable characters as they are, any other byte (and "\\") as
// "\\xNN", so that a broken file never puts raw binary into a message.
std::string ShownTag(const ByteBuffer& image, int64_t pos) {
  std::string out;
  for (int64_t i = 0; i < 8; ++i) {
    const uint8_t b = image[pos + i];
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      out += static_cast<char>(b);
    } else {
      out += "\\x";
      AppendHexByte(out, b);
    }
  }
  return out;
}
}  // namespace

std::vector<SvdDirectoryEntry> ReadSvdDirectory(const ByteBuffer& image) {
  if (image.size() < 16 || std::memcmp(image.data() + 2, "SVD1", 4) != 0)
    ThrowFormat("not an .svd file: no \"SVD1\" signature", "ReadSvdDirectory");
  const int64_t headerLength = GetWordBE(image, 0) + 2;
  if (headerLength < 16 || (headerLength - 16) % 16 != 0 || headerLength > static_cast<int64_t>(image.size()))
    ThrowFormat("bad .svd header length " + std::to_string(headerLength), "ReadSvdDirectory");
  std::vector<SvdDirectoryEntry> dir;
  for (int64_t e = 16; e < headerLength; e += 16) {
    SvdDirectoryEntry d;
    d.tag = image.Slice(e, 8).ToString();
    d.offset = GetDWordBE(image, e + 8);
    d.length = GetDWordBE(image, e + 12);
    if (d.length < 16 || !image.Contains(d.offset, d.length))
      ThrowFormat("chunk " + ShownTag(image, e) + " at " + std::to_string(d.offset) + " (" + std::to_string(d.length) +
                      " bytes) outside the file of " + std::to_string(image.size()) + " bytes",
                  "ReadSvdDirectory");
    d.count = GetDWordBE(image, d.offset);
    d.recordSize = GetDWordBE(image, d.offset + 4);
    if (static_cast<uint64_t>(d.count) * d.recordSize > d.length - 16u)
      ThrowFormat("chunk " + ShownTag(image, e) + " holds " + std::to_string(d.count) + " records of " +
                      std::to_string(d.recordSize) + " bytes in " + std::to_string(d.length - 16) + " bytes",
                  "ReadSvdDirectory");
    dir.push_back(std::move(d));
  }
  return dir;
}

int32_t SvdModelOf(const std::vector<SvdDirectoryEntry>& directory) {
  if (directory.empty()) return 0;
  const std::string& tag = directory.front().tag;
  if (tag.size() == 8 && tag.compare(4, 4, "XV88") == 0) return kFileTypeXV5080;
  if (tag.size() == 8 && tag.compare(4, 4, "FANS") == 0) return kFileTypeFantom;
  return 0;
}

}  // namespace velunor::roland
