#include "formats/soft/exs_chunks.h"

#include <algorithm>
#include <filesystem>

#include "foundation/filetypes.h"
#include "samples/reader.h"
#include "samples/sampleinfo.h"

namespace velunor {

namespace {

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

void PutField(ByteBuffer& image, int64_t pos, int64_t n, const std::string& text) {
  auto field = image.MutableView(pos, n);
  std::fill(field.begin(), field.end(), 0);
  std::copy(text.begin(), text.end(), field.begin());
}

}  // namespace

bool ExsLittleEndian(const ByteBuffer& image) { return !image.empty() && image[0] == 1; }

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
  if (type <= 0 || type > 3 || !image.Contains(88 + 4 * (type - 1), 4)) return 0;
  if (ExsGet(image, 88 + 4 * (type - 1)) == 0) return 0;
  int64_t pos = 0;
  while (image.Contains(pos, kExsHeadSize)) {
    const int t = image[pos + 3];
    const int64_t step = static_cast<uint32_t>(ExsGet(image, pos + 4)) + int64_t{kExsHeadSize};
    if (t == type) {
      for (int32_t i = 0; i < index && image.Contains(pos, kExsHeadSize); ++i)
        pos += static_cast<uint32_t>(ExsGet(image, pos + 4)) + int64_t{kExsHeadSize};
      return pos;
    }
    if (t > type) return pos;
    pos += step;
  }
  return pos;
}

std::string GetEXSSamplePath(const ByteBuffer& image, int64_t chunk, std::string& name) {
  std::string folder = FieldText(image, chunk + kExsFolderField, kExsFolderSize);
  name = FieldText(image, chunk + kExsNameField, kExsNameSize);
  const bool mac = folder.find(':') != std::string::npos && folder.find('\\') == std::string::npos &&
                   folder.find('/') == std::string::npos;
  if (!folder.empty() && !mac && folder.back() != '\\' && folder.back() != '/')
    folder.push_back(folder.front() == '/' ? '/' : '\\');
  return folder + name;
}

bool SetEXSSampleFields(ByteBuffer& image, int64_t chunk, const std::string& folder, const std::string& name) {
  if (folder.size() > static_cast<size_t>(kExsFolderSize) || name.size() > static_cast<size_t>(kExsNameSize))
    return false;
  image.Check(chunk + kExsFolderField, kExsFolderSize);
  PutField(image, chunk + kExsNameField, kExsNameSize, name);
  PutField(image, chunk + kExsFolderField, kExsFolderSize, folder);
  return true;
}

bool UpdateEXSSampleFormat(ByteBuffer& image, int64_t chunk, const std::string& samplePath) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(samplePath, ec)) return false;
  SampleInfo info;
  int32_t type = -1, pos = 0;
  if (!GetWAVInfo(samplePath, ByteBuffer{}, info, type, pos)) return false;
  image.Check(chunk, 120);
  ExsPut(image, chunk + 84, info.DataStart);
  ExsPut(image, chunk + 88, info.DataSize);
  ExsPut(image, chunk + 92, info.SampleRate);
  ExsPut(image, chunk + 96, info.Bits);
  ExsPut(image, chunk + 100, info.Channels);
  ExsPut(image, chunk + 104, info.Channels);
  const bool le = ExsLittleEndian(image);
  const char* tag = nullptr;
  if (type == ft::kWav) tag = le ? "EVAW" : "WAVE";
  else if (type == ft::kAif || type == ft::kAiffLong) tag = le ? "FFIA" : "AIFF";
  if (tag) std::copy(tag, tag + 4, image.MutableView(chunk + 112, 4).begin());
  ExsPut(image, chunk + 116, static_cast<int64_t>(std::filesystem::file_size(samplePath, ec)));
  return true;
}

}  // namespace velunor
