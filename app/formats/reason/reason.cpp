// Reason NN-XT patch bodies and sample references.
#include "formats/reason/reason.h"

#include <algorithm>
#include <filesystem>

#include "devices/detect.h"
#include "foundation/chunks.h"
#include "foundation/error.h"
#include "foundation/folders.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "foundation/textfields.h"

namespace velunor {

namespace {

constexpr char kSource[] = "Reason";

[[noreturn]] void Bad(const std::string& what) { throw Error(err::kBadFormat, "Reason patch: " + what, kSource); }

// Rounds a chunk size up to the padded length: 93 gives 94, 94 stays 94.
int64_t Even(int64_t n) { return (n + 1) / 2 * 2; }

// A part count followed by that many text fields, each at least 4 bytes: a count the rest of the patch
// cannot hold is damage, not a reason to loop.
int32_t ReadCount(const ByteBuffer& image, int64_t& pos) {
  const int32_t n = ReadReasonLong(image, pos);
  // With 40 bytes left, a count above 10 is refused. The parent steps of a relative path pass the
  // same test although they take no bytes of their own, which also bounds the loop that adds them.
  if (n < 0 || static_cast<int64_t>(n) * 4 > static_cast<int64_t>(image.size()) - pos)
    Bad("part count " + std::to_string(n) + " at " + std::to_string(pos - 4) + " runs past the end");
  return n;
}

std::string JoinParts(std::string path, const std::vector<std::string>& parts) {
  for (const std::string& p : parts) {
    // A separator is added only where one is lacking: "..\..\" with "Samples" and "Kick.wav" gives
    // "..\..\Samples\Kick.wav", and an empty start gets no leading backslash.
    if (!path.empty() && path.back() != '\\') path += '\\';
    path += p;
  }
  return path;
}

std::vector<std::string> ReadParts(const ByteBuffer& image, int64_t& pos, int32_t n) {
  std::vector<std::string> parts;
  for (int32_t i = 0; i < n; ++i) parts.push_back(ReadReasonText(image, pos));
  return parts;
}

bool HasDriveLetter(std::string_view path) {
  // "D:\Kits" passes; "D:" alone or a host path such as "/home/kits" does not. BuildREFE relies on
  // this to decide whether there is a volume to name.
  return path.size() >= 3 && path[1] == ':' && path[2] == '\\' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// The relative form of a path from the patch, with "..\" steps and "\" separators.
std::string RelativeFrom(const std::string& path, const std::string& patchPath) {
  std::string rel = MakeRelativePath(path, patchPath);
  std::replace(rel.begin(), rel.end(), '/', '\\');
  return rel;
}

void AppendLong(ByteBuffer& bytes, int64_t v) {
  const int64_t at = static_cast<int64_t>(bytes.size());
  bytes.resize(bytes.size() + 4);
  PutBE(bytes, at, v, 4);
}

}  // namespace

int32_t ReadReasonLong(const ByteBuffer& image, int64_t& pos) {
  const int32_t v = GetBE(image, pos, 4);
  pos += 4;
  return v;
}

std::string ReadReasonText(const ByteBuffer& image, int64_t& pos) {
  // A patch that ends before its last texts therefore yields empty strings, while a text that
  // begins inside the image and runs past it throws.
  if (pos < 0 || pos >= static_cast<int64_t>(image.size())) return {};
  // Through uint32_t a length of FF FF FF FF becomes 4294967295 and fails the Contains test; as a
  // signed -1 it would move the position backwards.
  const int64_t n = static_cast<uint32_t>(GetBE(image, pos, 4));
  if (!image.Contains(pos + 4, n)) Bad("text at " + std::to_string(pos) + " runs past the end");
  std::string text = n > 0 ? BytesToText(image, pos + 4, n) : std::string();
  pos += 4 + n;
  return text;
}

void PutReasonMarker(ByteBuffer& bytes, int64_t pos, uint8_t x) {
  // The buffer grows when needed, so passing its current size as pos appends the five bytes.
  if (static_cast<int64_t>(bytes.size()) < pos + 5) bytes.resize(static_cast<size_t>(pos + 5));
  bytes[pos] = 0xBC;
  bytes[pos + 1] = 1;
  bytes[pos + 2] = x;
  bytes[pos + 3] = 0;
  bytes[pos + 4] = 0;
}

void AppendReasonText(ByteBuffer& bytes, std::string_view text) {
  AppendLong(bytes, static_cast<int64_t>(text.size()));
  for (char c : text) bytes.push_back(static_cast<uint8_t>(c));
}

std::string GetReasonVolumeName(std::string_view path) {
  if (path.size() < 2) return std::string(path);
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
  // "d:\Samples\Kick.wav" on a drive labelled Audio becomes "Audio (D_)\Samples\Kick.wav".
  // BuildREFE cuts this at the first backslash to get the volume name alone.
  return GetVolumeLabel(std::string(1, letter) + ":\\") + " (" + letter + "_)" + std::string(path.substr(2));
}

int64_t FindReasonZoneItem(const ByteBuffer& image, int64_t start, int32_t n) {
  int64_t pos = start;
  // Items differ in length, so item n is found by stepping over those before it: first bytes 1, 0,
  // 1 put item 3 at start + 23. The item reached is not itself tested here.
  for (int32_t i = 0; i < n; ++i) pos += image[pos] == 1 ? 11 : 1;
  return pos;
}

bool GetReasonZoneSample(const ByteBuffer& image, int64_t itemStart, int32_t& sample, int32_t index) {
  const int64_t item = FindReasonZoneItem(image, itemStart, index);
  // For another kind of item, sample keeps the value the caller gave it.
  if (image[item] != 1) return false;
  sample = GetBE(image, item + 7, 4);
  return true;
}

bool ReadReasonPatchBody(const ByteBuffer& image, ReasonPatchBody& out) {
  out = {};
  const int64_t body = FindChunk(image, "BODY", 12, true);
  if (body <= 0 || !image.Contains(body + 18, 4)) return false;
  const int64_t b = static_cast<uint32_t>(GetBE(image, body + 18));
  // The zone count follows the 7-byte records: with b = 10 it lies at body + 97 and the zone
  // records start at body + 101.
  const int64_t countAt = body + 27 + 7 * b;
  if (!image.Contains(countAt, 4)) return false;
  const int64_t c = static_cast<uint32_t>(GetBE(image, countAt));
  // This test comes before the counts are narrowed to 32 bits and before the item walk, so c is
  // already limited by the image size when the loop starts.
  if (!image.Contains(countAt + 4, c * kReasonZoneRecordSize)) return false;
  out.body = body;
  out.recordStart = body + 22;
  out.recordCount = static_cast<int32_t>(b);
  out.zoneStart = countAt + 4;
  out.zoneCount = static_cast<int32_t>(c);
  out.itemStart = out.zoneStart + c * kReasonZoneRecordSize;
  int64_t pos = out.itemStart;
  for (int64_t i = 0; i < c; ++i) {
    if (!image.Contains(pos, 1)) return false;
    out.items.push_back(pos);
    pos += image[pos] == 1 ? 11 : 1;
  }
  // The loop tests only the first byte of an item; this catches a last sample item whose 11 bytes
  // run past the end. On false, out may already be partly filled and must not be used.
  if (pos > static_cast<int64_t>(image.size())) return false;
  return true;
}

bool CloseReasonPatchBody(ByteBuffer& image) {
  const int64_t body = FindChunk(image, "BODY", 12, true);
  if (body <= 0 || !image.Contains(body, 8)) return false;
  const int64_t length = static_cast<int64_t>(image.size());
  // Run this after the last insertion or removal, since both sizes come from the current length:
  // BODY at 1000 in an image of 5000 bytes gets 3992, and FORM gets 4992.
  PutBE(image, body + 4, length - body - 8, 4);
  PutBE(image, 4, length - 8, 4);
  return true;
}

void CREFEChunk::InitREFEChunk(const ByteBuffer& patch, int64_t offset, const std::string& patchPath) {
  *this = CREFEChunk();
  patchPath_ = patchPath;
  const int64_t p = offset + 8;
  // The flag of the relative section lies behind tag, size and two five-byte markers. For a chunk
  // at 24, p is 32, the flag is at 42 and the section's data start at 43.
  int64_t pos = p + 11;
  if (patch[p + 10] == 1) {
    const int32_t steps = ReadCount(patch, pos);
    for (int32_t i = 0; i < steps; ++i) relative_ += "..\\";
    const int32_t n = ReadCount(patch, pos);
    relative_ = JoinParts(relative_, ReadParts(patch, pos, n));
  }
  pos += 5;
  if (patch[pos++] == 1) {
    text2_ = ReadReasonText(patch, pos);
    const int32_t n = ReadCount(patch, pos);
    database_ = JoinParts("", ReadParts(patch, pos, n));
  }
  pos += 5;
  if (patch[pos++] == 1) {
    ReadReasonText(patch, pos);  // the leading text is written back empty
    const uint8_t kind = patch[pos++];
    volumeKind_ = kind < 16 ? std::to_string(kind) : "15";
    const int32_t n = ReadCount(patch, pos);
    std::vector<std::string> parts = ReadParts(patch, pos, n);
    if (!parts.empty()) parts.erase(parts.begin());  // "My Computer"
    if (!parts.empty()) {
      const std::string& volume = parts.front();
      // The drive letter is the third character from the end of the volume name: "Audio (D_)"
      // gives "D:". A name shorter than three characters gives no drive.
      parts.front() = volume.size() >= 3 ? std::string(1, volume[volume.size() - 3]) + ":" : std::string();
      absolute_ = parts.front() + "\\";
      absolute_ = JoinParts(absolute_, std::vector<std::string>(parts.begin() + 1, parts.end()));
    }
    ++pos;
    // The stored relative path wins; one is worked out from the absolute path only when the chunk
    // had none.
    if (relative_.empty() && !absolute_.empty() && !patchPath_.empty()) relative_ = RelativeFrom(absolute_, patchPath_);
  }
  // A reference with no path at all is given the patch's folder. ResolveREFESamplePath does not
  // accept a folder as a file, so it goes on to the sample name.
  if (absolute_.empty() && relative_.empty() && !patchPath_.empty()) {
    absolute_ = RemoveBackslash(GetFolder(patchPath_));
    relative_ = RelativeFrom(absolute_, patchPath_);
  }
  sampleName_ = ReadReasonText(patch, pos);
  text2_ = ReadReasonText(patch, pos);
  text3_ = ReadReasonText(patch, pos);
  ++pos;
  text4_ = ReadReasonText(patch, pos);
}

void CREFEChunk::SetRelativePath(const std::string& path) {
  // The sample name is left as it was; SetAbsolutePath is the setter that renews it.
  relative_ = path;
  if (!patchPath_.empty()) absolute_ = ResolveRelativePath(patchPath_, path);
}

void CREFEChunk::SetAbsolutePath(const std::string& path) {
  absolute_ = path;
  sampleName_ = StripPath(path, 0x7FFFFFFF);
  if (!patchPath_.empty()) relative_ = RelativeFrom(path, patchPath_);
}

ByteBuffer CREFEChunk::BuildREFE() const {
  // Tag and size are reserved as eight bytes; the size is filled in at the end, when the length is
  // known.
  ByteBuffer out(size_t{8});
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>("REFE"[i]);
  PutReasonMarker(out, 8, 1);
  PutReasonMarker(out, 13, 1);
  // Relative section. A drive path stored here names its volume as the absolute section does.
  if (!relative_.empty()) {
    out.push_back(1);
    std::vector<std::string> parts = PathParts(relative_);
    if (HasDriveLetter(relative_) && !parts.empty()) {
      const std::string volume = GetReasonVolumeName(relative_);
      parts.front() = volume.substr(0, volume.find('\\'));
    }
    int64_t steps = 0;
    while (steps < static_cast<int64_t>(parts.size()) && parts[static_cast<size_t>(steps)] == "..") ++steps;
    AppendLong(out, steps);
    AppendLong(out, static_cast<int64_t>(parts.size()) - steps);
    for (size_t i = static_cast<size_t>(steps); i < parts.size(); ++i) AppendReasonText(out, parts[i]);
  } else {
    out.push_back(0);
  }
  PutReasonMarker(out, static_cast<int64_t>(out.size()), 2);
  if (!database_.empty()) {
    out.push_back(1);
    AppendReasonText(out, text2_);
    const std::vector<std::string> parts = PathParts(database_);
    AppendLong(out, static_cast<int64_t>(parts.size()));
    for (const std::string& part : parts) AppendReasonText(out, part);
  } else {
    out.push_back(0);
  }
  PutReasonMarker(out, static_cast<int64_t>(out.size()), 4);
  // Only a drive path has a volume to name; a host path lives in the relative section alone.
  if (HasDriveLetter(absolute_)) {
    out.push_back(1);
    AppendReasonText(out, "");
    int64_t kind = 15;
    try {
      // Text that is not a number makes stoll throw, and the kind then stays 15.
      kind = std::clamp<int64_t>(std::stoll(volumeKind_), 0, 15);
    } catch (const std::exception&) {
    }
    out.push_back(static_cast<uint8_t>(kind));
    const std::vector<std::string> parts = PathParts(absolute_);
    // One more than the path's own parts, for "My Computer". The drive part is not lost: the
    // volume name takes its place, which is why the loop below starts at 1.
    AppendLong(out, static_cast<int64_t>(parts.size()) + 1);
    AppendReasonText(out, "My Computer");
    const std::string volume = GetReasonVolumeName(absolute_);
    AppendReasonText(out, volume.substr(0, volume.find('\\')));
    for (size_t i = 1; i < parts.size(); ++i) AppendReasonText(out, parts[i]);
    out.push_back(0);
  } else {
    out.push_back(0);
  }
  AppendReasonText(out, sampleName_);
  AppendReasonText(out, text2_);
  AppendReasonText(out, text3_);
  out.push_back(13);
  AppendReasonText(out, text4_);
  // The size is set before the pad byte is added: 101 bytes store 93 and occupy 102. WriteREFE and
  // ListREFEChunks round the size up to reach the next chunk.
  PutBE(out, 4, static_cast<int64_t>(out.size()) - 8, 4);
  if (out.size() % 2) out.push_back(0);
  return out;
}

void CREFEChunk::WriteREFE(ByteBuffer& patch, int64_t& pos, bool replace) const {
  const ByteBuffer chunk = BuildREFE();
  int64_t removed = 0;
  if (replace) {
    removed = Even(static_cast<uint32_t>(GetBE(patch, pos + 4, 4))) + 8;
    if (!patch.Contains(pos, removed)) Bad("REFE chunk at " + std::to_string(pos) + " runs past the end");
    RemoveBytes(patch, pos, removed);
  }
  SpliceBytes(patch, chunk, pos);
  PutBE(patch, 4, static_cast<int64_t>(patch.size()) - 8, 4);
  // The container grows by the difference: size 500, a new chunk of 120 bytes and 100 removed give
  // 520. Offsets listed earlier for chunks behind this one no longer hold if the length changed.
  PutBE(patch, 16, GetBE(patch, 16, 4) + static_cast<int64_t>(chunk.size()) - removed, 4);
}

std::string ResolveREFESamplePath(const CREFEChunk& chunk, const std::string& patchPath) {
  // A folder is no sample: a reference without a path names the patch's folder.
  auto isFile = [](const std::string& p) {
    std::error_code ec;
    // The error_code form makes a path that cannot be queried count as no file instead of
    // throwing.
    return !p.empty() && std::filesystem::is_regular_file(p, ec);
  };
  if (isFile(chunk.AbsolutePath())) return chunk.AbsolutePath();
  if (!chunk.RelativePath().empty()) {
    const std::string resolved = ResolveRelativePath(patchPath, chunk.RelativePath());
    if (isFile(resolved)) return resolved;
  }
  // The stored name never reaches outside the patch's folder.
  const std::string& name = chunk.SampleName();
  const size_t cut = name.find_last_of("/\\");
  // A stored "..\Other\Kick.wav" is cut to "Kick.wav". The joined path is returned without a test
  // that the file exists, so the caller must check.
  std::string leaf = cut == std::string::npos ? name : name.substr(cut + 1);
  if (leaf == "." || leaf == "..") leaf.clear();
  return GetFolder(patchPath) + leaf;
}

void ListREFEChunks(const ByteBuffer& patch, const std::string& patchPath, std::vector<std::string>& paths,
                    std::vector<int64_t>& offsets) {
  paths.clear();
  offsets.clear();
  const int64_t end = 20 + static_cast<int64_t>(static_cast<uint32_t>(GetBE(patch, 16, 4)));
  int64_t pos = 24;
  do {
    if (!patch.Contains(pos, 8)) break;
    // The step is at least 8 bytes even for a size of 0, so the loop always moves forward.
    const int64_t next = pos + Even(static_cast<uint32_t>(GetBE(patch, pos + 4, 4))) + 8;
    if (patch.View(pos, 4)[0] == 'R' && BytesToText(patch, pos, 4) == "REFE") {
      CREFEChunk c;
      c.InitREFEChunk(patch, pos, patchPath);
      const std::string path = ResolveREFESamplePath(c, patchPath);
      // The two lists do not run in parallel: two chunks that play the same file give one path and
      // two offsets.
      if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
      offsets.push_back(pos);
    }
    pos = next;
  } while (pos < end);
}

}  // namespace velunor
