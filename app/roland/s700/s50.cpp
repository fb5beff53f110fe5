/*
 * Builds an S-700 object image out of the bytes of an S-50 or S-550 disk. ConvertS50Image lays out
 * fixed tables, writes the named patches, gives the tones in use consecutive numbers, rewrites the
 * key maps to those numbers and then appends the sample data, so the order of the steps matters.
 * One number serves a tone as both partial and sample. SumRolandObjectSizes comes last, since it
 * adds up the sample lengths the data step has stored. The converters for patches, tones and loops
 * work on one record at a time.
 */
#include "roland/s700/s50.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "foundation/error.h"
#include "foundation/log.h"
#include "foundation/templates.h"
#include "roland/s700/s700_image.h"
#include "samples/fileio.h"

namespace velunor::roland {

namespace {

constexpr int64_t kFileLead = 64512;
constexpr int64_t kTones = 4608, kToneStatus = 8704, kData = 9216;
// The tables leave room for 16 patches and 32 tones: 3072 + 16 * 512 = 11264, and 11264 + 32 * 128
// = 15360. They must agree with the block numbers ConvertS50Image stores in the header, 512 bytes
// to a block.
constexpr int64_t kPatDir = 512, kParDir = 1024, kSmpDir = 2048, kPatRec = 3072, kParRec = 11264, kSmpRec = 15360;
constexpr int64_t kHead = 18432;

void PutName16(ByteBuffer& b, int64_t at, const std::string& text) {
  for (int i = 0; i < 16; ++i) b[at + i] = i < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[static_cast<size_t>(i)]) : ' ';
}

std::string Pad(std::string s, size_t n) {
  s.resize(std::max(s.size(), n), ' ');
  return s.substr(0, n);
}

std::string ToneName(const ByteBuffer& tone) {
  std::string s;
  for (int i = 0; i < 8; ++i) {
    const uint8_t c = tone[i];
    s += (c >= 32 && c <= 125) ? static_cast<char>(c) : ' ';
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

std::string GetS50Name(const ByteBuffer& b, int64_t offset) {
  b.Check(offset, 16);
  std::string s;
  for (int i = 0; i < 16; ++i) {
    const uint8_t c = b[offset + i];
    s += (c >= 32 && c <= 125) ? static_cast<char>(c) : ' ';
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

namespace {

// The 256-byte form of an S-50 patch record: bytes 0..16 kept, fill with 223 from `fillFrom`, 235..255 from
// 296..316, then the two key-map runs (to, from, count) whose values `unused` tells to become 223.
ByteBuffer ConvertS50Record(const ByteBuffer& b, int64_t o, int64_t fillFrom, const std::array<int64_t, 6>& runs,
                            bool (*unused)(uint8_t)) {
  b.Check(o, 512);
  ByteBuffer r(256);
  r.Write(0, b.View(o, 17));
  for (int64_t i = fillFrom; i <= 234; ++i) r[i] = 223;
  r.Write(235, b.View(o + 296, 21));
  for (int run = 0; run < 2; ++run)
    for (int64_t i = 0; i < runs[3 * run + 2]; ++i) {
      const uint8_t v = b[o + runs[3 * run + 1] + i];
      // 223 marks a key without a tone, the value ConvertS50Image later turns into -1.
      r[runs[3 * run] + i] = unused(v) ? 223 : v;
    }
  return r;
}

}  // namespace

// Puts the first key map at byte 26, where ConvertS50Image reads its keys. Tone numbers 0 to 30
// are kept; 31 and above become 223.
ByteBuffer ConvertS50PatchRecord(const ByteBuffer& b, int64_t o) {
  return ConvertS50Record(b, o, 17, {26, 50, 109, 135, 159, 109}, [](uint8_t v) { return v >= 31; });
}

ByteBuffer ConvertS50PatchRecordShortMap(const ByteBuffer& b, int64_t o) {
  return ConvertS50Record(b, o, 18, {28, 52, 84, 152, 176, 83}, [](uint8_t v) { return v == 31; });
}

// The three points are 3-byte big-endian numbers at bytes 16, 19 and 22. Loop and end are written
// twice, filling both pairs of points that follow the start.
ByteBuffer ConvertS50ToneLoop(const ByteBuffer& t) {
  ByteBuffer r(48);
  const int64_t start = GetBE(t, 16, 3), end = GetBE(t, 19, 3), loop = GetBE(t, 22, 3);
  PutRolandPoint(r, 17, start);
  PutRolandPoint(r, 21, loop);
  PutRolandPoint(r, 25, end);
  PutRolandPoint(r, 29, loop);
  PutRolandPoint(r, 33, end);
  const int32_t mode = t[25];
  if (mode == 2) r[36] = 2;
  else if (mode == 1) r[36] = 4;
  else {
    r[36] = 0;
    WriteLog("S50 loop: " + std::to_string(mode));
  }
  r[44] = 4;  // 30000 Hz
  r[45] = t[12];
  return r;
}

// The template supplies the bytes that are not set below; with an empty template those stay as the
// new buffer has them. The level is scaled and clamped: an offset of 20 gives 160, stored as 127,
// and -5 gives -40, stored as 216.
ByteBuffer ConvertS50ToneToPartial(const ByteBuffer& t, const ByteBuffer& tpl, int32_t sample, UsedNames& names) {
  ByteBuffer p(128);
  if (!tpl.empty()) p.Write(0, tpl.View(0, std::min<int64_t>(128, static_cast<int64_t>(tpl.size()))));
  std::string name = ToneName(t);
  MakeNameUnique(name, names, 0);
  names.Add(name);
  PutName16(p, 0, name);
  PutIntLE(p, 16, sample);
  // The tone's level offset times 8, kept within a signed byte.
  p[18] = static_cast<uint8_t>(std::clamp(ToSignedByte(t[105]) * 8, -128, 127) & 0xFF);
  p[19] = t[71];
  p[21] = t[36];
  p[22] = t[37];
  return p;
}

// b1 carries the low four bits of both frames, its high half for the first. Bytes 0x12, 0x34, 0x56
// give 0x1230 and 0x5640, returned as 0x56401230. The low four bits of a frame stay 0.
uint32_t UnpackS50SamplePair(uint8_t b0, uint8_t b1, uint8_t b2) {
  const uint32_t f1 = static_cast<uint32_t>(b0) * 256 + (b1 & 0xF0);
  const uint32_t f2 = static_cast<uint32_t>(b2) * 256 + (b1 & 0x0F) * 16;
  return f1 | f2 << 16;
}

ByteBuffer UnpackS50Samples(const ByteBuffer& packed) {
  const int64_t triples = static_cast<int64_t>(packed.size()) / 3;
  ByteBuffer out(static_cast<size_t>(triples * 4));
  for (int64_t i = 0; i < triples; ++i) {
    const uint32_t v = UnpackS50SamplePair(packed[3 * i], packed[3 * i + 1], packed[3 * i + 2]);
    PutLE(out, 4 * i, v & 0xFFFF, 2);
    PutLE(out, 4 * i + 2, v >> 16, 2);
  }
  // Rounds up to whole units: a segment of 18432 packed bytes gives 24576 bytes, which grow to
  // 27648, three units.
  out.resize((out.size() + kS700UnitBytes - 1) / kS700UnitBytes * kS700UnitBytes);
  return out;
}

// Works from the bottom up: partials add their samples' units, patches their partials,
// performances their patches, the volume its performances. Each level reads the totals of the one
// below from a vector, so a partial without a directory entry still counts. The sample entries
// must hold their lengths before the call.
void SumRolandObjectSizes(ByteBuffer& image) {
  const RolandImageLayout l = ReadRolandImageLayout(image);
  // A single top object has its entry only in the header.
  auto sizeAt = [&](uint8_t kind, int32_t i) -> int64_t {
    const int64_t e = l.Entry(kind, i);
    if (e) return e + 30;
    return kind == l.topKind && i == 0 ? 30 : -1;
  };
  std::vector<int64_t> partialUnits(static_cast<size_t>(l.partials), 0);
  for (int32_t p = 0; p < l.partials; ++p) {
    int64_t sum = 0;
    for (int64_t pos : {16, 32, 48, 64}) {
      const int32_t s = GetIntLE(image, l.PartialRecord(p) + pos);
      if (s >= 0 && s < l.samples) sum += GetWordLE(image, l.SampleEntry(s) + 30);
    }
    partialUnits[static_cast<size_t>(p)] = sum;
    if (const int64_t at = sizeAt(kKindPartial, p); at > 0) PutLE(image, at, sum, 2);
  }
  std::vector<int64_t> patchUnits(static_cast<size_t>(l.patches), 0);
  for (int32_t p = 0; p < l.patches; ++p) {
    std::vector<int32_t> seen;
    int64_t sum = 0;
    for (int k = 0; k < 88; ++k) {
      const int32_t v = GetIntLE(image, l.PatchRecord(p) + 256 + 2 * k);
      // Many keys may share a partial, so each is counted once per patch: keys 5, 5, 7 add
      // partials 5 and 7 once each.
      if (v < 0 || v >= l.partials || std::find(seen.begin(), seen.end(), v) != seen.end()) continue;
      seen.push_back(v);
      sum += partialUnits[static_cast<size_t>(v)];
    }
    patchUnits[static_cast<size_t>(p)] = sum;
    if (const int64_t at = sizeAt(kKindPatch, p); at > 0) PutLE(image, at, sum, 2);
  }
  std::vector<int64_t> perfUnits(static_cast<size_t>(l.performances), 0);
  for (int32_t p = 0; p < l.performances; ++p) {
    int64_t sum = 0;
    for (int k = 0; k < 32; ++k) {
      const int32_t v = GetIntLE(image, l.PerformanceRecord(p) + 256 + 2 * k);
      if (v >= 0 && v < l.patches) sum += patchUnits[static_cast<size_t>(v)];
    }
    perfUnits[static_cast<size_t>(p)] = sum;
    if (const int64_t at = sizeAt(kKindPerformance, p); at > 0) PutLE(image, at, sum, 2);
  }
  if (l.volume && l.volRec) {
    int64_t sum = 0;
    for (int k = 0; k < 64; ++k) {
      const int32_t v = GetIntLE(image, l.volRec + 32 + 2 * k);
      if (v >= 0 && v < l.performances) sum += perfUnits[static_cast<size_t>(v)];
    }
    PutLE(image, 30, sum, 2);
  }
}

int32_t ConvertS50Image(std::string& path, const std::string& name, ByteBuffer& source, ByteBuffer& out) {
  bool packed = false;
  bool s50 = false;
  ByteBuffer src;
  std::error_code ec;
  // A path that names a directory is treated like an empty one: the bytes come from source, in the
  // S-550 layout.
  if (!path.empty() && !std::filesystem::is_directory(path, ec)) {
    src = sfio::LoadWhole(path);
    // The signature lies in the leading part, so it has to be tested before RemoveBytes cuts that
    // off.
    s50 = src.size() >= 10 && src.Slice(4, 6).ToString() == "S-50 M";
    if (static_cast<int64_t>(src.size()) < kFileLead + kData)
      ThrowFormat("The S-50/S-550 image is shorter than its tables", "ConvertS50Image");
    RemoveBytes(src, 0, kFileLead);
    packed = true;
    path = std::filesystem::path(path).parent_path().string();
  } else {
    src = std::move(source);
    if (static_cast<int64_t>(src.size()) < kData) ThrowFormat("The S-550 disk data is shorter than its tables", "ConvertS50Image");
  }
  source = ByteBuffer();
  // A segment is 12288 frames: 1.5 bytes each when packed, 2 otherwise.
  const int64_t segment = packed ? 18432 : 24576;

  out = ByteBuffer(static_cast<size_t>(kHead));
  PutLE(out, rimg::kPatDir, 1, 4);
  PutLE(out, rimg::kParDir, 2, 4);
  PutLE(out, rimg::kSmpDir, 4, 4);
  PutLE(out, rimg::kPatRec, 6, 4);
  PutLE(out, rimg::kParRec, 22, 4);
  PutLE(out, rimg::kSmpRec, 30, 4);
  PutLE(out, rimg::kBlocks, 36, 4);
  out[16] = kKindPatch;
  ByteBuffer tpl;
  GetTemplate(tpl, "SVPP");

  // Patches.
  const int slots = s50 ? 8 : 16;
  const int64_t recSize = s50 ? 512 : 256;
  UsedNames patchNames;
  int32_t patches = 0;
  static constexpr uint8_t kHead16[16] = {0, 127, 0, 127, 255, 0, 0, 0, 0, 0, 0, 255, 0, 255, 0, 0};
  static constexpr uint8_t kTail[19] = {2, 2, 0, 0, 0, 0, 0, 0, 35, 0, 0, 0, 0, 0, 0, 0, 1, 244, 0};
  for (int i = 0; i < slots; ++i) {
    std::string pname = GetS50Name(src, recSize * i);
    if (pname.empty()) continue;
    const ByteBuffer rec = s50 ? ConvertS50PatchRecord(src, 512LL * i) : src.Slice(256LL * i, 256);
    MakeNameUnique(pname, patchNames, 0);
    patchNames.Add(pname);
    const int64_t r = kPatRec + 512LL * patches;
    PutName16(out, r, "S50:" + Pad(pname, 12));
    for (int b = 0; b < 16; ++b) out[r + 16 + b] = kHead16[b];
    for (int b = 0; b < 32; ++b) out[r + 224 + b] = b < 19 ? kTail[b] : 0;
    out.Write(kPatDir + 32LL * patches, out.View(r, 16));
    out[kPatDir + 32LL * patches + 16] = kKindPatch;
    if (patches == 0) PutName16(out, 0, "S50:" + Pad(name, 12));
    for (int k = 0; k < 88; ++k) {
      const uint8_t v = rec[26 + k];
      PutIntLE(out, r + 256 + 2 * k, v == 223 ? -1 : v);
    }
    ++patches;
  }
  if (patches == 0) return 1;
  PutIntLE(out, rimg::kPatCount, patches);

  // Tones in use.
  std::vector<int32_t> toneNumber(32, -1);
  UsedNames toneNames;
  int32_t n = 0;
  for (int t = 0; t < 32; ++t) {
    const ByteBuffer tone = src.Slice(kTones + 128LL * t, 128);
    if (ToneName(tone).empty() || src[kToneStatus + 16LL * t + 13] >= 2) continue;
    toneNumber[static_cast<size_t>(t)] = n;
    const ByteBuffer partial = ConvertS50ToneToPartial(tone, tpl, n, toneNames);
    out.Write(kParRec + 128LL * n, partial.span());
    const std::string entryName = "S50:" + Pad(GetRolandName(partial, 0), 12);
    PutName16(out, kParDir + 32LL * n, entryName);
    out[kParDir + 32LL * n + 16] = kKindPartial;
    PutName16(out, kSmpDir + 32LL * n, entryName);
    out[kSmpDir + 32LL * n + 16] = kKindSample;
    const ByteBuffer loop = ConvertS50ToneLoop(tone);
    PutName16(out, kSmpRec + 48LL * n, entryName);
    out.Write(kSmpRec + 48LL * n + 16, loop.View(16, 32));
    ++n;
  }
  PutIntLE(out, rimg::kParCount, n);
  PutIntLE(out, rimg::kSmpCount, n);

  // Key maps name the tones by their partial numbers.
  for (int32_t p = 0; p < patches; ++p)
    for (int k = 0; k < 88; ++k) {
      // This pass has to wait until the numbers are known: a key holding tone 3 becomes 1 in the
      // case above, a tone left out or a value over 31 becomes -1.
      const int64_t at = kPatRec + 512LL * p + 256 + 2 * k;
      const int32_t v = GetIntLE(out, at);
      if (v < 0) continue;
      PutIntLE(out, at, v <= 31 ? toneNumber[static_cast<size_t>(v)] : -1);
    }

  // Sample data.
  for (int t = 0; t < 32; ++t) {
    const int32_t s = toneNumber[static_cast<size_t>(t)];
    if (s < 0) continue;
    const int64_t tone = kTones + 128LL * t;
    const int64_t segs = src[tone + 15];
    if (segs == 0) continue;
    // Byte 13 counts steps of 18 segments and byte 14 single ones: 1 and 2 mean segment 20, which
    // in a file starts at 9216 + 20 * 18432 = 377856.
    const int64_t from = kData + segment * (src[tone + 13] * 18LL + src[tone + 14]);
    // A start beyond the end yields 0 here, and the tone then keeps its partial but gets no data.
    const int64_t avail = std::max<int64_t>(0, static_cast<int64_t>(src.size()) - from);
    const int64_t len = std::min(segs * segment, avail);
    if (len < segs * segment) WriteLog("S50 tone " + std::to_string(t) + ": data cut at the end of the image");
    ByteBuffer data = len > 0 ? src.Slice(from, len) : ByteBuffer();
    if (packed) data = UnpackS50Samples(data);
    data.resize((data.size() + kS700UnitBytes - 1) / kS700UnitBytes * kS700UnitBytes);
    if (data.empty()) continue;
    const int64_t units = static_cast<int64_t>(data.size()) / kS700UnitBytes;
    // The start is the image's present size in units, so it must be taken before the data is
    // appended. The division is exact because head and samples are whole units.
    PutIntLE(out, kSmpDir + 32LL * s + 28, static_cast<int64_t>(out.size()) / kS700UnitBytes);
    PutIntLE(out, kSmpDir + 32LL * s + 30, units);
    PutIntLE(out, kSmpRec + 48LL * s + 42, units);
    out.append(data);
  }
  SumRolandObjectSizes(out);
  return 2;
}

}  // namespace velunor::roland
