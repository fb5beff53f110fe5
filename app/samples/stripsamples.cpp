/*
 * Blanks the sample areas of a loaded sampler object and can save the result as a dump. The type
 * code picks a routine that walks the directory or chunks of its format and works out where sample
 * data lie. These routines hand each region to one shared fill, which clips it to the buffer, so
 * they may pass lengths that run past the end. The byte counts are added up and returned. The
 * walks read headers and lengths from the same buffer they fill, so a region must never cover a
 * table still to be read.
 */
#include "samples/stripsamples.h"

#include <cstring>
#include <string>

#include "foundation/capture.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/names.h"
#include "foundation/objectbuffers.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "samples/reader.h"
#include "foundation/question.h"

namespace velunor {

namespace {

// The type bytes of an Akai directory entry that holds a sample: S1000 and S3000.
constexpr uint8_t kAkaiS1000SampleEntry = 0x73, kAkaiS3000SampleEntry = 0xF3;
// Fills the whole 32-bit words of [start, start + length) that lie inside the buffer; returns the bytes filled.
int64_t Fill(ByteBuffer& buf, int64_t start, int64_t length, std::string_view what) {
  // With 100 bytes, start 90 and length 50, the length is cut to 10 and 8 bytes are filled; the
  // last two keep their values. Comparing against size - start avoids forming a sum that could
  // overflow. An empty or negative length is passed over without a log line.
  const int64_t size = static_cast<int64_t>(buf.size());
  if (start < 0 || length <= 0 || start >= size) {
    if (length > 0) WriteLog("StripSampleData: " + std::string(what) + " at " + std::to_string(start) + " lies outside the object");
    return 0;
  }
  if (length > size - start) length = size - start;
  const int64_t words = length / 4 * 4;
  std::memset(buf.data() + start, kCaptureFillByte, static_cast<size_t>(words));
  return words;
}

// The bytes are widened to unsigned before the shift, so a first byte of 0x80 or more does not
// land in a sign bit. The caller makes sure that four bytes are there.
uint32_t U32be(const ByteBuffer& b, int64_t p) {
  return uint32_t{b[p]} << 24 | uint32_t{b[p + 1]} << 16 | uint32_t{b[p + 2]} << 8 | b[p + 3];
}

int64_t StripEnsoniq(ByteBuffer& buf) {
  int64_t filled = 0;
  for (int n = 0; n < 128; ++n) {
    const int64_t at = 644 + 4 * n;
    if (!buf.Contains(at, 4)) break;
    const int64_t pointer = GetEnsoniqPointer(buf, at);
    // A pointer of zero or below marks an unused slot; later slots may still be set, so the walk
    // goes on.
    if (pointer <= 0) continue;
    const int64_t ws = pointer + 512;
    if (!buf.Contains(ws, 4)) {
      WriteLog("StripSampleData: wavesample " + std::to_string(n) + " points past the instrument");
      continue;
    }
    // The stored length counts from the wavesample's start, so the 288 bytes skipped are taken off
    // it too. A length of 288 or less fills nothing.
    filled += Fill(buf, ws + 288, GetEnsoniqLength(buf, ws) - 288, "Ensoniq wavesample");
  }
  return filled;
}

int64_t StripAkaiVolume(ByteBuffer& buf) {
  int64_t filled = 0;
  for (int i = 0; i < 510; ++i) {
    const int64_t e = 24 * i;
    if (!buf.Contains(e, 24)) break;
    const uint8_t type = buf[e + 16];
    if (type != kAkaiS1000SampleEntry && type != kAkaiS3000SampleEntry) continue;
    // The cast to unsigned keeps block numbers above 32767 positive: block 3 lies at 24576, block
    // 40000 at 327680000.
    const int64_t header = int64_t{static_cast<uint16_t>(GetLE(buf, e + 20, 2))} * 8192;
    const int64_t length = static_cast<int64_t>(GetLE(buf, e + 17, 3)) & 0xFFFFFF;
    if (!buf.Contains(header, 30)) {
      WriteLog("StripSampleData: Akai sample " + std::to_string(i) + " starts past the image");
      continue;
    }
    const int64_t frames = static_cast<uint32_t>(GetLE(buf, header + 26, 4));
    const int64_t bytes = frames * 2;
    // More sample bytes than the object has would move the start of the fill in front of the
    // header, so such an entry is left alone.
    if (bytes > length) {
      WriteLog("StripSampleData: Akai sample " + std::to_string(i) + " has more frames than bytes");
      continue;
    }
    // The words are counted back from the object's end, which spares any header size: length 20150
    // with 10000 frames starts the fill at header + 150.
    filled += Fill(buf, header + length - bytes, bytes, "Akai sample");
  }
  return filled;
}

int64_t StripE3S1(ByteBuffer& buf) {
  int64_t filled = 0;
  const int64_t size = static_cast<int64_t>(buf.size());
  for (int64_t pos = 524; pos + 8 <= size;) {
    const int64_t length = U32be(buf, pos + 4);
    // The fill ends exactly at the chunk's end, since 106 + length - 98 equals the 8 bytes of
    // chunk head plus the length.
    if (std::memcmp(buf.data() + pos, "E3S1", 4) == 0) filled += Fill(buf, pos + 106, length - 98, "E3S1 sample");
    const int64_t next = pos + 8 + length;
    if (next <= pos) break;
    pos = next;
  }
  return filled;
}

int64_t StripSampleFile(ByteBuffer& buf, int32_t type) {
  SampleInfo info;
  int32_t fileType = type, chunkPos = 0;
  try {
    // The parser finds the data range for both WAV and AIFF. If it fails, nothing is filled, but
    // the caller still goes on to write its copy when one is wanted.
    ParseSampleHeader(buf, info, fileType, chunkPos);
  } catch (const Error& e) {
    WriteLog("StripSampleData: " + e.description());
    return 0;
  }
  return Fill(buf, info.DataStart, info.DataSize, "sample data");
}

int64_t StripSoundFont(ByteBuffer& buf) {
  // The "smpl" chunk inside the sdta list.
  const int64_t size = static_cast<int64_t>(buf.size());
  for (int64_t pos = 12; pos + 8 <= size;) {
    const std::string tag(reinterpret_cast<const char*>(buf.data() + pos), 4);
    const int64_t length = static_cast<uint32_t>(GetLE(buf, pos + 4, 4));
    if (tag == "LIST") {
      // Steps over the tag, size and list type only, so the walk continues with the chunks inside
      // the list; skipping the whole list would miss "smpl".
      pos += 12;
      continue;
    }
    if (tag == "smpl") return Fill(buf, pos + 8, length, "SoundFont samples");
    // Chunks are padded to an even length: one of 101 bytes is followed by the next after 8 + 102.
    const int64_t next = pos + 8 + length + (length & 1);
    if (next <= pos) break;
    pos = next;
  }
  return 0;
}
}  // namespace

int64_t StripSampleData(Asker& asker, std::string_view path, ByteBuffer& buf, int32_t typeCode, bool writeCopy) {
  const int32_t code = typeCode & 0xFF;
  std::string ext;
  int64_t filled = 0;
  const bool akaiOrRoland = code == 2 || code == 3 || code == ft::kRolandImage;
  // This test comes before any fill, so a refused object stays as it was and no copy is written.
  if (akaiOrRoland && !SampleTempFileOf(buf).empty()) {
    asker.Message("TestMode stripped file not available due to low memory resources. To create an adequate "
                  "TestMode file, please write a .ak1 file and strip it manually using the Audio Processor.",
                  kOKOnly | kInformation);
    return 0;
  }
  switch (code) {
    case ft::kEnsoniqEfe: filled = StripEnsoniq(buf); ext = ".efe"; break;
    case 2: case 3: filled = StripAkaiVolume(buf); ext = ".ak1"; break;
    case ft::kPulsarSample:
      filled = Fill(buf, 150, static_cast<int64_t>(buf.size()) - 150, "Pulsar sample");
      ext = ".s";
      break;
    case ft::kRolandImage:
      // The whole buffer size serves as the length and relies on the clipping in Fill to end at
      // the last byte.
      if (buf.Contains(72, 4)) filled = Fill(buf, int64_t{static_cast<uint32_t>(GetLE(buf, 72, 4))} * 512, static_cast<int64_t>(buf.size()), "Roland samples");
      ext = ".rol";
      break;
    case ft::kEosFile: filled = StripE3S1(buf); ext = ".esi"; break;
    case ft::kEsiBank: ext = ".esi"; break;
    case ft::kSoundFont: filled = StripSoundFont(buf); ext = ".sf2"; break;
    case ft::kWav: filled = StripSampleFile(buf, ft::kWav); ext = ".wav"; break;
    case ft::kAif: filled = StripSampleFile(buf, ft::kAif); ext = ".aif"; break;
    case ft::kRealityPatch: ext = ".bnk"; break;
    // An unknown type returns before the copy is written, unlike the types above that fill nothing
    // but still give a copy.
    default: return 0;
  }
  if (writeCopy) {
    const std::string pathExt = GetExtension(path);
    // The path's own extension wins; the one chosen by type serves only a path without any. The
    // name is otherwise fixed, so a later copy with the same extension goes to the same file.
    const std::string copy = (DataFolder() / ("TestModeDOS" + (pathExt.empty() ? ext : pathExt))).string();
    WriteFileReplacing(copy, [&](int fd) { WriteAt(fd, buf.data(), buf.size(), 0, "StripSampleData"); });
  }
  return filled;
}

}  // namespace velunor
