/*
 * Reads the raw structures of Kurzweil disks and files: directory entries, objects, segments,
 * keymap entries and the tuning of zones. The functions keep no state and work on byte offsets
 * into an image, so the caller answers for offsets that lie inside it. An object's head gives its
 * length, type, ID and body, and the sample functions build on these to find channel headers,
 * rates and data starts. SetKurzweilHeadName is the one function here that changes the image.
 */
#include "formats/kurzweil/krz_file.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/paths.h"
#include "foundation/textfields.h"

namespace velunor::kurzweil {

namespace {

bool IsKurzweilExtension(std::string_view ext) { return ext == "KRZ" || ext == "K25" || ext == "K26" || ext == "MAC"; }

// High nibble of a byte: 0..8 as they are, 9..15 as -7..-1.
int32_t Nibble(const ByteBuffer& b, int64_t at) {
  // Only the upper four bits count: 0x80 gives 8, 0x90 gives -7 and 0xF0 gives -1.
  const int32_t n = b[at] >> 4;
  return n <= 8 ? n : n - 16;
}

}  // namespace

// ---- Directory entries ------------------------------------------------------------------------------------

bool IsKurzweilDirEntry(const ByteBuffer& dir, int64_t entry) {
  const uint8_t first = dir[entry];
  // This drops the end mark 0 and deleted entries, which begin with 229, together with names that
  // do not start in plain ASCII.
  if (first < 32 || first >= 128) return false;
  // The FAT attribute bits for volume label (8), system (4) and hidden (2).
  if (dir[entry + 11] & (8 | 4 | 2)) return false;
  const std::string text = BytesToText(dir, entry, 16);
  if (text == "." || text == "..") return false;
  // Folders carry size 0 in FAT, so an entry without a size passes as a folder whatever its
  // extension is.
  if (GetLE(dir, entry + 28) <= 0) return true;
  return IsKurzweilExtension(dir.Slice(entry + 8, 3).ToString());
}

// Stricter than IsKurzweilDirEntry: folders fail for want of a size, and the four bytes at +22
// must match exactly.
bool IsKurzweilFileEntry(const ByteBuffer& dir, int64_t entry) {
  return GetLE(dir, entry + 28) > 0 && GetDWordLE(dir, entry + 22) == 0x107C9CAE && dir[entry] != 229 &&
         IsKurzweilExtension(dir.Slice(entry + 8, 3).ToString()) && (dir[entry + 11] & (2 | 4)) == 0;
}

std::string GetKurzweilEntryName(const ByteBuffer& dir, int64_t entry) {
  std::string text = dir.Slice(entry, 11).ToString();
  for (char& c : text)
    if (c == 0) c = ' ';
  // A file "BASS    KRZ" becomes "BASS.krz". A folder keeps all 11 characters with their padding,
  // which FindKurzweilEntry therefore trims before comparing.
  if (GetLE(dir, entry + 28) > 0) {
    std::string stem = text.substr(0, 8);
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    return stem + "." + LowerAscii(text.substr(8, 3));
  }
  return text;
}

int64_t FindKurzweilEntry(const ByteBuffer& dir, std::string_view name) {
  const std::string want = LowerAscii(name);
  for (int64_t at = 0; at + 32 <= static_cast<int64_t>(dir.size()); at += 32) {
    // A first byte of 0 marks the end of a FAT directory; what follows may be stale.
    if (dir[at] == 0) break;
    if (!IsKurzweilDirEntry(dir, at)) continue;
    std::string have = GetKurzweilEntryName(dir, at);
    if (GetLE(dir, at + 28) <= 0)
      while (!have.empty() && have.back() == ' ') have.pop_back();
    if (LowerAscii(have) == want) return at;
  }
  return -1;
}

// Longer names are cut to 8 characters and shorter ones padded: "PIANO" gives "PIANO   KRZ", the
// 11-byte form of a directory entry without a dot.
void SetKurzweilHeadName(ByteBuffer& image, int64_t offset, std::string_view name) {
  std::string field(name.substr(0, std::min<size_t>(8, name.size())));
  field.resize(8, ' ');
  TextToBytes(image, offset, 11, 1, field + "KRZ");
}

// ---- Objects -------------------------------------------------------------------------------------------------

int32_t ObjectEnd(const ByteBuffer& image) { return GetBE(image, 4); }
// Type and ID share the word at +4, the upper six bits for the type and the lower ten for the ID.
// The word 0x9AC8 holds type 0x98 and ID 712.
int32_t ObjectType(const ByteBuffer& image, int64_t object) { return image[object + 4] & 0xFC; }
int32_t ObjectId(const ByteBuffer& image, int64_t object) { return GetWordBE(image, object + 4) & 0x3FF; }
// Widened before the sign is turned, since the lowest 32-bit value has no positive counterpart in
// 32 bits.
int64_t ObjectLength(const ByteBuffer& image, int64_t object) { return -int64_t{GetBE(image, object)}; }
// The offset counts from its own position at +8, so a stored 20 puts the body 28 bytes after the
// object start.
int64_t ObjectBody(const ByteBuffer& image, int64_t object) { return object + 8 + GetIntBE(image, object + 8); }
std::string ObjectName(const ByteBuffer& image, int64_t object) { return BytesToText(image, object + 10, 18); }

int64_t FindKurzweilObject(const ByteBuffer& image, int32_t type, int32_t id) {
  // 0 can stand for "not found" because the file's PRAM header lies there, never an object.
  int64_t found = 0;
  ForEachKurzweilObject(image, [&](int64_t at) {
    if (ObjectType(image, at) == type && ObjectId(image, at) == id) {
      found = at;
      return false;
    }
    return true;
  });
  return found;
}

// ---- Segments --------------------------------------------------------------------------------------------------

int32_t GetKurzweilSegmentSize(int32_t tag) {
  // The sizes include the tag byte itself. 0 means an unknown tag, at which a walk has to stop.
  switch (tag) {
    case 19: case 24: case 25: case 26: case 27: return 4;
    case 11: case 15: case 16: case 17: case 20: case 21: case 104: case 105: return 8;
    case 8: case 9: case 32: case 33: case 34: case 35: case 39: case 80: case 81: case 82: case 83: return 16;
    case 64: return 32;
    default: return tag >= 120 && tag <= 255 ? 32 : 0;
  }
}

// The segment at start is stepped over and not compared: from a tag 8 at start, the first one
// tested lies at start + 16. A tag of 0 ends the list, and 0 is returned when nothing matches.
int64_t FindKurzweilSegment(const ByteBuffer& image, int64_t start, int32_t tag) {
  int64_t at = start;
  while (true) {
    const int32_t size = image.Contains(at, 1) ? GetKurzweilSegmentSize(image[at]) : 0;
    if (size == 0) return 0;  // a size-0 tag would not move the walk on
    at += size;
    if (!image.Contains(at, 1) || image[at] == 0) return 0;
    if (image[at] == tag) return at;
  }
}

int32_t ClassifyKurzweilSegment(const ByteBuffer& image, int64_t offset) {
  (void)image[offset];
  return 0;
}

// ---- Keymaps -----------------------------------------------------------------------------------------------

int32_t GetKurzweilKeymapEntrySize(int32_t method) {
  switch (method) {
    case 1: return 1;
    case 3: case 13: case 17: case 25: return 3;
    case 5: case 9: return 2;
    case 7: case 11: case 21: return 4;
    case 15: case 19: return 5;
    case 23: return 6;
    default: return 0;
  }
}

int32_t GetKurzweilEntrySampleOffset(int32_t method) {
  switch (method) {
    case 5: case 7: case 9: case 11: return 1;
    case 13: case 15: case 17: case 19: case 25: return 2;
    case 21: case 23: return 3;
    default: return 0;
  }
}

bool IsKurzweilBaseSampleMethod(int32_t method) {
  return method == 1 || method == 5 || method == 9 || method == 13 || method == 17 || method == 21 || method == 25;
}

int32_t GetKurzweilEntrySampleID(const ByteBuffer& image, int32_t method, int64_t index, int64_t table, int64_t k) {
  // The entry size is taken from the byte 17 before k, not from the size table. For method 13 and
  // a size of 3, entry 10 has its sample ID at table + 32.
  const int64_t at = table + index * image[k - 17] + GetKurzweilEntrySampleOffset(method);
  // The base sample methods store one byte, the others a 16-bit number.
  return IsKurzweilBaseSampleMethod(method) ? image[at] : GetIntBE(image, at);
}

bool IsKurzweilSingleLevelKeymap(const ByteBuffer& image, int64_t offset) {
  // Each of the eight words plus its own position gives offset + 16, so all levels lead to the
  // same table.
  for (int l = 0; l < 8; ++l)
    if (GetIntBE(image, offset + 2 * l) != 16 - 2 * l) return false;
  return true;
}

int32_t GetKurzweilEntryTune(const ByteBuffer& image, int64_t entry, int32_t method) {
  switch (method) {
    // These methods begin an entry with a one-byte tuning and the next group with a 16-bit one.
    // For the rest the entry adds no tuning.
    case 9: case 11: case 13: case 15: return SignedByteAt(image, entry);
    case 17: case 19: case 21: case 23: case 25: return GetIntBE(image, entry);
    default: return 0;
  }
}

// ---- Zones ---------------------------------------------------------------------------------------------------

bool IsKurzweilLayerTransposed(const ByteBuffer& image, int64_t t64) {
  const int32_t track = SignedByteAt(image, t64 + 4) + SignedByteAt(image, t64 + 20);
  // A sum of exactly 10 or -10 still counts as not transposed.
  return track < -10 || track > 10;
}

int32_t GetKurzweilFineTune(const ByteBuffer& image, int32_t slot, int64_t t64, int64_t r83) {
  // With this bit set, only slot 0 keeps a fine tune.
  if (slot != 0 && (image[r83 + 15] & 8)) return 0;
  const int32_t mode = image[t64 + 30];
  // In these modes the nibble 16 bytes earlier is added and the sum held to -7..7, so 5 and 6 give
  // 7.
  if (mode == 2 || mode == 13 || mode == 24 || mode == 26)
    return std::clamp(Nibble(image, r83 + 12 * slot + 3) + Nibble(image, r83 + 12 * slot - 13), -7, 7);
  return Nibble(image, r83 + 12 * slot + 3);
}

int32_t GetKurzweilSampleRate(const ByteBuffer& image, int64_t sampleBody) {
  // The period is in nanoseconds. 22675 gives 44101, which the window below rounds to 44100; 20834
  // gives 47998 and becomes 48000. A period of 0 would divide by zero, so it takes the default.
  const uint32_t period = GetDWordBE(image, sampleBody + 40);
  if (period == 0) return 44100;
  const int64_t rate = 1'000'000'000LL / period;
  if (rate >= 43991 && rate <= 44108) return 44100;
  if (rate >= 47991 && rate <= 48008) return 48000;
  return static_cast<int32_t>(rate);
}

int32_t GetKurzweilZoneTuning(const ByteBuffer& image, int64_t entry, int32_t method, int64_t t64, int64_t sampleBody,
                              int32_t& rootKey, int32_t& rate, int32_t& fixedPitch, int32_t baseCents) {
  rate = GetKurzweilSampleRate(image, sampleBody);
  rootKey = image[sampleBody + 12];
  int32_t t = baseCents + 100 * (SignedByteAt(image, t64 + 2) + SignedByteAt(image, t64 + 18)) +
              SignedByteAt(image, t64 + 19) + GetKurzweilEntryTune(image, entry, method);
  if (!IsKurzweilLayerTransposed(image, t64)) {
    // fixedPitch is only ever set here, so the caller must clear it beforehand. The root key
    // subtracted on the next line cancels the one added at the end, leaving a constant 6000 cents.
    fixedPitch = 1;
    t += 6000 - 100 * rootKey;
  }
  // The rate correction is computed in single precision, halves away from zero.
  const float correction = 1200.0f * std::log2(48000.0f / static_cast<float>(rate));
  t += 100 * rootKey + static_cast<int32_t>(std::lround(correction)) - GetIntBE(image, sampleBody + 16);
  return t;
}

int32_t KurzweilChannelCount(const ByteBuffer& image, int64_t sampleObject) {
  const int64_t body = ObjectBody(image, sampleObject);
  const int64_t end = sampleObject + ObjectLength(image, sampleObject);
  const int32_t wanted = image[body + 6] + 1;
  // Counts the whole 32-byte headers that fit before the object's end. A stereo object with 40
  // bytes left yields 1 channel, and a body past the end yields 0.
  const int64_t room = std::max<int64_t>(0, (end - (body + 12)) / 32);
  return static_cast<int32_t>(std::min<int64_t>(wanted, room));
}

int64_t GetKurzweilSampleStart(const ByteBuffer& image, int64_t position, std::optional<int64_t> base) {
  std::vector<int64_t> ends;
  ForEachKurzweilObject(image, [&](int64_t at) {
    if (ObjectType(image, at) != kSample) return true;
    const int64_t body = ObjectBody(image, at);
    const int32_t channels = KurzweilChannelCount(image, at);
    for (int32_t c = 0; c < channels; ++c) {
      const int64_t h = body + 12 + 32 * c;
      ends.push_back(std::max<int64_t>(GetDWordBE(image, h + 20), GetDWordBE(image, h + 12)));
    }
    return true;
  });
  // With fewer than two channels in the file there is no neighbour to look for, and the data start
  // at word 0.
  if (ends.size() < 2) return 0;
  int64_t best = -1;
  for (int64_t e : ends)
    if (e < position && e > best) best = e;
  // With ends at 999 and 1999, position 1010 gives 1000. If no end lies below, the position itself
  // is the start.
  const int64_t result = best >= 0 ? best + 1 : position;
  if (base) return std::max<int64_t>(0, result - *base);
  return result;
}

}  // namespace velunor::kurzweil
