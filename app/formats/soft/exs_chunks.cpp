/*
 * Reads and edits EXS24 instruments in place, addressing chunks by byte offset in the image.
 * ExsGet and ExsPut take the byte order from the image at each call, so callers needn't carry it.
 * FindEXSChunk walks from chunk to chunk by size; ReadEXSChunkTable turns its results into first
 * offsets and strides, from which the sample listing computes chunks by index. The functions that
 * update a sample chunk read the sample file first and write afterwards. Looking up the parameters
 * can append a chunk, which leaves earlier offsets valid because it goes at the end.
 */
#include "formats/soft/exs_chunks.h"

#include <algorithm>
#include <filesystem>

#include "formats/soft/exs_params.h"
#include "foundation/filetypes.h"
#include "samples/reader.h"
#include "samples/sampleinfo.h"

namespace velunor {

namespace {

// Stops at n bytes, at a NUL or at the image's end, whichever comes first, so a full field without
// a NUL is read whole.
std::string FieldText(const ByteBuffer& image, int64_t pos, int64_t n) {
  std::string s;
  for (int64_t i = 0; i < n && image.Contains(pos + i, 1); ++i) {
    const char c = static_cast<char>(image[pos + i]);
    if (c == '\0') break;
    s.push_back(c);
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Clears the whole field first so that no tail of a longer old name survives. The copy isn't
// limited to n; SetEXSSampleFields tests the lengths beforehand.
void PutField(ByteBuffer& image, int64_t pos, int64_t n, const std::string& text) {
  auto field = image.MutableView(pos, n);
  std::fill(field.begin(), field.end(), 0);
  std::copy(text.begin(), text.end(), field.begin());
}

}  // namespace

int32_t ExsByteOrder(const ByteBuffer& image) {
  if (image.empty()) return -1;
  if (image[0] == 1) return 0;
  if (image[0] == 0) return 1;
  if (!image.Contains(16, 4)) return -1;
  const std::string tag(reinterpret_cast<const char*>(image.View(16, 4).data()), 4);
  return tag == "TBOS" ? 0 : tag == "SOBT" ? 1 : -1;
}

// Also false for an image that isn't EXS24, so ExsGet and ExsPut treat such data as big-endian.
bool ExsLittleEndian(const ByteBuffer& image) { return ExsByteOrder(image) == 0; }

int32_t ExsGet(const ByteBuffer& image, int64_t pos) {
  return ExsLittleEndian(image) ? GetLE(image, pos) : GetBE(image, pos);
}

void ExsPut(ByteBuffer& image, int64_t pos, int64_t value) {
  if (ExsLittleEndian(image)) PutLE(image, pos, value);
  else PutBE(image, pos, value);
}

int32_t ExsSampleCount(const ByteBuffer& image) {
  return image.Contains(96, 4) ? ExsGet(image, 96) : 0;
}

int64_t FindEXSChunk(const ByteBuffer& image, int32_t index, int32_t type) {
  // The counts stand in type order from 88: zones 88, groups 92, samples 96, parameters 100. Type
  // 0 has no count and gives 0.
  if (type <= 0 || type > 4 || !image.Contains(88 + 4 * (type - 1), 4)) return 0;
  if (ExsGet(image, 88 + 4 * (type - 1)) == 0) return 0;
  int64_t pos = 0;
  while (image.Contains(pos, kExsHeadSize)) {
    const int t = image[pos + 3];
    // The size is taken as unsigned, so each step is at least 84 bytes forward and the walk must
    // end.
    const int64_t step = static_cast<uint32_t>(ExsGet(image, pos + 4)) + int64_t{kExsHeadSize};
    if (t == type) {
      // The hops don't look at the type again: with data sizes of 96, index 2 lands 2 * 180 = 360
      // bytes on, whatever is there.
      for (int32_t i = 0; i < index && image.Contains(pos, kExsHeadSize); ++i)
        pos += static_cast<uint32_t>(ExsGet(image, pos + 4)) + int64_t{kExsHeadSize};
      return pos;
    }
    // Types ascend, so a higher one proves the wanted type absent. A nonzero result therefore
    // doesn't prove that the type was found.
    if (t > type) return pos;
    pos += step;
  }
  // The place where the walk ran out, which may be past the image's end; test it before reading
  // there.
  return pos;
}

std::string GetEXSSamplePath(const ByteBuffer& image, int64_t chunk, std::string& name) {
  std::string folder = FieldText(image, chunk + kExsFolderField, kExsFolderSize);
  name = FieldText(image, chunk + kExsNameField, kExsNameSize);
  // "Disk:Kit:" counts as a Macintosh folder and is joined as it stands, while "C:\Kit" has a
  // backslash and does not.
  const bool mac = folder.find(':') != std::string::npos && folder.find('\\') == std::string::npos &&
                   folder.find('/') == std::string::npos;
  // The added separator follows the folder's first character: "/Vol/Kit" gets "/", "D:\Kit" gets
  // "\".
  if (!folder.empty() && !mac && folder.back() != '\\' && folder.back() != '/')
    folder.push_back(folder.front() == '/' ? '/' : '\\');
  return folder + name;
}

bool SetEXSSampleFields(ByteBuffer& image, int64_t chunk, const std::string& folder, const std::string& name) {
  // Both lengths are tested before either field is written, so a refusal leaves the chunk as it
  // was.
  if (folder.size() > static_cast<size_t>(kExsFolderSize) || name.size() > static_cast<size_t>(kExsNameSize))
    return false;
  // The folder field ends at 164 + 256 = 420, beyond the name field's end at 84, so this one check
  // covers both.
  image.Check(chunk + kExsFolderField, kExsFolderSize);
  PutField(image, chunk + kExsNameField, kExsNameSize, name);
  PutField(image, chunk + kExsFolderField, kExsFolderSize, folder);
  return true;
}

int64_t FindEXSParamsChunk(ByteBuffer& image) {
  image.Check(0, 104);
  if (ExsGet(image, 100) != 0) return FindEXSChunk(image, 0, 4);
  const ByteBuffer chunk = NewEXSDefaultParams().ReadChunk(!ExsLittleEndian(image));
  // The old size is the new chunk's offset. Parameters are the highest type, so adding them at the
  // end keeps the ascending order.
  const auto at = static_cast<int64_t>(image.size());
  image.append(chunk);
  // Without this count the next lookup would append another default chunk.
  ExsPut(image, 100, 1);
  return at;
}

ExsChunkTable ReadEXSChunkTable(ByteBuffer& image) {
  ExsChunkTable t;
  image.Check(0, 104);
  t.zones = ExsGet(image, 88);
  t.groups = ExsGet(image, 92);
  t.samples = ExsGet(image, 96);
  t.firstZone = FindEXSChunk(image, 0, 1);
  t.firstGroup = FindEXSChunk(image, 0, 2);
  t.firstSample = FindEXSChunk(image, 0, 3);
  t.params = FindEXSParamsChunk(image);
  // One stride serves all chunks of a type, so they are taken to be equally long: a data size of
  // 96 gives 180. 0 means that there is no usable first chunk.
  auto stride = [&](int64_t chunk) {
    return chunk > 0 && image.Contains(chunk + 4, 4) ? static_cast<uint32_t>(ExsGet(image, chunk + 4)) + int64_t{kExsHeadSize}
                                                     : int64_t{0};
  };
  t.zoneStride = stride(t.firstZone);
  t.groupStride = stride(t.firstGroup);
  t.sampleStride = stride(t.firstSample);
  return t;
}

bool SetEXSSamplePath(ByteBuffer& image, int64_t chunk, const std::string& path) {
  size_t cut = path.rfind('\\');
  if (cut == std::string::npos) cut = path.rfind(':');
  if (cut == std::string::npos) cut = path.rfind('/');
  // The separator stays with the folder: "C:\Kit\a.wav" splits at 7 into "C:\Kit\" and "a.wav". A
  // path without one leaves the folder empty.
  const size_t split = cut == std::string::npos ? 0 : cut + 1;
  return SetEXSSampleFields(image, chunk, path.substr(0, split), path.substr(split));
}

namespace {

// The header of an existing sample file: false when there is none or it cannot be read. Checks that the
// sample chunk's format fields lie inside the image.
bool SampleFileInfo(const ByteBuffer& image, int64_t chunk, const std::string& path, SampleInfo& info,
                    int32_t& type) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  int32_t pos = 0;
  type = -1;
  if (!GetWAVInfo(path, ByteBuffer{}, info, type, pos)) return false;
  // 120 bytes reach to the end of the file size at 116, the last field the callers write.
  image.Check(chunk, 120);
  return true;
}

}  // namespace

bool RelinkEXSSample(ByteBuffer& image, int64_t chunk, const std::string& path) {
  SampleInfo info;
  int32_t type = -1;
  // The file is read before the path is stored, so a missing file leaves the old link intact.
  // Rate, bits and channels are left to UpdateEXSSampleFormat.
  if (!SampleFileInfo(image, chunk, path, info, type) || !SetEXSSamplePath(image, chunk, path)) return false;
  std::error_code ec;
  ExsPut(image, chunk + 84, info.DataStart);
  ExsPut(image, chunk + 88, info.DataSize);
  ExsPut(image, chunk + 116, static_cast<int64_t>(std::filesystem::file_size(path, ec)));
  return true;
}

// Bit 8 of the zone's byte 84 turns on its own range, which narrows the group's: group 0..100 and
// zone 64..127 give 64..100, and a fade of 10 makes it 54..110.
void GetEXSVelocityRange(const ByteBuffer& image, int64_t zone, int64_t group, int32_t fade, int32_t& low,
                         int32_t& high) {
  const bool own = (image[zone + 84] & 8) != 0;
  if (group > 0) {
    low = image[group + 89];
    high = image[group + 90];
    if (own) {
      low = std::max<int32_t>(low, image[zone + 93]);
      high = std::min<int32_t>(high, image[zone + 94]);
    }
  } else if (own) {
    low = image[zone + 93];
    high = image[zone + 94];
  } else {
    low = 0;
    high = 127;
  }
  low = std::clamp(low - fade, 0, 127);
  high = std::clamp(high + fade, 0, 127);
  // Ranges that don't meet shrink to one velocity: group 0..40 with zone 80..127 and no fade gives
  // 80..80.
  if (high < low) high = low;
}

namespace {

// first + stride * index for an index among count chunks that starts inside the image, else 0.
int64_t ChunkOfIndex(const ByteBuffer& image, int64_t first, int64_t stride, int32_t index, int32_t count) {
  if (index < 0 || index >= count || first <= 0 || stride <= 0) return 0;
  const auto size = static_cast<int64_t>(image.size());
  // Dividing bounds the index before it is multiplied. With first 264, stride 180 and size 1000
  // the limit is 4, so index 5 gives 0.
  if (index > (size - first) / stride) return 0;
  return first + stride * index;
}

}  // namespace

std::vector<ExsSampleRow> ListEXSOrHALionSamples(ByteBuffer& image, int32_t fileType) {
  std::vector<ExsSampleRow> rows;
  if (fileType == ft::kExs24) {
    const ExsChunkTable t = ReadEXSChunkTable(image);
    for (int64_t i = 0; i < t.zones; ++i) {
      const int64_t zone = t.firstZone + t.zoneStride * i;
      // A stride of 0 would list the same chunk again and again. The 180 bytes take in the two
      // indexes at 172 and 176, and once a zone doesn't fit, later ones can't either.
      if (t.zoneStride <= 0 || !image.Contains(zone, 180)) break;
      const int32_t groupIndex = ExsGet(image, zone + 172);
      const int32_t sampleIndex = ExsGet(image, zone + 176);
      // A negative group index is a zone without a group; an index past the stored chunks points nowhere (0).
      const int64_t group = ChunkOfIndex(image, t.firstGroup, t.groupStride, groupIndex, t.groups);
      const int64_t sample = ChunkOfIndex(image, t.firstSample, t.sampleStride, sampleIndex, t.samples);
      // The sample index is kept as stored even when its chunk offset is 0.
      rows.push_back({1, zone, group, sampleIndex, sample, 0, 1});
    }
  } else if (fileType == ft::kHalionProgram) {
    // HALion chunks have an 8-byte head with a big-endian size at 4, independent of the EXS byte
    // order.
    for (int64_t pos = 60; pos < static_cast<int64_t>(image.size()) - 6 && image.Contains(pos, 8);
         pos += static_cast<uint32_t>(GetBE(image, pos + 4)) + int64_t{8}) {
      if (image[pos] == 'H' && image[pos + 1] == 'a' && image[pos + 2] == 'S' && image[pos + 3] == 'm')
        rows.push_back({1, pos, 0, static_cast<int64_t>(rows.size()), 0, 0, 1});
    }
  }
  return rows;
}

bool UpdateEXSSampleFormat(ByteBuffer& image, int64_t chunk, const std::string& samplePath) {
  SampleInfo info;
  int32_t type = -1;
  if (!SampleFileInfo(image, chunk, samplePath, info, type)) return false;
  std::error_code ec;
  ExsPut(image, chunk + 84, info.DataStart);
  ExsPut(image, chunk + 88, info.DataSize);
  ExsPut(image, chunk + 92, info.SampleRate);
  ExsPut(image, chunk + 96, info.Bits);
  ExsPut(image, chunk + 100, info.Channels);
  ExsPut(image, chunk + 104, info.Channels);
  // The type tag is stored like a number, so its letters are reversed in a little-endian image. A
  // file of another type leaves the old tag in place.
  const bool le = ExsLittleEndian(image);
  const char* tag = nullptr;
  if (type == ft::kWav) tag = le ? "EVAW" : "WAVE";
  else if (type == ft::kAif || type == ft::kAiffLong) tag = le ? "FFIA" : "AIFF";
  if (tag) std::copy(tag, tag + 4, image.MutableView(chunk + 112, 4).begin());
  ExsPut(image, chunk + 116, static_cast<int64_t>(std::filesystem::file_size(samplePath, ec)));
  return true;
}

}  // namespace velunor
