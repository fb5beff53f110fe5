#include "formats/reaktor/reaktor_map.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "foundation/error.h"

namespace velunor::reaktor {

namespace {

const char* const kSource = "ReaktorMap";

[[noreturn]] void Truncated(const std::string& what) {
  throw Error(err::kBadFormat, "the sample map ends inside " + what, kSource);
}

void Need(const ByteBuffer& image, int64_t at, int64_t n, const std::string& what) {
  if (!image.Contains(at, n)) Truncated(what);
}

// A length field: not negative and no longer than what follows it.
int32_t Length(const ByteBuffer& image, int64_t at, bool be, const std::string& what) {
  Need(image, at, 4, what);
  const int32_t n = MapInt(image, at, be);
  if (n < 0 || !image.Contains(at + 4, n)) Truncated(what);
  return n;
}

}  // namespace

int32_t MapInt(const ByteBuffer& image, int64_t at, bool bigEndian) {
  return bigEndian ? GetBE(image, at, 4) : GetLE(image, at, 4);
}

float MapFloat(const ByteBuffer& image, int64_t at, bool bigEndian) {
  return bigEndian ? GetFloatBE(image, at) : GetFloatLE(image, at);
}

int64_t ReadNIMapEntry(const ByteBuffer& image, int64_t offset, std::string& path, bool bigEndian) {
  const int32_t n = Length(image, offset, bigEndian, "a file reference");
  const std::string folder = image.Slice(offset + 4, n).ToString();
  const int64_t nameField = offset + 4 + n;
  const int32_t m = Length(image, nameField, bigEndian, "a file reference");
  if (n != 0) path = folder;
  if (m == 0) return nameField + 4;
  const std::string name = image.Slice(nameField + 4, m).ToString();
  path = n == 0 && path.empty() ? name : path + "\\" + name;
  return nameField + 4 + m + 4;
}

ReaktorMapLayout ReadReaktorMapLayout(const ByteBuffer& image) {
  ReaktorMapLayout map;
  Need(image, 0, 24, "its head");
  map.bigEndian = image[0] == 1 || image[3] == 1;
  const bool be = map.bigEndian;
  map.newerHead = image.Slice(8, 9).ToString() == "NIMapFile";
  int64_t pos = 0;
  int64_t stride = 64;
  std::string headPath;
  if (map.newerHead) {
    pos = ReadNIMapEntry(image, 17, headPath, be) + 24;
    Need(image, pos - 4, 4, "its head");
    map.count = MapInt(image, pos - 4, be);
    stride = 92;
  } else {
    map.count = MapInt(image, 8, be);
    pos = ReadNIMapEntry(image, 24, headPath, be);
  }
  // Every entry takes at least its two length fields, the reserved field, a and the zone block.
  if (map.count < 0 || map.count > static_cast<int64_t>(image.size()) / 16)
    throw Error(err::kBadFormat, "the sample map's entry count " + std::to_string(map.count) + " does not fit the file",
                kSource);
  for (int32_t i = 0; i < map.count; ++i) {
    const std::string what = "entry " + std::to_string(i + 1);
    ReaktorMapEntry e;
    e.start = pos;
    e.p0 = ReadNIMapEntry(image, pos, e.path, be);
    {
      // The name as stored (none when its length is 0, whatever the path holds).
      const int64_t nameField = pos + 4 + MapInt(image, pos, be);
      const int32_t m = MapInt(image, nameField, be);
      e.fileName = m == 0 ? std::string() : image.Slice(nameField + 4, m).ToString();
    }
    Need(image, e.p0, 4, what);
    e.blockLength = MapInt(image, e.p0, be);
    e.p = e.p0 + 4;
    if (e.blockLength < 0 || !image.Contains(e.p, int64_t{e.blockLength} + stride)) Truncated(what);
    const int64_t zone = e.p + e.blockLength;
    e.newer = image.Slice(zone, 4).ToString() == "entr";
    e.lowKey = MapInt(image, zone, be);
    if (e.blockLength != 0) {
      if (e.blockLength < 24) Truncated(what + "'s sample block");
      const int32_t frames = MapInt(image, e.p, be);
      e.channels = MapInt(image, e.p + 4, be);
      e.rate = MapInt(image, e.p + 8, be);
      e.layoutFlag = MapInt(image, e.p + 12, be);
      if (frames < 0) Truncated(what + "'s sample block");
      if (e.channels != 1 && e.channels != 2)
        throw Error(err::kBadFormat, what + " of the sample map has " + std::to_string(e.channels) + " channels",
                    kSource);
      e.dataStart = e.p + 24;
      // No more frames than the bytes of the map hold.
      const int64_t held = (static_cast<int64_t>(image.size()) - e.dataStart) / 4 / e.channels;
      e.frames = static_cast<int32_t>(std::min<int64_t>(frames, std::max<int64_t>(held, 0)));
    }
    map.entries.push_back(std::move(e));
    pos = zone + stride;
  }
  return map;
}

ReaktorZoneValues ReadReaktorZoneValues(const ByteBuffer& image, const ReaktorMapEntry& e, bool be) {
  ReaktorZoneValues v;
  const int64_t q = e.p + e.blockLength - 24;
  auto at = [&](int64_t off) {
    Need(image, q + off, 4, "a zone block");
    return MapInt(image, q + off, be);
  };
  // Both records hold the pan as a float and, further on, six words in a row from first: reverse, loop
  // count, alternating, release loop, loop start and loop end.
  auto pan = [&](int64_t off) {
    Need(image, q + off, 4, "a zone block");
    v.pan = MapFloat(image, q + off, be);
  };
  auto loops = [&](int64_t first) {
    int32_t* const words[] = {&v.reverse, &v.loopCount, &v.alternating, &v.releaseLoop, &v.loopStart, &v.loopEnd};
    for (int32_t* w : words) *w = at(first), first += 4;
  };
  if (e.newer) {
    const int32_t offset = at(56);
    v.keysGiven = v.velocitiesGiven = v.pointsGiven = true;
    v.lowKey = static_cast<int32_t>(std::clamp<int64_t>(int64_t{offset} + at(36), INT32_MIN, INT32_MAX));
    v.highKey = static_cast<int32_t>(std::clamp<int64_t>(int64_t{offset} + at(40), INT32_MIN, INT32_MAX));
    v.lowVel = at(44);
    v.highVel = at(48);
    v.rootKey = at(52);
    pan(68);
    v.sampleStart = at(72);
    v.sampleEnd = at(76);
    loops(80);
  } else {
    // The older zone record: root key at P + a + 4, the loop count at + 36 and the loop points at + 48 and
    // + 52, the fields between them in the same record.
    v.rootKey = at(28);
    pan(44);
    loops(56);
  }
  return v;
}

ByteBuffer ReaktorSamplePcm16(const ByteBuffer& image, const ReaktorMapEntry& e, bool be) {
  const int64_t frames = e.frames, channels = e.channels;
  ByteBuffer pcm(static_cast<size_t>(frames * channels * 2));
  if (frames == 0) return pcm;
  Need(image, e.dataStart, frames * channels * 4, "a sample block");
  const bool split = channels == 2 && e.layoutFlag == 0;
  for (int64_t f = 0; f < frames; ++f)
    for (int64_t c = 0; c < channels; ++c) {
      const int64_t source = split ? c * frames + f : f * channels + c;
      const float x = MapFloat(image, e.dataStart + 4 * source, be);
      const double scaled = std::isnan(x) ? 0.0 : std::trunc(static_cast<double>(x) * 32768.0);
      PutLE(pcm, 2 * (f * channels + c), static_cast<int64_t>(std::clamp(scaled, -32768.0, 32767.0)), 2);
    }
  return pcm;
}

// ---- Writing --------------------------------------------------------------------------------------------

ReaktorMapBuilder::ReaktorMapBuilder(bool bigEndian) : bigEndian_(bigEndian) {}

void ReaktorMapBuilder::Int(int64_t value) {
  const size_t at = bytes_.size();
  bytes_.resize(at + 4);
  if (bigEndian_) PutBE(bytes_, static_cast<int64_t>(at), value, 4);
  else PutLE(bytes_, static_cast<int64_t>(at), value, 4);
}

void ReaktorMapBuilder::Float(float value) { Int(static_cast<int64_t>(std::bit_cast<uint32_t>(value))); }

void ReaktorMapBuilder::Reference(const std::string& folder, const std::string& name) {
  Int(static_cast<int64_t>(folder.size()));
  bytes_.append(ByteBuffer::FromString(folder));
  Int(static_cast<int64_t>(name.size()));
  if (name.empty()) return;  // the reference ends at an empty name, as ReadNIMapEntry reads it
  bytes_.append(ByteBuffer::FromString(name));
  Int(0);
}

void ReaktorMapBuilder::Head(const std::string& folder, const std::string& mapName) {
  headWritten_ = true;
  for (int64_t v : {int64_t{bigEndian_ ? 1 : 0}, int64_t{200}, int64_t{0}, int64_t{1}, int64_t{1}, int64_t{0}}) Int(v);
  Reference(folder, mapName);
}

void ReaktorMapBuilder::Entry(const std::string& folder, const std::string& name, int32_t rate,
                              const std::vector<int16_t>& samples, const std::array<int32_t, 20>& zone) {
  Reference(folder, name);
  const int64_t frames = static_cast<int64_t>(samples.size());
  for (int64_t v : {frames * 4 + 40, frames, int64_t{1}, int64_t{rate}, int64_t{0}, int64_t{32}, int64_t{1}}) Int(v);
  bytes_.reserve(bytes_.size() + samples.size() * 4 + 80);
  for (int16_t s : samples) Float(static_cast<float>(s) / 32768.0f);
  for (int32_t v : zone) Int(v);
  ++entries_;
}

const ByteBuffer& ReaktorMapBuilder::Finish() {
  if (!headWritten_) return bytes_;
  if (bigEndian_) PutBE(bytes_, 8, entries_, 4);
  else PutLE(bytes_, 8, entries_, 4);
  return bytes_;
}

}  // namespace velunor::reaktor
