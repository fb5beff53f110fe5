// The two older SampleCell forms turned into the version-2 Macintosh form: version-1 instruments (a run of
// length-prefixed records) and the little-endian RIFF files made on PCs.
//
//   version 1   256 length L of the annotation record (its first byte skipped) | 260 + L header record: 6
//               key groups, 8 -1 for stereo | per channel: general record (60 bytes from 6), key-map record
//               (groups from 6: top key, velocity splits <= 15, 10 bytes per layer), sample record (86-byte
//               entries from 6: 0 name (32) | 62 identifier | 66 type | 72 14 bytes of parameters) | first
//               channel only: envelope, LFO, ramp, tracking and modulation records
//   record      a 32-bit length, then that many bytes; offsets below count from the length field
#include <algorithm>
#include <filesystem>

#include "devices/detect.h"
#include "formats/samplecell/samplecell.h"
#include "foundation/chunks.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "samples/extract_util.h"
#include "samples/fileio.h"
#include "samples/single.h"

namespace velunor {

namespace {

namespace fs = std::filesystem;

void AppendTag(ByteBuffer& b, std::string_view tag) { b.append(ByteBuffer::FromString(tag)); }
void AppendBE(ByteBuffer& b, int64_t v, int n) {
  const int64_t at = int64_t(b.size());
  b.resize(size_t(at + n));
  PutBE(b, at, v, n);
}

struct Record {
  int64_t at = 0, length = 0;  // the length field's offset and the bytes after it
  int64_t End() const { return at + 4 + length; }
};

Record RecordAt(const ByteBuffer& b, int64_t at) {
  if (!b.Contains(at, 4)) ThrowFormat("a version-1 SampleCell record is missing", "ConvertSampleCell1To2");
  Record r{at, int64_t(GetDWordBE(b, at))};
  if (!b.Contains(at + 4, r.length)) ThrowFormat("a version-1 SampleCell record runs past the file", "ConvertSampleCell1To2");
  return r;
}

struct FilpList {
  ByteBuffer entries;
  int64_t count = 0;
  // The index of the entry of this name, added when new.
  int64_t IndexOf(const ByteBuffer& name32, int64_t identifier, const ByteBuffer& type) {
    for (int64_t i = 0; i < count; ++i)
      if (std::ranges::equal(name32.span(), entries.View(i * 68 + 32, 32)))
        return i;
    ByteBuffer e(68);
    e[0] = 11;
    e.Write(1, ByteBuffer::FromString("MacintoshHD").span());
    PutBE(e, 28, identifier);
    e.Write(32, name32.span());
    e.Write(64, type.span());
    entries.append(e);
    return count++;
  }
};

// A chunk of records' entries: count and entry size (2 bytes each), then the entries.
ByteBuffer ParameterChunk(std::string_view tag, const ByteBuffer& v1, const Record& r, int64_t entrySize) {
  const int64_t bytes = std::max<int64_t>(0, r.length - 2);
  ByteBuffer c;
  AppendTag(c, tag);
  AppendBE(c, 4 + bytes, 4);
  AppendBE(c, entrySize > 0 ? bytes / entrySize : 1, 2);
  AppendBE(c, entrySize > 0 ? entrySize : bytes, 2);
  c.append(v1.Slice(r.at + 6, bytes));
  return c;
}

ByteBuffer Chunk(std::string_view tag, const ByteBuffer& data) {
  ByteBuffer c;
  AppendChunk(c, tag, data);
  return c;
}

// A chunk whose data is a head of numbers of one width, then the entries.
ByteBuffer ListChunk(std::string_view tag, std::initializer_list<int64_t> head, int width, const ByteBuffer& entries) {
  ByteBuffer data;
  for (const int64_t v : head) AppendBE(data, v, width);
  data.append(entries);
  return Chunk(tag, data);
}

// "FORM", a size to fill in, "SCin" and the FVER chunk.
ByteBuffer InstrumentHead() {
  ByteBuffer b;
  AppendTag(b, "FORM");
  AppendBE(b, 0, 4);
  AppendTag(b, "SCin");
  AppendTag(b, "FVER");
  AppendBE(b, 4, 4);
  AppendTag(b, "Monk");
  return b;
}


}  // namespace

ByteBuffer ConvertSampleCell1To2(const ByteBuffer& v1) {
  WriteLog("Converting SC1 to SC2");
  ByteBuffer out = InstrumentHead();
  const Record anno = RecordAt(v1, 256);
  const int64_t annoBytes = anno.length - 1 > 1 ? anno.length - 1 : 0;
  out.append(Chunk("ANNO", annoBytes > 0 ? v1.Slice(261, annoBytes) : ByteBuffer{}));
  const Record header = RecordAt(v1, anno.End());
  const int64_t groups = GetWordBE(v1, header.at + 6);
  const bool stereo = GetBE(v1, header.at + 8, 4) == -1;
  out.Write(8, ByteBuffer::FromString(stereo ? "SCsi" : "SCin").span());

  FilpList filp;
  ByteBuffer keyS, keyP, genP, params;
  int64_t keySCount = 0, counter = 0;
  struct Layer {
    int64_t entry;  // offset of the layer's entry in keyP
  };
  std::vector<Layer> layers;  // the first pass's KeyP entries, in order
  size_t secondLayer = 0;
  int64_t at = header.End();
  for (int pass = 0; pass < (stereo ? 2 : 1); ++pass) {
    const Record gen = RecordAt(v1, at);
    if (pass == 0) {
      ByteBuffer g = v1.Slice(gen.at + 6, 60);
      PutBE(g, 58, 240, 2);  // no filter
      if (GetWordBE(g, 38) == 99) PutBE(g, 38, 0, 2);
      genP = Chunk("GenP", g);
    }
    const Record map = RecordAt(v1, gen.End());
    int64_t g = map.at + 6;
    for (int64_t k = 0; k < groups; ++k) {
      const int64_t top = GetWordBE(v1, g);
      std::vector<int64_t> splits;
      while (splits.size() < 16 && GetWordBE(v1, g + 2 + 2 * int64_t(splits.size())) <= 15)
        splits.push_back(GetWordBE(v1, g + 2 + 2 * int64_t(splits.size())));
      const int64_t count = std::max<int64_t>(1, int64_t(splits.size()));
      const int64_t entries = g + 2 + 2 * count;
      const int64_t headAt = int64_t(keyP.size());
      if (pass == 0) {
        AppendBE(keyP, top, 2);
        AppendBE(keyP, GetWordBE(v1, g + 12 * count - 6), 2);
        AppendBE(keyP, 0, 2);
      }
      for (int64_t l = 0; l < count; ++l) {
        const int64_t e = entries + 10 * l;
        if (GetWordBE(v1, e + 2) <= 1) continue;
        if (pass == 0) {
          ByteBuffer p(18);
          PutBE(p, 0, counter++);
          PutBE(p, 4, -1);
          PutBE(p, 8, l == 0 || l >= int64_t(splits.size()) ? 0 : splits[size_t(l)], 2);
          PutBE(p, 10, GetWordBE(v1, e), 2);
          PutBE(p, 12, GetWordBE(v1, e + 4), 2);
          PutBE(p, 14, GetWordBE(v1, e + 6), 2);
          PutBE(p, 16, GetWordBE(v1, e + 8), 2);
          layers.push_back({int64_t(keyP.size())});
          keyP.append(p);
          PutBE(keyP, headAt + 4, GetWordBE(keyP, headAt + 4) + 1, 2);
        } else if (secondLayer < layers.size()) {
          PutBE(keyP, layers[secondLayer++].entry + 4, counter++);
        }
      }
      g += 2 + 12 * count;
    }
    const Record samples = RecordAt(v1, map.End());
    for (int64_t n = 0; n < (samples.length - 2) / 86; ++n) {
      const int64_t e = samples.at + 6 + 86 * n;
      if (v1[e] == 0) continue;
      const ByteBuffer name = v1.Slice(e, 32);
      ByteBuffer s(64);
      PutBE(s, 0, filp.IndexOf(name, GetBE(v1, e + 62, 4), v1.Slice(e + 66, 4)));
      PutBE(s, 4, -1);
      PutBE(s, 8, 1, 2);
      s.Write(18, name.span());
      s.Write(50, v1.View(e + 72, 14));
      keyS.append(s);
      ++keySCount;
    }
    at = samples.End();
    if (pass == 0) {
      static constexpr std::pair<std::string_view, int64_t> kParams[] = {
          {"EnvP", 16}, {"LFOP", 8}, {"Ramp", 2}, {"TrkP", 0}, {"ModP", 8}};
      for (const auto& [tag, size] : kParams) {
        const Record r = RecordAt(v1, at);
        params.append(ParameterChunk(tag, v1, r, size));
        at = r.End();
      }
    }
  }
  out.append(ListChunk("FILP", {filp.count, 68}, 4, filp.entries));
  out.append(ListChunk("KeyS", {keySCount, 64, 0}, 4, keyS));
  out.append(ListChunk("KeyP", {groups, 6, 14}, 2, keyP));
  out.append(genP);
  out.append(params);
  PutBE(out, 4, int64_t(out.size()) - 8);
  return out;
}

namespace {

// The fields of a RIFF chunk made big-endian: sizes, then per chunk kind its fields.
void SwapKeyS(ByteBuffer& c) {
  for (int64_t f = 8; f < 20; f += 4) ReverseBytes(c, f, 4);
  const int64_t count = GetBE(c, 8, 4);
  for (int64_t i = 0; i < count && c.Contains(20 + 64 * i, 64); ++i) {
    const int64_t e = 20 + 64 * i;
    for (const auto& [o, n] : {std::pair{0, 4}, {4, 4}, {8, 2}, {10, 4}, {14, 4}, {50, 4}, {54, 2}, {56, 2},
                               {58, 2}, {60, 2}, {62, 2}})
      ReverseBytes(c, e + o, n);
    // The name loses its extension.
    const int64_t len = std::min<int64_t>(c[e + 18], 31);
    std::string name = c.Slice(e + 19, len).ToString();
    if (const size_t dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
    ByteBuffer field(31);
    field.Write(0, ByteBuffer::FromString(name).span());
    c[e + 18] = uint8_t(name.size());
    c.Write(e + 19, field.span());
  }
}

void SwapKeyP(ByteBuffer& c) {
  for (int64_t f = 8; f < 14; f += 2) ReverseBytes(c, f, 2);
  const int64_t groups = GetWordBE(c, 8);
  int64_t g = 14;
  for (int64_t k = 0; k < groups && c.Contains(g, 6); ++k) {
    for (int64_t f = 0; f < 6; f += 2) ReverseBytes(c, g + f, 2);
    const int64_t layers = GetWordBE(c, g + 4);
    g += 6;
    for (int64_t l = 0; l < layers && c.Contains(g, 18); ++l, g += 18) {
      ReverseBytes(c, g, 4);
      ReverseBytes(c, g + 4, 4);
      for (int64_t f = 8; f < 18; f += 2) ReverseBytes(c, g + f, 2);
    }
  }
}

void SwapWords(ByteBuffer& c) {
  for (int64_t f = 8; f + 2 <= int64_t(c.size()); f += 2) ReverseBytes(c, f, 2);
}

}  // namespace

ByteBuffer ConvertRiffSampleCell(Asker& asker, const std::string& path) {
  const ByteBuffer src = sfio::LoadWhole(path);
  if (src.size() < 12 || src.Slice(0, 4).ToString() != "RIFF") ThrowFormat("not a RIFF SampleCell file", "ConvertRiffSampleCell");
  ByteBuffer ins = InstrumentHead();
  const auto chunk = [&](std::string_view tag) -> ByteBuffer {
    const int64_t at = FindChunk(src, tag, 12, false);
    if (at <= 0) return {};
    const int64_t size = int64_t(GetDWordLE(src, at + 4));
    if (!src.Contains(at, 8 + size)) ThrowFormat("the " + std::string(tag) + " chunk runs past the file", "ConvertRiffSampleCell");
    ByteBuffer c = src.Slice(at, 8 + size);
    ReverseBytes(c, 4, 4);
    return c;
  };
  // The sample paths.
  std::vector<std::string> paths;
  if (const int64_t fp = FindChunk(src, "FPTH", 12, false); fp > 0) {
    const int64_t end = fp + 8 + int64_t(GetDWordLE(src, fp + 4));
    const int64_t count = int64_t(GetDWordLE(src, fp + 8));
    int64_t at = fp + 12;
    for (int64_t i = 0; i < count; ++i) {
      const int64_t len = int64_t(GetDWordLE(src, at));
      if (at + 4 + len > end || !src.Contains(at + 4, len)) ThrowFormat("an FPTH path runs past its chunk", "ConvertRiffSampleCell");
      paths.push_back(xutil::CutNul(src.Slice(at + 4, len).ToString()));
      at += 4 + len;
    }
  }
  ByteBuffer filpEntries;
  const fs::path folder = fs::path(path).parent_path();
  ByteBuffer samples;
  for (size_t i = 0; i < paths.size(); ++i) {
    // A PC path: as written, else the file of that name beside the instrument.
    std::string p = paths[i];
    for (char& c : p)
      if (c == '\\') c = '/';
    const std::string file = StripPath(p);
    fs::path found = fs::path(p).is_absolute() ? fs::path(p) : folder / p;
    std::error_code ec;
    if (!fs::is_regular_file(found, ec)) found = folder / file;
    if (!fs::is_regular_file(found, ec))
      ThrowFormat("the sample " + paths[i] + " of " + path + " was not found", "ConvertRiffSampleCell");
    std::string source = found.string();
    int32_t target = ft::kAif;
    ByteBuffer aif, none;
    const SingleResult r = SingleSampleConvertOrThrow(asker, source, "", 2, target, aif, none);
    if (r.kind != SingleResultKind::kInBuffers) ThrowFormat("the sample " + source + " could not be converted", "ConvertRiffSampleCell");
    const std::string stem = std::filesystem::path(file).stem().string().substr(0, 31);
    samples.append(PrependSampleCellFileID("AIFF", 1000 + int64_t(i), stem, aif));
    ByteBuffer e(68);
    e[0] = 12;
    e.Write(1, ByteBuffer::FromString("Macintosh HD").span());
    PutBE(e, 28, 1000 + int64_t(i));
    e[32] = uint8_t(stem.size());
    e.Write(33, ByteBuffer::FromString(stem).span());
    filpEntries.append(e);
  }
  ByteBuffer anno = chunk("ANNO");
  if (anno.empty()) anno = Chunk("ANNO", {});
  ins.append(anno);
  ins.append(ListChunk("FILP", {int64_t(paths.size()), 68}, 4, filpEntries));
  for (std::string_view tag : {"KeyS", "KeyP", "GenP", "EnvP", "LFOP", "TrkP", "ModP"}) {
    ByteBuffer c = chunk(tag);
    if (c.empty()) continue;
    if (tag == "KeyS") SwapKeyS(c);
    else if (tag == "KeyP") SwapKeyP(c);
    else SwapWords(c);
    ins.append(c);
  }
  PutBE(ins, 4, int64_t(ins.size()) - 8);
  const std::string name = std::filesystem::path(path).stem().string();
  ByteBuffer image(512);
  image.Write(0, ByteBuffer::FromString(name.substr(0, 511)).span());
  image.append(ins);
  WrapSampleCellInstrument(image, name, 512);
  image.append(samples);
  return image;
}

}  // namespace velunor
