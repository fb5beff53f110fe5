/*
 * Works on a HALion image in place, by absolute byte offsets and without a parsed copy. The
 * readers find a sample chunk's two strings, and as those vary in length, the offset behind them
 * is the base for field codes of 256 and above. The writers resize the byte vector first and renew
 * the stored lengths afterwards, so offsets behind the edited spot no longer hold once a call has
 * changed a length.
 */
#include "formats/soft/halion_chunks.h"

#include <algorithm>

namespace velunor {

namespace {

int64_t StringsStart(const ByteBuffer& image, int64_t chunk) {
  return image[chunk + 16] == 255 ? chunk + 86 : chunk + 16;
}

// Bytes from pos up to the first NUL, at most limit; len receives the count read before the NUL.
std::string CString(const ByteBuffer& image, int64_t pos, int64_t limit, int64_t& len) {
  std::string s;
  // Stops at the image's end as well as at limit, so len alone does not tell whether a NUL was
  // found; SetHALionSamplePath therefore looks at the byte itself.
  for (len = 0; len < limit && image.Contains(pos + len, 1) && image[pos + len] != 0; ++len)
    s.push_back(static_cast<char>(image[pos + len]));
  return s;
}

std::string Trimmed(std::string s, bool left) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  if (left) s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
  return s;
}

// Takes both lengths from the image as it stands, so it must run after the last byte is added: an
// image of 1000 bytes stores 1000 at 4 and 940 at 56.
void FixHead(ByteBuffer& image) {
  PutBE(image, 4, static_cast<int64_t>(image.size()));
  PutBE(image, 56, static_cast<int64_t>(image.size()) - kHalionFirstChunk);
}

constexpr int64_t kPathLimit = 1024, kNameLimit = 256;

}  // namespace

int64_t SkipHALionSampleStrings(const ByteBuffer& image, int64_t chunk) {
  std::string path, name;
  return ReadHALionSampleStrings(image, chunk, path, name);
}

std::string GetHALionSamplePath(const ByteBuffer& image, int64_t chunk) {
  int64_t len = 0;
  return Trimmed(CString(image, StringsStart(image, chunk), kNameLimit, len), true);
}

int32_t GetHALionVersion(const ByteBuffer& image, int64_t chunk) {
  const int32_t code = GetBE(image, chunk + 8);
  return code > 4111 ? 2 : code == 4111 ? 1 : 0;
}

// Two sections hold a count followed by 24-byte points, so every offset behind them depends on
// those counts. With base 1000, 3 points counted at 1068 and 2 at 1184, code 9 gives 1144, code 10
// gives 1236, code 3 gives 1426, and code 5 gives 1828 in version 1 or 1876 in version 2.
int64_t GetHALionFieldOffset(const ByteBuffer& image, int64_t chunk, int32_t version, int32_t code) {
  int64_t base = chunk;
  if (code >= 256) {
    base = SkipHALionSampleStrings(image, chunk);
    code -= 256;
  }
  // Code 256 has become 0 by now and gives the end of the strings; so does any higher code in a
  // version 0 chunk.
  if (version <= 0 || code == 0) return base;
  const int64_t s1 = base + 68;
  if (code == 1) return s1;
  const int64_t s9 = base + 72 + 24 * static_cast<int64_t>(GetBE(image, s1));
  if (code == 9) return s9;
  const int64_t s2 = s9 + 40;
  if (code == 2) return s2;
  const int64_t s10 = s9 + 44 + 24 * static_cast<int64_t>(GetBE(image, s2));
  if (code == 10) return s10;
  if (code == 4) return s10 + 336;
  const int64_t s3 = s10 + 190;
  if (code == 3) return s3;
  const int64_t s5 = s3 + (version == 1 ? 402 : 450);
  if (code == 5) return s5;
  if (code == 6) return s5 + 26;
  if (code == 7) return s5 + 318;
  return s5 + 392;
}

namespace {

constexpr int32_t kModSources[12] = {7, 8, 9, 10, 14, 18, 3, 19, 4, 20, 5, 21};

}  // namespace

