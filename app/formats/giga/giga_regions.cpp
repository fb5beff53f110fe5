/*
 * Thins out the regions of a .gig file's instruments and writes the result as a new file. The
 * instrument list is read whole, split by Chunks, changed level by level (lins, ins, lrgn) and
 * joined again by List, so sizes are recomputed from the innermost list outwards. What lies before
 * that list is copied with a new RIFF size, and what lies behind it is copied in pieces. The batch
 * function does this file by file and collects the failures for its closing message.
 */
#include "formats/giga/giga_regions.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "devices/detect.h"
#include "formats/giga/gigread.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/status.h"

namespace velunor::giga {

namespace fs = std::filesystem;

namespace {

using Bytes = ByteBuffer;

uint32_t Le32(const Bytes& b, size_t at) {
  if (!b.Contains(static_cast<int64_t>(at), 4))
    throw Error(err::kBadFormat, "A Giga chunk runs past its list", "DecreaseGigaRegions");
  return static_cast<uint32_t>(GetLE(b, static_cast<int64_t>(at)));
}
void PutLe32(Bytes& b, size_t at, uint32_t v) { PutLE(b, static_cast<int64_t>(at), v); }
// Gives an empty string when fewer than four bytes are left, so tag comparisons on a short chunk
// fail instead of throwing.
std::string TagOf(const Bytes& b, size_t at) {
  return at + 4 <= b.size() ? std::string(reinterpret_cast<const char*>(b.data() + at), 4) : std::string();
}

// The chunks of a list's data [begin, end): each from its tag through its (even-padded) end.
std::vector<Bytes> Chunks(const Bytes& b, size_t begin, size_t end) {
  std::vector<Bytes> out;
  size_t pos = begin;
  while (pos + 8 <= end) {
    const uint64_t size = Le32(b, pos + 4);
    const uint64_t total = 8 + size + (size & 1);
    if (pos + 8 + size > end) throw Error(err::kBadFormat, "A Giga chunk runs past its list", "DecreaseGigaRegions");
    // The last odd-sized chunk may lack its pad byte: size 5 at position 0 wants 14 bytes, but
    // with end at 13 the copy stops at 13.
    const size_t stop = static_cast<size_t>(std::min<uint64_t>(pos + total, end));
    out.emplace_back(b.data() + pos, stop - pos);
    pos = stop;
  }
  return out;
}

// Joins chunks behind a 12-byte header of "LIST", size and type. The size leaves out the first 8
// bytes: chunks of 10 and 14 bytes make a list of 36 with 28 in its size field.
Bytes List(const std::string& type, const std::vector<Bytes>& chunks) {
  size_t total = 12;
  for (const Bytes& c : chunks) total += c.size();
  Bytes out(total);
  std::memcpy(out.data(), "LIST", 4);
  std::memcpy(out.data() + 8, type.data(), std::min<size_t>(4, type.size()));
  size_t at = 12;
  for (const Bytes& c : chunks) {
    if (!c.empty()) std::memcpy(out.data() + at, c.data(), c.size());
    at += c.size();
  }
  PutLe32(out, 4, static_cast<uint32_t>(out.size() - 8));
  return out;
}

bool IsList(const Bytes& c, const std::string& type) { return TagOf(c, 0) == "LIST" && TagOf(c, 8) == type; }

// One instrument list with its regions halved.
Bytes DecreaseInstrument(const Bytes& ins) {
  std::vector<Bytes> parts = Chunks(ins, 12, ins.size());
  for (Bytes& part : parts) {
    if (!IsList(part, "lrgn")) continue;
    std::vector<Bytes> regions = Chunks(part, 12, part.size());
    const size_t count = regions.size();
    std::vector<Bytes> kept;
    for (size_t i = 0; i < count; ++i) {
      // The last region is kept whatever its index: of five regions 1 and 3 go, of four only 1.
      // Testing count >= 2 first keeps the unsigned count - 2 from wrapping.
      const bool drop = (i & 1) && count >= 2 && i <= count - 2;
      // Region 0 is even and therefore kept, so kept.back() exists whenever a region is dropped.
      if (!drop) {
        kept.push_back(regions[i]);
        continue;
      }
      // The upper key of the dropped region goes to the one before it (region header, byte 22).
      if (regions[i].size() > 22 && kept.back().size() > 22) kept.back()[22] = regions[i][22];
    }
    part = List("lrgn", kept);
    // The instrument header stores its region count right after the 8-byte chunk header, and it
    // must agree with the rebuilt list.
    for (Bytes& head : parts)
      if (TagOf(head, 0) == "insh" && head.size() >= 12) PutLe32(head, 8, static_cast<uint32_t>(kept.size()));
    break;
  }
  return List("ins ", parts);
}

}  // namespace

std::string DecreaseGigaRegionsInFile(Asker& asker, const std::string& path, const std::string& destinationFolder) {
  GigFile f(path);
  if (f.length() < 12 || f.Tag(0) != "RIFF" || f.Tag(8) != "DLS ")
    throw Error(err::kBadFormat, path + " is not a Giga file", "DecreaseGigaRegions");
  const int64_t lins = f.FindChunk("lins", 12, f.length(), true);
  if (lins < 0) throw Error(err::kBadFormat, path + " has no instrument list", "DecreaseGigaRegions");
  const int64_t linsSize = f.U32(lins + 4);
  if (lins + 8 + linsSize > f.length())
    throw Error(err::kBadFormat, path + ": the instrument list runs past the end of the file", "DecreaseGigaRegions");
  // Includes the pad byte of an odd-sized list, unless the file ends without one; the tail copy
  // starts here.
  const int64_t linsEnd = std::min<int64_t>(lins + 8 + linsSize + (linsSize & 1), f.length());
  const Bytes list = f.Read(lins, linsEnd - lins);
  std::vector<Bytes> instruments = Chunks(list, 12, list.size());
  for (size_t n = 0; n < instruments.size(); ++n) {
    if (!IsList(instruments[n], "ins ")) continue;
    SetStatusText(asker, "Removing Regions in Instrument " + std::to_string(n + 1) + "...");
    instruments[n] = DecreaseInstrument(instruments[n]);
  }
  const Bytes newList = List("lins", instruments);

  const std::string folder = destinationFolder.empty() ? GetFolder(path) : WithSlash(destinationFolder);
  // The suffix makes the target name differ from the source, which is still being read while the
  // target is written.
  const std::string target = folder + StripExtension(StripPath(path, 100000)) + " DECREASED.gig";
  const int64_t tailLength = f.length() - linsEnd;
  const uint64_t total = static_cast<uint64_t>(lins) + newList.size() + static_cast<uint64_t>(tailLength);
  WriteFileReplacing(target, [&](int fd) {
    ByteBuffer head = f.Read(0, lins);
    // The RIFF size counts everything after its own first 8 bytes, so it shrinks along with the
    // instrument list.
    PutLE(head, 4, static_cast<int64_t>(total - 8));
    WriteAt(fd, head.data(), head.size(), 0, "DecreaseGigaRegions");
    WriteAt(fd, newList.data(), newList.size(), lins, "DecreaseGigaRegions");
    // The groups, the pool table and the waves follow unchanged; pool offsets count from the wave list.
    const int64_t base = lins + static_cast<int64_t>(newList.size());
    // Pieces of at most 8 MiB keep a large sample pool out of memory: a 20 MiB tail goes as 8, 8
    // and 4. Reads count from the old list end, writes from the new one.
    for (int64_t done = 0; done < tailLength;) {
      const int64_t n = std::min<int64_t>(tailLength - done, 8 << 20);
      const ByteBuffer part = f.Read(linsEnd + done, n);
      SetStatusText(asker, "Copying Samples...");
      WriteAt(fd, part.data(), part.size(), base + done, "DecreaseGigaRegions");
      done += n;
    }
  });
  return target;
}

int32_t DecreaseGigaRegions(Asker& asker, std::vector<std::string>& files, const std::string& destinationFolder) {
  ShowStatus(asker, 1, "Decreasing Regions...", true);
  size_t written = 0;
  std::vector<std::string> failed;
  for (size_t i = 0; i < files.size(); ++i) {
    ShowProgressPercent(asker, static_cast<double>(i), static_cast<double>(files.size()));
    if (GetExtension(StripPath(files[i], 100000)) == ".gig") {
      try {
        DecreaseGigaRegionsInFile(asker, files[i], destinationFolder);
        ++written;
      } catch (const Error& e) {
        // A file that fails is logged and remembered, and the run goes on with the next one.
        WriteLog("DecreaseGigaRegions: " + e.description());
        failed.push_back(files[i]);
      }
    }
    // Cancelling takes effect between files, so the current one is finished first and the closing
    // message still appears.
    if (CheckCancelPressed(asker)) break;
  }
  ShowStatus(asker, -1);
  std::string text = written > 0 || !failed.empty() ? "Finished decreasing regions in Giga file(s)..."
                                                     : "There were no .gig files to decrease Regions in.";
  if (!failed.empty()) {
    text += "\r\n\r\nThese files could not be read:";
    for (const std::string& f : failed) text += "\r\n" + f;
  }
  asker.Message(text, kOKOnly);
  // The caller's list is emptied in every case that gets here, after a cancel or failures too.
  files.clear();
  return 2;
}

}  // namespace velunor::giga
