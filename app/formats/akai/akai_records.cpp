/*
 * Reads, writes and converts the fixed-size blocks that Akai programs, keygroups and samples
 * occupy in an image held in memory. Functions get a buffer and the absolute offset of a block and
 * keep no state between calls. A program is walked by block size, block 0 being the header and
 * blocks 1 to count the keygroups, so the size has to be settled before the count is checked. The
 * conversion to S1000 and the system-exclusive form build on that walk and write new links as they
 * go.
 */
#include "formats/akai/akai_records.h"

#include <cmath>

#include "formats/akai/akai_keygroup_fields.h"
#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_names.h"
#include "formats/akai/akai_program_fields.h"
#include "formats/akai/akai_sample_fields.h"
#include "formats/akai/akai_zone_fields.h"
#include "foundation/fields.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "samples/writer.h"

namespace velunor::akai {

namespace {

namespace program = rec::akai_program;
namespace keygroup = rec::akai_keygroup;
namespace zone = rec::akai_zone;
namespace sample = rec::akai_sample;
using rec::Get;
using rec::Put;

constexpr int64_t kKeygroupId = 2;  // the Id byte of every keygroup

// A fine tune of 1/256 semitones in cents, truncated toward zero.
int32_t TuneCents(int64_t stored) { return static_cast<int32_t>(std::trunc(stored * 0.390625)); }

// Whether both bytes of a 16-bit field are zero, the low byte tested first.
bool WordIsZero(const ByteBuffer& h, int64_t at, const rec::Field& f) {
  return h[at + f.offset] == 0 && h[at + f.offset + 1] == 0;
}

int8_t Signed(uint8_t b) { return static_cast<int8_t>(b); }

// Starts at 1 because block 0 is the program header. A count of 0 matches any block size, and only
// the Id byte has to lie inside the image, so a match does not prove that the last keygroup is
// complete.
bool KeygroupsAt(const ByteBuffer& image, int64_t program, int32_t count, int block) {
  for (int32_t i = 1; i <= count; ++i) {
    const int64_t at = program + static_cast<int64_t>(i) * block;
    if (!image.Contains(at, 1) || Get(image, at, keygroup::kId) != kKeygroupId) return false;
  }
  return true;
}

bool SameName(std::string a, std::string b) {
  auto trim = [](std::string& s) {
    const size_t f = s.find_first_not_of(' ');
    s = f == std::string::npos ? std::string() : s.substr(f, s.find_last_not_of(' ') - f + 1);
  };
  trim(a);
  trim(b);
  return EqualNoCase(a, b);
}

// Appends a record: its 32-bit big-endian length, the sysex opening, the block's bytes as low and high
// nibbles padded to 384, the closing F7.
void AppendSysexRecord(ByteBuffer& out, std::span<const uint8_t> block, uint8_t kind, int keygroup) {
  // 7 opening bytes, 384 nibbles and the F7 make 392; a keygroup record has one more byte for its
  // number. The four length bytes themselves are not counted.
  const int64_t length = keygroup < 0 ? 392 : 393;
  const int64_t at = ExtendBytes(out, 4);
  PutBE(out, at, length, 4);
  for (uint8_t b : {0xF0, 0x47, 0x00, static_cast<int>(kind), 0x48, 0x00, 0x00}) out.push_back(static_cast<uint8_t>(b));
  if (keygroup >= 0) out.push_back(static_cast<uint8_t>(keygroup));
  ByteBuffer nibbles(384);
  // 0x4B goes out as 0x0B, 0x04. A 192-byte block fills all 384 places, a 150-byte block the first
  // 300; the bound cuts off anything longer.
  for (size_t i = 0; i < block.size() && 2 * i + 1 < nibbles.size(); ++i) {
    nibbles[static_cast<int64_t>(2 * i)] = block[i] & 0x0F;
    nibbles[static_cast<int64_t>(2 * i + 1)] = block[i] >> 4;
  }
  out.append(nibbles);
  out.push_back(0xF7);
}

}  // namespace

int32_t GetAkaiSampleRate(const ByteBuffer& buf, int64_t header) {
  return 22050 * (static_cast<int32_t>(Get(buf, header, sample::kRateCode)) + 1);
}

int32_t GetAkaiTuneCents(const ByteBuffer& buf, int64_t offset) { return TuneCents(GetIntLE(buf, offset)); }

void PutAkaiTuneCents(ByteBuffer& buf, int64_t offset, int32_t cents) {
  PutIntLE(buf, offset, static_cast<int64_t>(std::trunc(cents * 2.56)));
}

// Splits at the nearest semitone: 170 cents become 2 and -30, -170 become -2 and 30, while exactly
// 50 stays 0 and 50.
void PutAkaiTuneSemiCents(const ByteBuffer& buf, int64_t offset, ByteBuffer& out, int64_t position, bool swap) {
  const int32_t cents = GetAkaiTuneCents(buf, offset);
  int32_t c = cents % 100;
  int32_t semis = cents / 100;
  if (std::abs(c) > 50) {
    if (cents < 0) {
      semis -= 1;
      c += 100;
    } else {
      semis += 1;
      c -= 100;
    }
  }
  out[position + (swap ? 1 : 0)] = static_cast<uint8_t>(semis & 0xFF);
  out[position + (swap ? 0 : 1)] = static_cast<uint8_t>(c & 0xFF);
}

// With rate codes 0 and 1 the reference equals the rate, so the ratio adds nothing and the tune is
// the stored fine tune alone; other codes add the distance between the two.
void GetAkaiSampleRootAndTune(const ByteBuffer& image, int64_t header, int32_t& root, int32_t& rate, int32_t& tune) {
  rate = GetAkaiSampleRate(image, header);
  const double reference = Get(image, header, sample::kRateCode) != 0 ? 44100 : 22050;
  tune = TuneCents(Get(image, header, sample::kFineTune)) +
         static_cast<int32_t>(RoundHalfEven(100.0 * RatioToSemitones(reference, rate)));
  // Whole semitones of tune move into the root in the opposite direction, since a lower root plays
  // the sample higher: root 60 with 130 cents becomes 59 and 30. This has to happen before tune is
  // cut to its remainder.
  root = std::clamp(static_cast<int32_t>(Get(image, header, sample::kRootKey)) - tune / 100, 0, 127);
  tune %= 100;
}

int GetAkaiBlockSize(uint8_t type) { return type == kTypeS1000Program ? kS1000Block : kS3000Block; }

// In S1000 form a link is the offset of the block after its own: the header (index 0) gets 150,
// where keygroup 1 starts.
void SetAkaiKeygroupLink(ByteBuffer& buf, int64_t block, int32_t index, int32_t target) {
  switch (target) {
    case ft::kPulsarProgram:
    case ft::kStsProgram:
    case ft::kAkaiS1000Image:
    case ft::kAkaiS1000Program:
    case kTypeS1000Program:
      // A program header's link lies where a keygroup's does.
      Put(buf, block, keygroup::kLink, (index + 1) * kS1000Block);
      break;
    case ft::kAkaiS3000Image:
    case ft::kAkaiS3000Program:
    case ft::kAkaiS5000Program:
    case kTypeS3000Program:
      // Little-endian by hand, the high byte taking the carry: index 0 gives 0C 90, index 21 gives
      // 264 and so 08 91.
      buf[block + 1] = static_cast<uint8_t>(((index + 1) * 12) & 0xFF);
      buf[block + 2] = static_cast<uint8_t>(0x90 + ((index + 1) * 12) / 256);
      break;
    default:
      break;
  }
}

// Judges by the keygroups' Id bytes, not by the directory. The smaller step is tried first, so a
// program without keygroups counts as S1000.
uint8_t GetAkaiProgramType(Asker& asker, const ByteBuffer& image, int64_t program) {
  const int32_t count = static_cast<int32_t>(Get(image, program, program::kKeygroupCount));
  if (KeygroupsAt(image, program, count, kS1000Block)) return kTypeS1000Program;
  if (KeygroupsAt(image, program, count, kS3000Block)) return kTypeS3000Program;
  asker.Message("Akai Program Type corrupted.", kOKOnly);
  return 0;
}

void SetAkaiSampleDefaults(ByteBuffer& h, int64_t at) {
  if (Get(h, at, sample::kLoops) == 0 && Get(h, at, sample::kPlaybackMode) < 2) Put(h, at, sample::kPlaybackMode, 2);
  if (WordIsZero(h, at, sample::kHold)) Put(h, at, sample::kHold, 39 * 256 + 15);
  // A missing rate also resets the partner; a header that has a rate keeps its partner as it is.
  if (WordIsZero(h, at, sample::kRate)) {
    Put(h, at, sample::kPartner, 0xFFFF);
    Put(h, at, sample::kRate, Get(h, at, sample::kRateCode) != 0 ? 44100 : 22050);
  }
}

bool GetAkaiSampleInfo(const ByteBuffer& image, std::string_view name, AkaiSampleSummary& s) {
  for (const AkaiImageEntry& e : ListAkaiImageEntries(image, GetAkaiDirSize(image))) {
    if (!IsAkaiSampleType(e.type) || !SameName(e.name, std::string(name))) continue;
    const int64_t h = e.objectOffset();
    image.Check(h, kS1000Block);
    s.root = static_cast<int32_t>(Get(image, h, sample::kRootKey));
    s.playbackMode = static_cast<int32_t>(Get(image, h, sample::kPlaybackMode));
    const int64_t fineTune = Get(image, h, sample::kFineTune);
    s.tuneLow = static_cast<int32_t>(fineTune & 0xFF);
    s.tuneHigh = static_cast<int32_t>((fineTune >> 8) & 0xFF);
    s.playStart = Get(image, h, sample::kPlayStart);
    s.playEnd = Get(image, h, sample::kPlayEnd);
    s.loopPoint = Get(image, h, sample::kLoopPoint);
    // The loop point is the end of the loop: point 5000 with length 1200 starts at 3800.
    s.loopStart = s.loopPoint - Get(image, h, sample::kLoopLength);
    s.rate = static_cast<int32_t>(Get(image, h, sample::kRate));
    s.dataBytes = 2 * Get(image, h, sample::kWords);
    s.headerLength = e.length - s.dataBytes;
    s.headerOffset = h;
    return true;
  }
  return false;
}

// A sample that no zone names gives true. The name is compared without the trimming that SameName
// does.
bool AkaiSampleZonesAgree(const ByteBuffer& image, int64_t field, std::string_view name, int32_t value) {
  for (const AkaiImageEntry& e : ListAkaiImageEntries(image, GetAkaiDirSize(image))) {
    if (!IsAkaiProgramType(e.type)) continue;
    const int block = GetAkaiBlockSize(e.type);
    const int32_t count = CheckedKeygroupCount(image, e.objectOffset(), block);
    for (int32_t k = 1; k <= count; ++k) {
      const int64_t kg = e.objectOffset() + static_cast<int64_t>(k) * block;
      for (int z = 0; z < 4; ++z)
        if (EqualNoCase(GetAkaiName(image, kg + keygroup::kZonesOffset + keygroup::kZoneStride * z + zone::kSampleNameOffset),
                        name) &&
            GetIntLE(image, kg + field + 2 * z) != value)
          return false;
    }
  }
  return true;
}

// Bytes not written here (72, 74, 75, 94 and from 96 on) keep the defaults already in out. The
// link is copied in its old form, so an S3000 link has to be set afterwards.
void ConvertAkaiProgramHeaderToS3000(ByteBuffer& out, int64_t o, const ByteBuffer& image, int64_t old) {
  out.Write(o, image.View(old, 72));
  static constexpr uint8_t kFixed[] = {6, 8, 12, 6, 3, 6, 6, 6, 5, 3, 10, 10, 5};
  out.Write(o + 76, kFixed);
  out[o + 73] = image[old + 39];
  out[o + 89] = image[old + 32];
  out[o + 90] = 0;
  out[o + 91] = image[old + 57];
  out[o + 92] = image[old + 27];
  out[o + 93] = image[old + 28];
  out[o + 95] = image[old + 36];
}

// Five bytes are repeated in the S3000-only tail and also stay in their old places. The link is
// the old one here too.
void ConvertAkaiKeygroupToS3000(ByteBuffer& out, int64_t o, const ByteBuffer& image, int64_t old) {
  out.Write(o, image.View(old, kS1000Block));
  out[o + 151] = image[old + 9];
  out[o + 152] = image[old + 10];
  out[o + 153] = image[old + 11];
  out[o + 154] = image[old + 29];
  out[o + 155] = image[old + 26];
}

void ConvertAkaiImageToS1000(ByteBuffer& image) {
  const int32_t dirSize = GetAkaiDirSize(image);
  for (const AkaiImageEntry& e : ListAkaiImageEntries(image, dirSize)) {
    if (e.type == kTypeS3000Sample) {
      // An S1000 sample header is 150 bytes: the S3000-only tail of a 192-byte header goes, the words move
      // up to follow the 150 bytes, and the freed end of the object is zeroed.
      if (CheckedSampleHeaderLength(image, e) == kS3000Block) {
        // Slice makes a copy, needed because the words move up by only 42 bytes and the two ranges
        // can overlap.
        const int64_t h = e.objectOffset();
        const ByteBuffer words = image.Slice(h + kS3000Block, e.length - kS3000Block);
        image.Write(h + kS1000Block, words.span());
        image.Write(h + e.length - (kS3000Block - kS1000Block), ByteBuffer(kS3000Block - kS1000Block).span());
        PutLE(image, e.offset + 17, e.length - (kS3000Block - kS1000Block), 3);
      }
      image[e.offset + 16] = kTypeS1000Sample;
      continue;
    }
    if (e.type != kTypeS3000Program) continue;
    const int64_t p = e.objectOffset();
    // Throws before this program is touched, but entries converted earlier in the loop stay
    // converted.
    const int32_t count = CheckedKeygroupCount(image, p, kS3000Block);
    SetAkaiKeygroupLink(image, p, 0, kTypeS1000Program);
    for (int32_t i = 1; i <= count; ++i) {
      // Ascending order keeps unread keygroups intact: keygroup i now ends at 150 * (i + 1), below
      // the start of the next source at 192 * (i + 1). The copied link is still the S3000 one, so
      // it is rewritten after the move.
      const ByteBuffer kg = image.Slice(p + static_cast<int64_t>(i) * kS3000Block, kS1000Block);
      image.Write(p + static_cast<int64_t>(i) * kS1000Block, kg.span());
      SetAkaiKeygroupLink(image, p + static_cast<int64_t>(i) * kS1000Block, i, kTypeS1000Program);
    }
    image[e.offset + 16] = kTypeS1000Program;
    PutLE(image, e.offset + 17, static_cast<int64_t>(count + 1) * kS1000Block, 3);
  }
}

void BuildMesaProgramBody(Asker& asker, const ByteBuffer& image, ByteBuffer& out, int64_t p, UsedNames& table) {
  const int block =
      image.Contains(p + kS1000Block, 1) && Get(image, p + kS1000Block, keygroup::kId) == kKeygroupId ? kS1000Block
                                                                                                      : kS3000Block;
  const int32_t count = CheckedKeygroupCount(image, p, block);
  // The links and addresses are those of the sampler's memory: they go into a copy, never the image.
  ByteBuffer program = image.Slice(p, static_cast<int64_t>(count + 1) * block);
  out = ByteBuffer::FromString("PSYSSS30");
  PutBE(out, ExtendBytes(out, 4), count, 4);
  Put(program, 0, program::kLink, kSysexLinkBase);
  AppendSysexRecord(out, program.View(0, block), 0x07, -1);
  // Sample addresses follow the links in steps of 12. With 2 keygroups the header's link is 24612,
  // the keygroups' are 24624 and 24636, and the first sample address is 24636 too.
  int64_t address = kSysexLinkBase + 12 * static_cast<int64_t>(count);
  for (int32_t i = 1; i <= count; ++i) {
    const int64_t kg = static_cast<int64_t>(i) * block;
    Put(program, kg, keygroup::kLink, kSysexLinkBase + 12 * i);
    for (int z = 0; z < keygroup::kZones; ++z) {
      const int64_t at = kg + keygroup::kZonesOffset + keygroup::kZoneStride * z;
      std::string name = GetAkaiName(program, at + zone::kSampleNameOffset);
      if (name.empty()) {
        Put(program, at, zone::kSampleAddress, 0xFFFF);
        continue;
      }
      ResolveAkaiTempName(asker, name);
      // Each named zone gets its own name and address, even when two zones play the same sample.
      // The unique name goes into table only; the record keeps the name it had.
      MakeNameUnique(name, table, kAkaiNameLength);
      table.Add(name);
      Put(program, at, zone::kSampleAddress, address);
      address += 12;
    }
    // Comes after the zone loop because the record copies the block with its link and addresses.
    // The number sent counts from 0.
    AppendSysexRecord(out, program.View(kg, block), 0x09, i - 1);
  }
}

int32_t GetAkaiZoneTuneCents(const ByteBuffer& a, int64_t aOffset, const ByteBuffer& b, int64_t bOffset,
                             const ByteBuffer* c, int64_t cOffset) {
  // The semitone and cent bytes are signed: 0xFF and 50 mean -100 + 50, so -50 cents. The third
  // part is added when c is not null, whatever cOffset is.
  int32_t cents = Signed(a[aOffset + 22]) * 100 + Signed(a[aOffset + 23]) + GetAkaiTuneCents(b, bOffset + 44);
  if (c) cents += Signed((*c)[cOffset + 51]) * 100 + Signed((*c)[cOffset + 52]);
  return cents;
}

// The count byte has to lie inside the image before it can be read and the whole program measured.
// The 1 added is the header: 99 keygroups of 192 bytes need 19200 bytes.
int32_t CheckedKeygroupCount(const ByteBuffer& image, int64_t program, int block) {
  if (!image.Contains(program, kProgramKeygroupCount + 1))
    ThrowFormat("Akai program at " + std::to_string(program) + " lies outside the image");
  const int32_t count = static_cast<int32_t>(Get(image, program, program::kKeygroupCount));
  if (!image.Contains(program, static_cast<int64_t>(count + 1) * block))
    ThrowFormat("Akai program \"" + GetAkaiName(image, program + program::kNameOffset) + "\" at " + std::to_string(program) + ": " +
                std::to_string(count) + " keygroups run past the end of the image");
  return count;
}

}  // namespace velunor::akai
