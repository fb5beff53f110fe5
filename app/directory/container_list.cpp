// Container listers: the items of .gig, .exs, .sfz and Reason NN-XT files.
#include "directory/container_list.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "devices/detect.h"
#include "directory/container_items.h"
#include "directory/container_list_soft.h"
#include "directory/listing.h"
#include "formats/giga/gigread.h"
#include "formats/giga/gigwalk.h"
#include "formats/reason/reason.h"
#include "formats/sfz/sfz.h"
#include "formats/soft/exs_chunks.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/notes.h"
#include "foundation/paths.h"

namespace velunor {

using containers::Clamp32;
using containers::Item;

namespace {

constexpr int32_t kSfzFile = ft::kSfz;

// The bounds check comes first, so a position too near the end of the buffer is a plain mismatch.
// The tag must have four characters.
bool Tag(const ByteBuffer& b, int64_t at, const char* tag) {
  if (!b.Contains(at, 4)) return false;
  for (int i = 0; i < 4; ++i)
    if (b[at + i] != static_cast<uint8_t>(tag[i])) return false;
  return true;
}

// Per instrument: its name, position, region count and the total size of the distinct waves it plays.
void ListGiga(const CDirectory& node, DirectoryList& out) {
  ByteBuffer lins;
  int64_t linsOffset = 0;
  giga::GetGigaInstBlock(node.Path, lins, linsOffset);
  // Counts are keyed by the instrument's offset within lins, the same value the chunk walk below
  // passes as ins; an instrument without regions therefore reads as 0.
  std::map<int64_t, int32_t> regions;
  giga::WalkGigaRegions(lins, [&](const giga::GigaRegionView& r) { ++regions[r.instrumentOffset]; });
  giga::GigFile f(node.Path);
  const giga::GigaPoolTables tables = giga::ReadGigaPoolTables(f);
  std::map<int32_t, int64_t> waveSize;
  // Instruments can share waves, so each wave header is read once and its size kept. A pool number
  // outside the table counts as 0 bytes.
  auto sizeOf = [&](int32_t n) -> int64_t {
    auto it = waveSize.find(n);
    if (it != waveSize.end()) return it->second;
    int64_t size = 0;
    if (n >= 0 && n < tables.count) size = giga::ReadGigaWave(f, tables.poolStart + giga::GetGigaPoolOffset(tables, n)).dataSize;
    return waveSize[n] = size;
  };
  // The size field does not include the 8 bytes of tag and size, so a field of 1000 ends at 1008;
  // the cap to the buffer keeps a larger field from leading the walk past the data. Starting at 12
  // skips the tag, size and list type.
  const int64_t end = 8 + static_cast<int64_t>(GetDWordLE(lins, 4));
  giga::ForGigaChunks(lins, 12, std::min<int64_t>(end, static_cast<int64_t>(lins.size())), [&](int64_t ins, int64_t) {
    if (!Tag(lins, ins, "LIST") || !Tag(lins, ins + 8, "ins ")) return true;
    DirectoryPtr d = Item(node, kGigaInstrumentItem, giga::GetGigaInstrumentName(lins, ins));
    d->FileLoc = Clamp32(linsOffset + ins);
    // Every zone counts here (the EXS24 target's rule): a sample only a release or key-switch zone plays
    // is still part of the instrument.
    std::vector<int32_t> used;
    std::vector<uint8_t> flags;
    giga::GetGigaInstrumentSampleList(node.Path, lins, ins, used, flags, ft::kExs24);
    // Summed in 64 bits and clamped afterwards, so an instrument above the 32-bit range shows
    // 2147483647 rather than a wrapped, possibly negative size.
    int64_t total = 0;
    for (int32_t n : used) total += sizeOf(n);
    d->FileSize = Clamp32(total);
    d->UserString = std::to_string(regions[ins]) + " Regions";
    // Added before the stop is polled, so the instrument just finished stays in the list when Esc
    // ends the walk.
    out.push_back(d);
    return !EscStopPressed();
  });
  // The list pane also shows the pool's samples.
  if (ListingRequestKind() != kListItemsRequest) return;
  for (int32_t n = 0; n < tables.count && !EscStopPressed(); ++n) {
    const giga::GigaWave w = giga::ReadGigaWave(f, tables.poolStart + giga::GetGigaPoolOffset(tables, n));
    DirectoryPtr d = Item(node, ft::kWav, w.name);
    d->FileLoc = Clamp32(w.offset);
    d->FileSize = Clamp32(w.dataSize);
    char rate[32];
    // %g drops trailing zeros: 44100 shows as "44.1kHz" and 48000 as "48kHz".
    std::snprintf(rate, sizeof rate, "%g", w.sampleRate / 1000.0);
    d->UserString = std::string(rate) + "kHz " + std::to_string(w.bits) + " bits " + (w.channels == 2 ? "Stereo" : "Mono") +
                    " " + NoteName(w.unityNote);
    out.push_back(d);
  }
}

// Per sample chunk: its name, its stored path and its file type from the chunk's type code.
void ListExs(Asker& asker, const CDirectory& node, DirectoryList& out) {
  ByteBuffer image;
  if (const int32_t e = LoadFile(asker, node.Path, image); e != 0 || image.empty())
    throw Error(err::kFileNotFound, "cannot read " + node.Path, "ListContainerItems");
  const int32_t count = ExsSampleCount(image);
  std::set<int64_t> seen;
  for (int32_t i = 0; i < count; ++i) {
    const int64_t chunk = FindEXSChunk(image, i, 3);
    // A chunk needs 84 bytes and the type byte 3 before its path is read. The Error ends the
    // listing, but ListContainerItems keeps the items already added.
    if (chunk <= 0 || !image.Contains(chunk, 84) || image[chunk + 3] != 3)
      throw Error(err::kBadFormat, "sample chunk " + std::to_string(i + 1) + " lies outside the file", "ListContainerItems");
    // A position that was already returned ends the list, so a search that keeps finding the same
    // chunk cannot fill it with copies.
    if (!seen.insert(chunk).second) break;
    std::string name;
    const std::string path = GetEXSSamplePath(image, chunk, name);
    int32_t type = ft::kWav;
    // The type code lies beyond the 84 bytes checked above, so it needs its own bounds check; a
    // chunk too short for it stays a WAV. Each code is accepted in both byte orders, as in "AIFF"
    // and "FFIA".
    if (image.Contains(chunk + 112, 4)) {
      const std::string code(reinterpret_cast<const char*>(image.data() + chunk + 112), 4);
      if (code == "AIFF" || code == "FFIA") type = ft::kAif;
      else if (code == "Sd2f" || code == "f2dS") type = ft::kSoundDesigner;
    }
    DirectoryPtr d = Item(node, type, name);
    d->Path = path;
    d->FileLoc = Clamp32(chunk);
    out.push_back(d);
  }
}

// Per region that names a sample (each sample once): its path, name, type and size.
void ListSfz(Asker& asker, const CDirectory& node, DirectoryList& out) {
  const std::string text = ReadTextFile(asker, node.Path);
  const std::string folder = GetFolder(node.Path);
  std::set<std::string> seen;
  size_t at = text.find("<region>");
  // A region's text runs from behind its 8-character tag to the next tag or the end of the file.
  // Text before the first region is not searched, so a sample named only there is not listed.
  while (at != std::string::npos) {
    const size_t next = text.find("<region>", at + 8);
    const std::string region = text.substr(at + 8, next == std::string::npos ? std::string::npos : next - at - 8);
    size_t line = 0;
    while (line < region.size()) {
      size_t stop = region.find_first_of("\r\n", line);
      if (stop == std::string::npos) stop = region.size();
      std::string l = region.substr(line, stop - line), path, name;
      line = stop + 1;
      if (!giga::ParseSfzSampleLine(folder, l, path, name)) continue;
      // Either break leaves the region, so only its first sample line counts, even when that
      // sample was already listed by an earlier region.
      if (!seen.insert(path).second) break;
      DirectoryPtr d = Item(node, GetFileType(path), std::string(StripPath(path, 0x7FFFFFFF)));
      d->Path = path;
      d->FileSize = containers::FileLength(path);
      d->UserString = path;
      out.push_back(d);
      break;
    }
    at = next;
  }
}

// Per REFE chunk: the sample it resolves to, the chunk's offset.
void ListReason(Asker& asker, const CDirectory& node, DirectoryList& out) {
  ByteBuffer image;
  if (const int32_t e = LoadFile(asker, node.Path, image); e != 0 || image.empty())
    throw Error(err::kFileNotFound, "cannot read " + node.Path, "ListContainerItems");
  std::vector<std::string> paths;
  std::vector<int64_t> offsets;
  ListREFEChunks(image, node.Path, paths, offsets);
  std::set<std::string> seen;
  for (int64_t at : offsets) {
    CREFEChunk c;
    c.InitREFEChunk(image, at, node.Path);
    const std::string path = ResolveREFESamplePath(c, node.Path);
    // Chunks that resolve to the same file give one item, which carries the offset of the first of
    // them.
    if (!seen.insert(path).second) continue;
    DirectoryPtr d = Item(node, GetFileType(path), c.SampleName());
    d->Path = path;
    d->FileLoc = Clamp32(at);
    d->FileSize = containers::FileLength(path);
    d->UserString = path;
    out.push_back(d);
  }
}

}  // namespace

// These kinds must match the branches of ListContainerItems; a kind accepted here without a branch
// there would list as empty.
bool IsListedContainer(int32_t fileType) {
  return fileType == ft::kGig || fileType == ft::kExs24 || fileType == kSfzFile || fileType == ft::kReasonPatch ||
         IsSoftContainer(fileType);
}

// The list is declared outside the try block and filled by reference, so items added before an
// Error are still returned. Only Error is caught; other exceptions reach the caller.
DirectoryList ListContainerItems(Asker& asker, CDirectory& node) {
  DirectoryList out;
  try {
    if (node.FileType == ft::kGig) ListGiga(node, out);
    else if (node.FileType == ft::kExs24) ListExs(asker, node, out);
    else if (node.FileType == kSfzFile) ListSfz(asker, node, out);
    else if (node.FileType == ft::kReasonPatch) ListReason(asker, node, out);
    else if (IsSoftContainer(node.FileType)) ListSoftContainer(asker, node, out);
  } catch (const Error& e) {
    WriteLog("Listing " + node.Path + " stopped after " + std::to_string(out.size()) + " items: " + e.description());
  }
  return out;
}

}  // namespace velunor
