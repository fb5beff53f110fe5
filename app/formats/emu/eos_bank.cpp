/*
 * Finds the EOS FORM in a bank image, reads or builds its table of contents, and works out ranges,
 * tuning and root keys for voices, zones and samples. Positions are plain byte offsets into the
 * image: FindEOSForm gives the FORM, ReadEOSToc checks the entries relative to it, and
 * FindEOSObject joins the two for one object. InsertEOSToc alone changes the image, and chunk
 * offsets taken before that call no longer fit.
 */
#include "formats/emu/eos_bank.h"

#include <algorithm>
#include <cmath>

#include "formats/emu/emu_sample_fields.h"
#include "formats/emu/emu_toc_fields.h"
#include "formats/emu/emu_voice_fields.h"
#include "formats/emu/emu_zone_fields.h"
#include "foundation/fields.h"
#include "foundation/filetypes.h"
#include "foundation/templates.h"
#include "foundation/textfields.h"

namespace velunor::emu {

namespace {

namespace toc = rec::emu_toc;
namespace voice = rec::emu_voice;
namespace zone = rec::emu_zone;
namespace sample = rec::emu_sample;
using rec::Get;
using rec::Put;

std::string Tag(const ByteBuffer& b, int64_t at) { return b.Contains(at, 4) ? b.Slice(at, 4).ToString() : ""; }

// Total length of the chunk at at (8-byte head included), -1 when it does not lie inside the image.
int64_t ChunkLength(const ByteBuffer& image, int64_t at) {
  if (!image.Contains(at, 8)) return -1;
  // Widened before the 8 is added: a stored length of 0xFFFFFFFF gives 4294967303 and fails the
  // bounds test instead of wrapping to 7.
  const int64_t total = int64_t{GetDWordBE(image, at + 4)} + 8;
  return image.Contains(at, total) ? total : -1;
}

int32_t Field(const ByteBuffer& b, int64_t base, const rec::Field& f) { return static_cast<int32_t>(Get(b, base, f)); }
int32_t FineSteps(int32_t fine) { return static_cast<int32_t>(std::trunc(fine * 1.5625)); }

}  // namespace

bool IsEOSBankTag(std::string_view tag) { return tag == "E4B0" || tag == "E4Br"; }

int64_t FindEOSForm(const ByteBuffer& image) {
  for (int64_t at : {int64_t{0}, int64_t{512}})
    if (Tag(image, at) == "FORM" && IsEOSBankTag(Tag(image, at + 8))) return at;
  return -1;
}

// Stops at the first bad entry and leaves the ones before it in toc, so the returned text has to
// be tested before toc is used. A tail shorter than one entry is ignored: a length of 70 yields
// two entries of 32 bytes.
std::string ReadEOSToc(const ByteBuffer& image, int64_t form, std::vector<EOSTocEntry>& toc) {
  toc.clear();
  if (Tag(image, form + 12) != "TOC1") return "the EOS bank has no TOC";
  const int64_t length = GetDWordBE(image, form + 16);
  if (!image.Contains(form + 20, length)) return "the EOS bank's TOC runs past the bank";
  for (int64_t k = 0; toc::kSize * k + toc::kSize <= length; ++k) {
    const int64_t e = form + 20 + toc::kSize * k;
    EOSTocEntry t;
    t.tag = Tag(image, e + toc::kTagOffset);
    t.size = Get(image, e, toc::kChunkSize);
    t.offset = Get(image, e, toc::kChunkOffset);
    t.number = Field(image, e, toc::kNumber);
    t.name = BytesToText(image, e + toc::kNameOffset, toc::kNameLength);
    const int64_t at = form + t.offset;
    if (ChunkLength(image, at) < 0)
      return "TOC entry " + std::to_string(k) + " (" + t.tag + ") points at offset " + std::to_string(t.offset) +
             ", outside the bank";
    if (Tag(image, at) != t.tag)
      return "TOC entry " + std::to_string(k) + " (" + t.tag + ") points at a \"" + Tag(image, at) + "\" chunk";
    toc.push_back(std::move(t));
  }
  return {};
}

int64_t FindEOSObject(const ByteBuffer& image, int32_t number, std::string_view tag) {
  const int64_t form = FindEOSForm(image);
  if (form < 0) return 0;
  std::vector<EOSTocEntry> toc;
  if (!ReadEOSToc(image, form, toc).empty()) return 0;
  for (const EOSTocEntry& t : toc)
    if (t.number == number && t.tag == tag) return form + t.offset;
  return 0;
}

ByteBuffer LoadEMAPTemplate() {
  ByteBuffer chunk;
  if (GetTemplate(chunk, "EMAP") < 0 || chunk.size() < 266 || Tag(chunk, 0) != "E4Ma") return {};
  chunk.resize(266);
  return chunk;
}

// Works in two passes: the chunks behind the FORM type are listed first, then one block of TOC and
// multimap is built and spliced in front of them. Every failure returns before the splice, so the
// image is then unchanged.
std::string InsertEOSToc(ByteBuffer& image, int64_t form) {
  struct Chunk {
    int64_t at, length;
  };
  std::vector<Chunk> chunks;
  const int64_t formEnd = std::min<int64_t>(static_cast<int64_t>(image.size()), form + 8 + GetDWordBE(image, form + 4));
  bool haveMap = false;
  for (int64_t at = form + 12; at + 8 <= formEnd;) {
    const std::string tag = Tag(image, at);
    // The first other tag ends the list without an error; what lies there still moves with the
    // splice but gets no entry. A multimap counts only as the very first chunk.
    if (tag != "E4P1" && tag != "E3S1" && !(tag == "E4Ma" && chunks.empty())) break;
    const int64_t total = ChunkLength(image, at);
    if (total < 0 || at + total > formEnd)
      return "the \"" + tag + "\" chunk at FORM offset " + std::to_string(at - form) + " runs past the bank";
    haveMap = haveMap || tag == "E4Ma";
    chunks.push_back({at, total});
    at += total;
  }
  ByteBuffer map;
  if (!haveMap) {
    map = LoadEMAPTemplate();
    if (map.empty()) return "the template record \"EMAP\" is missing from " + TemplateFilePath().string();
  }
  const int64_t entries = static_cast<int64_t>(chunks.size()) + (haveMap ? 0 : 1);
  const int64_t tocLength = toc::kSize * entries;
  // Two presets and one sample without a multimap make 4 entries: the TOC takes 8 + 128 bytes and
  // the template 266, so the shift is 402. The first chunk moves from FORM offset 12 to 414, right
  // behind the multimap at 148.
  const int64_t shift = 8 + tocLength + static_cast<int64_t>(map.size());
  ByteBuffer head(static_cast<size_t>(8 + tocLength));
  head.Write(0, ByteBuffer::FromString("TOC1").span());
  PutBE(head, 4, tocLength);
  int64_t e = 8;
  // numberName: where the chunk's number and name lie (its number, then its name); -1 for the multimap.
  auto entry = [&](const std::string& tag, int64_t size, int64_t offset, int64_t numberName) {
    head.Write(e + toc::kTagOffset, ByteBuffer::FromString(tag).span());
    Put(head, e, toc::kChunkSize, size);
    Put(head, e, toc::kChunkOffset, offset);
    // Number and name are copied in one piece, which relies on both records keeping the 2-byte
    // number directly before the name.
    if (numberName >= 0) head.Write(e + toc::kNumber.offset, image.View(numberName, 2 + toc::kNameLength));
    else head.Write(e + toc::kNameOffset, ByteBuffer::FromString("Multimap        ").span());
    Put(head, e, toc::kMarker, 85);
    e += toc::kSize;
  };
  if (!haveMap) entry("E4Ma", 256, 12 + 8 + tocLength, -1);
  for (const Chunk& c : chunks) {
    const std::string tag = Tag(image, c.at);
    const int64_t size = tag == "E4Ma" ? 256 : c.length - 8 - 2;
    entry(tag, size, c.at - form + shift, c.at + 8);
  }
  head.append(map);
  // Comes after the entries are filled, because they read numbers and names at the old chunk
  // positions. The insertion point lies behind the FORM's tag, length and type, so the length
  // field changed next has not moved.
  SpliceBytes(image, head, form + 12);
  PutBE(image, form + 4, int64_t{GetDWordBE(image, form + 4)} + shift);
  return {};
}

int64_t EOSVoiceLength(const ByteBuffer& image, int64_t at) {
  return voice::kHeadLength + voice::kZoneLength * Get(image, at, voice::kZoneCount);
}

namespace {

// The four bytes of a key or velocity range, in a voice or in a zone.
struct RangeFields {
  const rec::Field& low;
  const rec::Field& lowFade;
  const rec::Field& highFade;
  const rec::Field& high;
};
constexpr RangeFields kVoiceKeys{voice::kLowKey, voice::kLowKeyFade, voice::kHighKeyFade, voice::kHighKey};
constexpr RangeFields kVoiceVelocities{voice::kLowVelocity, voice::kLowVelocityFade, voice::kHighVelocityFade,
                                       voice::kHighVelocity};
constexpr RangeFields kZoneKeys{zone::kLowKey, zone::kLowKeyFade, zone::kHighKeyFade, zone::kHighKey};
constexpr RangeFields kZoneVelocities{zone::kLowVelocity, zone::kLowVelocityFade, zone::kHighVelocityFade,
                                      zone::kHighVelocity};

}  // namespace

EOSRanges GetEOSZoneRanges(const ByteBuffer& image, int64_t voiceAt, int64_t zoneAt, bool keyFades, bool velFades) {
  const bool own = zoneAt < 0 || Get(image, voiceAt, voice::kZoneCount) < 2;
  const int64_t base = own ? voiceAt : zoneAt;
  // A fade that leaves an empty range collapses it to its midpoint.
  auto range = [&](const RangeFields& f, bool fades, bool zoneLow, int32_t& lo, int32_t& hi) {
    lo = Field(image, base, f.low);
    hi = Field(image, base, f.high);
    if (zoneLow && lo == 1) lo = fades ? 1 : 0;
    if (fades) {
      lo += Field(image, base, f.lowFade);
      hi -= Field(image, base, f.highFade);
      // Low 40 and high 80 with fades of 30 each would give 70 to 50; the range becomes the single
      // value 60, the midpoint of the limits without their fades.
      if (hi < lo) lo = hi = std::clamp((Field(image, base, f.low) + Field(image, base, f.high)) / 2, 0, 127);
    }
  };
  EOSRanges r;
  range(own ? kVoiceKeys : kZoneKeys, keyFades, !own, r.lowKey, r.highKey);
  range(own ? kVoiceVelocities : kZoneVelocities, velFades, false, r.lowVel, r.highVel);
  // The zone is cut to the voice's limits, taken without fades. A zone wholly outside them comes
  // out with low above high: keys 10 to 20 in a voice of 60 to 72 give 60 to 20.
  if (!own) {
    r.lowKey = std::max(r.lowKey, Field(image, voiceAt, voice::kLowKey));
    r.highKey = std::min(r.highKey, Field(image, voiceAt, voice::kHighKey));
    r.lowVel = std::max(r.lowVel, Field(image, voiceAt, voice::kLowVelocity));
    r.highVel = std::min(r.highVel, Field(image, voiceAt, voice::kHighVelocity));
  }
  if (r.lowVel <= 3) r.lowVel = 0;
  return r;
}

int32_t GetEmuSamplePitch(const ByteBuffer& image, int64_t header, int32_t type) {
  return Field(image, header, type == ft::kEosFile ? sample::kPitch : sample::kEsiPitch);
}

// zoneAt is read only for two or more zones. Coarse 2, transpose -12, fine 10 and zone fine -3
// give -1000 + 15 - 4 = -989 cents.
int32_t GetEOSZoneTuning(const ByteBuffer& image, int64_t voiceAt, int64_t zoneAt) {
  int32_t semis = Field(image, voiceAt, voice::kCoarseTune);
  if (Get(image, voiceAt, voice::kNonTranspose) == 0) semis += Field(image, voiceAt, voice::kTranspose);
  int32_t cents = semis * 100 + FineSteps(Field(image, voiceAt, voice::kFineTune));
  if (Get(image, voiceAt, voice::kZoneCount) >= 2) cents += FineSteps(Field(image, zoneAt, zone::kFineTune));
  return cents;
}

// The integer division cuts towards zero: a pitch of 100 gives 64, -32 gives 63 and -100 gives 62.
int32_t GetEmuSampleRootKey(const ByteBuffer& image, int64_t header, int32_t type) {
  return 63 + GetEmuSamplePitch(image, header, type) / 64;
}

}  // namespace velunor::emu
