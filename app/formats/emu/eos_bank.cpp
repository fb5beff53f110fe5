#include "formats/emu/eos_bank.h"

#include <algorithm>
#include <cmath>

#include "foundation/templates.h"
#include "foundation/textfields.h"

namespace velunor::emu {

namespace {

std::string Tag(const ByteBuffer& b, int64_t at) { return b.Contains(at, 4) ? b.Slice(at, 4).ToString() : ""; }

// Total length of the chunk at at (8-byte head included), -1 when it does not lie inside the image.
int64_t ChunkLength(const ByteBuffer& image, int64_t at) {
  if (!image.Contains(at, 8)) return -1;
  const int64_t total = int64_t{GetDWordBE(image, at + 4)} + 8;
  return image.Contains(at, total) ? total : -1;
}

int32_t Signed8(const ByteBuffer& b, int64_t at) { return static_cast<int8_t>(b[at]); }
int32_t FineSteps(int32_t fine) { return static_cast<int32_t>(std::trunc(fine * 1.5625)); }

}  // namespace

bool IsEOSBankTag(std::string_view tag) { return tag == "E4B0" || tag == "E4Br"; }

int64_t FindEOSForm(const ByteBuffer& image) {
  for (int64_t at : {int64_t{0}, int64_t{512}})
    if (Tag(image, at) == "FORM" && IsEOSBankTag(Tag(image, at + 8))) return at;
  return -1;
}

std::string ReadEOSToc(const ByteBuffer& image, int64_t form, std::vector<EOSTocEntry>& toc) {
  toc.clear();
  if (Tag(image, form + 12) != "TOC1") return "the EOS bank has no TOC";
  const int64_t length = GetDWordBE(image, form + 16);
  if (!image.Contains(form + 20, length)) return "the EOS bank's TOC runs past the bank";
  for (int64_t k = 0; 32 * k + 32 <= length; ++k) {
    const int64_t e = form + 20 + 32 * k;
    EOSTocEntry t;
    t.tag = Tag(image, e);
    t.size = GetDWordBE(image, e + 4);
    t.offset = GetDWordBE(image, e + 8);
    t.number = GetIntBE(image, e + 12);
    t.name = BytesToText(image, e + 14, 16);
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

std::string InsertEOSToc(ByteBuffer& image, int64_t form) {
  struct Chunk {
    int64_t at, length;
  };
  std::vector<Chunk> chunks;
  const int64_t formEnd = std::min<int64_t>(static_cast<int64_t>(image.size()), form + 8 + GetDWordBE(image, form + 4));
  bool haveMap = false;
  for (int64_t at = form + 12; at + 8 <= formEnd;) {
    const std::string tag = Tag(image, at);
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
  const int64_t tocLength = 32 * entries;
  const int64_t shift = 8 + tocLength + static_cast<int64_t>(map.size());
  ByteBuffer head(static_cast<size_t>(8 + tocLength));
  head.Write(0, ByteBuffer::FromString("TOC1").span());
  PutBE(head, 4, tocLength);
  int64_t e = 8;
  auto entry = [&](const std::string& tag, int64_t size, int64_t offset, int64_t numberName) {
    head.Write(e, ByteBuffer::FromString(tag).span());
    PutBE(head, e + 4, size);
    PutBE(head, e + 8, offset);
    if (numberName >= 0) head.Write(e + 12, image.View(numberName, 18));
    else head.Write(e + 14, ByteBuffer::FromString("Multimap        ").span());
    head[e + 31] = 85;
    e += 32;
  };
  if (!haveMap) entry("E4Ma", 256, 12 + 8 + tocLength, -1);
  for (const Chunk& c : chunks) {
    const std::string tag = Tag(image, c.at);
    const int64_t size = tag == "E4Ma" ? 256 : c.length - 8 - 2;
    entry(tag, size, c.at - form + shift, c.at + 8);
  }
  head.append(map);
  SpliceBytes(image, head, form + 12);
  PutBE(image, form + 4, int64_t{GetDWordBE(image, form + 4)} + shift);
  return {};
}

int64_t EOSVoiceLength(const ByteBuffer& image, int64_t voice) { return 284 + 22 * int64_t{image[voice + 2]}; }

EOSRanges GetEOSZoneRanges(const ByteBuffer& image, int64_t voice, int64_t zone, bool keyFades, bool velFades) {
  const bool own = zone < 0 || image[voice + 2] < 2;
  const int64_t f = own ? voice + 12 : zone;
  // A fade that leaves an empty range collapses it to its midpoint.
  auto range = [&](int64_t at, bool fades, bool zoneLow, int32_t& lo, int32_t& hi) {
    lo = image[at];
    hi = image[at + 3];
    if (zoneLow && lo == 1) lo = fades ? 1 : 0;
    if (fades) {
      lo += image[at + 1];
      hi -= image[at + 2];
      if (hi < lo) lo = hi = std::clamp((image[at] + image[at + 3]) / 2, 0, 127);
    }
  };
  EOSRanges r;
  range(f, keyFades, !own, r.lowKey, r.highKey);
  range(f + 4, velFades, false, r.lowVel, r.highVel);
  if (!own) {
    r.lowKey = std::max<int32_t>(r.lowKey, image[voice + 12]);
    r.highKey = std::min<int32_t>(r.highKey, image[voice + 15]);
    r.lowVel = std::max<int32_t>(r.lowVel, image[voice + 16]);
    r.highVel = std::min<int32_t>(r.highVel, image[voice + 19]);
  }
  if (r.lowVel <= 3) r.lowVel = 0;
  return r;
}

int32_t GetEmuSamplePitch(const ByteBuffer& image, int64_t header, int32_t type) {
  return GetIntLE(image, header + (type == 210 ? 66 : 57));
}

int32_t GetEOSZoneTuning(const ByteBuffer& image, int64_t voice, int64_t zone) {
  int32_t semis = Signed8(image, voice + 33);
  if (image[voice + 36] == 0) semis += Signed8(image, voice + 32);
  int32_t cents = semis * 100 + FineSteps(Signed8(image, voice + 34));
  if (image[voice + 2] >= 2) cents += FineSteps(Signed8(image, zone + 11));
  return cents;
}

int32_t GetEmuSampleRootKey(const ByteBuffer& image, int64_t header, int32_t type) {
  return 63 + GetEmuSamplePitch(image, header, type) / 64;
}

}  // namespace velunor::emu
