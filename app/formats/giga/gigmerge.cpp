// The .art merge (gigmerge.h).
#include "formats/giga/gigmerge.h"

#include <algorithm>
#include <filesystem>

#include "formats/giga/gigread.h"
#include "foundation/bytebuffer.h"
#include "foundation/chunks.h"
#include "foundation/dialogs.h"
#include "foundation/error.h"
#include "foundation/filefacts.h"
#include "foundation/files.h"
#include "foundation/prompts.h"
#include "foundation/text.h"

namespace velunor::giga {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kCopyPiece = 16'000'000;

// An empty result means that the neighbour, the remembered folders and the dialog gave no file;
// the caller then skips this .gig without a message.
std::string FindArticulationFile(Asker& asker, const fs::path& gig, std::vector<fs::path>& remembered) {
  fs::path art = gig;
  art.replace_extension(".art");
  if (FileExists(art.string())) return art.string();
  for (const fs::path& folder : remembered) {
    const fs::path there = folder / art.filename();
    if (FileExists(there.string())) return there.string();
  }
  return ChooseFile(asker, gig.parent_path().string(), "*.art", "Giga Articulation Files (*.art)|*.art", true);
}

// True when the .gig was replaced by the merge.
bool Merge(Asker& asker, const std::string& gigPath, const std::string& artPath) {
  ByteBuffer art;
  LoadFile(asker, artPath, art);
  const GigFile gig(gigPath);
  const int64_t ptbl = gig.FindChunk("ptbl", 12, gig.length());
  if (ptbl < 0) {
    asker.Message(gigPath + " has no pool table (ptbl); it was not updated.", kOKOnly | kExclamation);
    return false;
  }
  // An .art under 12 bytes has no room for a RIFF header and gets 0, so the one test below covers
  // it and a failed search.
  const int64_t xref = art.size() >= 12 ? FindChunk(art, "xref", 12) : 0;
  if (xref <= 0) {
    asker.Message(artPath + " has no xref chunk; " + gigPath + " was not updated.", kOKOnly | kExclamation);
    return false;
  }
  const int64_t total = xref + (gig.length() - ptbl);
  // A RIFF size has 32 bits and leaves out the first 8 bytes, hence total - 8 here and in the
  // header.
  if (total - 8 > int64_t{0xFFFFFFFF}) ThrowFormat("the merged file would be larger than 4 GB", gigPath);
  ByteBuffer head = art.Slice(0, xref);
  head.Write(8, ByteBuffer::FromString("DLS ").span());
  PutLE(head, 4, total - 8);
  WriteFileReplacing(gigPath, [&](int fd) {
    WriteAt(fd, head.data(), head.size(), 0, "MergeGigaArticulationFile");
    for (int64_t at = ptbl; at < gig.length(); at += kCopyPiece) {
      const ByteBuffer piece = gig.Read(at, std::min(kCopyPiece, gig.length() - at));
      // Tail bytes keep their distance from ptbl: with ptbl at 5000 and xref at 3000, the piece
      // read at 16005000 lands at 16003000.
      WriteAt(fd, piece.data(), piece.size(), xref + (at - ptbl), "MergeGigaArticulationFile");
    }
  });
  return true;
}

}  // namespace

int32_t MergeGigaArticulationFile(Asker& asker, std::vector<std::string>& paths) {
  std::vector<fs::path> remembered;
  std::vector<std::string> merged;
  for (const std::string& path : paths) {
    const std::string art = FindArticulationFile(asker, path, remembered);
    if (art.empty()) continue;
    const fs::path folder = fs::path(art).parent_path();
    if (std::find(remembered.begin(), remembered.end(), folder) == remembered.end()) remembered.push_back(folder);
    if (Merge(asker, path, art)) merged.push_back(path);
  }
  if (merged.size() == 1)
    asker.Message("Finished updating " + Quote(fs::path(merged[0]).filename().string()) + " with articulation file.");
  else if (merged.size() > 1)
    asker.Message("Finished updating .gig files with articulation file.");
  paths.clear();
  return 2;
}

}  // namespace velunor::giga
