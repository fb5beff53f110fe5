/*
 * Builds the bytes of a performance file in memory, then writes them under a "Performances"
 * folder. The builder walks the instrument chunks of the .gig itself, so that file has to be in
 * place, with its final instruments, before the writer runs. Because the bytes are complete before
 * a folder is made, a path too long to store throws without leaving anything on disk. The channel
 * check stands apart and only reads a Roland image.
 */
#include "converters/togiga/giga_performance.h"

#include <unistd.h>

#include <filesystem>

#include "formats/giga/gigread.h"
#include "formats/giga/gigwrite.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/folderpaths.h"
#include "foundation/log.h"
#include "samples/extract_util.h"

namespace fs = std::filesystem;

namespace velunor::togiga {

using namespace velunor::giga;

namespace {

const char* const kSource = "WriteGigaPerformanceFile";

void PutText(ByteBuffer& out, const std::string& text, const std::string& what) {
  // The length is stored in a single byte, so 255 characters is the most an entry's text can have.
  if (text.size() > 255) throw Error(err::kBadFormat, what + " is longer than a performance file holds: " + text, kSource);
  out.push_back(static_cast<uint8_t>(text.size()));
  for (char c : text) out.push_back(static_cast<uint8_t>(c));
}

void Put32(ByteBuffer& out, int32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

}  // namespace

bool RolandPerformanceSharesChannel(const ByteBuffer& image) {
  if (!image.Contains(56, 4) || image[16] != 'A') return false;
  const int64_t record = int64_t{static_cast<uint32_t>(GetLE(image, 56))} * 512;
  // From byte 48 of the record, 16 bytes hold two channels each and the next 32 hold one switch
  // per part, so these 48 bytes cover both loops' reads.
  if (!image.Contains(record + 48, 48)) return false;
  std::array<int32_t, 16> parts{};
  for (int32_t k = 0; k < 32; ++k) {
    if ((image[record + 64 + k] & 0x80) == 0) continue;
    const uint8_t both = image[record + 48 + k / 2];
    // Part 5, for example, takes the high nibble of byte 48 + 2, and part 4 the low nibble of the
    // same byte.
    const int32_t channel = k % 2 == 0 ? both & 0x0F : both >> 4;
    if (++parts[static_cast<size_t>(channel)] > 1) return true;
  }
  return false;
}

ByteBuffer BuildGigaPerformanceFile(const std::string& gigPath, const GigaChannelMap& channels) {
  ByteBuffer out(256);
  PutLE(out, 0, 8);
  PutLE(out, 4, 1);
  for (int i = 0; i < 16; ++i) PutLE(out, 40 + 4 * i, 90);
  PutLE(out, 108, 1);
  PutLE(out, 112, 6);
  PutLE(out, 116, 48);
  PutLE(out, 120, 1);
  PutLE(out, 124, -21436);
  PutLE(out, 192, 1);

  const GigFile gig(gigPath);
  const int32_t count = static_cast<int32_t>(gig.U32(kGigaColhCount));
  for (int32_t pass = 0; pass < 4; ++pass) {
    int64_t at = kGigaHeadSize;
    for (int32_t n = 0; n < count; ++n) {
      const ByteBuffer head = gig.Read(at, 140);
      const int64_t nameSize = static_cast<uint32_t>(GetLE(head, 28));
      // Reading stops at 255 bytes so that the name fits its length byte; it is then cut at the
      // first NUL.
      const ByteBuffer nameBytes = gig.Read(at + 32, std::min<int64_t>(nameSize, 255));
      std::string name(reinterpret_cast<const char*>(nameBytes.data()), nameBytes.size());
      name = xutil::RTrim(name.substr(0, name.find('\0')));
      PutText(out, gigPath, "the .gig path");
      PutText(out, name, "the instrument name");
      int32_t mask = 0;
      if (pass == 0)
        for (int32_t c = 0; c < 16; ++c)
          if (channels[static_cast<size_t>(c)] == n) {
            // The lowest matching channel wins: an instrument mapped on channels 2 and 5 gets mask
            // 4.
            mask = 1 << c;
            break;
          }
      Put32(out, mask);
      Put32(out, pass);
      Put32(out, 0);
      out.append(gig.Read(at + 124, 16));
      const int64_t size = static_cast<uint32_t>(GetLE(head, 4));
      // Chunks are padded to even length: a size of 141 moves on by 8 + 141 + 1 = 150 bytes.
      at += 8 + size + (size & 1);
    }
  }
  out.push_back(26);
  for (const char* piece : {"1234567890", "TheEnd", "0987654321"})
    for (const char* c = piece; *c; ++c) out.push_back(static_cast<uint8_t>(*c));
  return out;
}

std::string WriteGigaPerformanceFile(const std::string& prfPath, const GigaChannelMap& channels) {
  const fs::path given(prfPath);
  const std::string gigPath = (given.parent_path() / given.stem()).string() + ".gig";
  const ByteBuffer bytes = BuildGigaPerformanceFile(gigPath, channels);
  const std::string host = GetGigaStudioFolder();
  const fs::path base = host == GetProgramFolder() ? DataFolder() : fs::path(host);
  const fs::path folder = base / "Performances";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw Error(err::kPathFileAccess, "cannot make the folder " + folder.string(), kSource);
  const fs::path target = folder / given.filename();
  WriteFileReplacing(target, [&](int fd) { WriteAt(fd, bytes.data(), bytes.size(), 0, kSource); });
  return target.string();
}

}  // namespace velunor::togiga