int32_t GetHALionModIndex(int32_t source) {
  for (int32_t k = 0; k < 12; ++k)
    if (kModSources[k] == source) return k;
  return -1;
}

bool MatchHALionModIndex(int32_t slot, int32_t source) {
  // Without the test for slot >= 0, slot -1 would match every unlisted source, because the lookup
  // gives -1 for those.
  return source != 14 && source != 18 && slot >= 0 && GetHALionModIndex(source) == slot;
}

int64_t ReadHALionSampleStrings(const ByteBuffer& image, int64_t chunk, std::string& path, std::string& name) {
  const int64_t start = StringsStart(image, chunk);
  int64_t pathLen = 0, nameLen = 0;
  path = CString(image, start, kPathLimit, pathLen);
  name = CString(image, start + pathLen + 1, kNameLimit, nameLen);
  path = Trimmed(path, true);
  name = Trimmed(name, false);
  const size_t bs = path.find('\\');
  // "C:\Samples" has its first backslash at index 2 and stays as it is; "Disk\Samples" has it at 4
  // and becomes "Disk:Samples".
  if (bs != std::string::npos && bs > 2) std::replace(path.begin(), path.end(), '\\', ':');
  // Uses the lengths counted before trimming, since the trimmed strings may be shorter than the
  // bytes they take up in the image.
  return start + pathLen + 1 + nameLen + 1;
}

bool SetHALionSamplePath(ByteBuffer& image, int64_t chunk, const std::string& path) {
  const int64_t start = StringsStart(image, chunk);
  image.Check(start, 0);  // a path field that starts past the end (the 255 marker near the end) has no place
  int64_t oldLen = 0;
  CString(image, start, kPathLimit, oldLen);
  // The old path ends within what the reader reads, or the chunk is damaged and stays as it is.
  if (!(oldLen < kPathLimit && image.Contains(start + oldLen, 1) && image[start + oldLen] == 0)) return false;
  // The NUL counts on both sides: replacing 10 characters by 14 cuts 11 bytes, inserts 15 and
  // raises the chunk's size by 4.
  const int64_t cut = oldLen + 1;
  std::vector<uint8_t> bytes(path.begin(), path.end());
  bytes.push_back(0);
  auto& v = image.vec();
  if (static_cast<int64_t>(bytes.size()) == cut) {
    std::copy(bytes.begin(), bytes.end(), v.begin() + start);
    return true;
  }
  v.erase(v.begin() + start, v.begin() + start + cut);
  v.insert(v.begin() + start, bytes.begin(), bytes.end());
  PutBE(image, chunk + 4, GetBE(image, chunk + 4) + static_cast<int64_t>(bytes.size()) - cut);
  PutBE(image, 4, static_cast<int64_t>(image.size()));
  return true;
}

void SetHALionProgramPath(ByteBuffer& image, const std::string& programPath) {
  int64_t pos = kHalionFirstChunk, harp = -1;
  while (image.Contains(pos, 8)) {
    if (image[pos] == 'H' && image[pos + 1] == 'a' && image[pos + 2] == 'r' && image[pos + 3] == 'p') {
      harp = pos;
      break;
    }
    // The size is taken as unsigned and added in 64 bits, so each step moves forward by at least 8
    // and the walk ends.
    pos += static_cast<uint32_t>(GetBE(image, pos + 4)) + int64_t{8};
  }
  auto& v = image.vec();
  if (harp < 0) {
    const char tag[] = {'H', 'a', 'r', 'p'};
    v.insert(v.end(), tag, tag + 4);
    const int64_t sizeAt = static_cast<int64_t>(v.size());
    v.resize(v.size() + 4);
    PutBE(image, sizeAt, static_cast<int64_t>(programPath.size()) + 1);
  } else {
    // Keeps the tag and size field and drops everything behind them, the old path as well as any
    // chunk that follows.
    v.resize(static_cast<size_t>(harp + 8));
    PutBE(image, harp + 4, static_cast<int64_t>(programPath.size()));
  }
  v.insert(v.end(), programPath.begin(), programPath.end());
  v.push_back(0);
  if (v.size() % 2) v.push_back(0);
  FixHead(image);
}

}  // namespace velunor
