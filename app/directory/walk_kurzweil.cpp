// The walk of Kurzweil disks (family 13): the folders and Kurzweil files of a FAT16 folder, the programs
// and samples inside a Kurzweil file, and a program's zones in the sample grid. Folders and files are read through their cluster chains, so a
// fragmented file lists like a contiguous one; every length read from the medium is bounded by what its
// chain holds.
#include <algorithm>

#include "devices/blocks.h"
#include "devices/fat16.h"
#include "directory/samplegrid.h"
#include "formats/kurzweil/krz_assembly.h"
#include "directory/media_walks.h"
#include "formats/kurzweil/krz_file.h"
#include "foundation/bytebuffer.h"
#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/notes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/textfields.h"

namespace velunor {

namespace {

constexpr int32_t kKurzweilFolder = ft::kKurzweilFolder, kKurzweilFile = ft::kKurzweilKrz, kKurzweilProgram = ft::kKurzweilProgram, kKurzweilSample = ft::kKurzweilSample;

DirectoryList ListFolder(Asker& asker, const std::string& dev, const Fat16Volume& vol, const CDirectory& node) {
  const bool top = node.FileType == 0 || node.FileType == family::kKurzweil;
  const int64_t block = top ? vol.rootBlock : node.FileLoc;
  ByteBuffer dir;
  if (ReadFATDirectory(asker, dev, vol, block, dir) != 2) {
    WriteLog("Kurzweil folder unreadable at block " + std::to_string(block));
    return {};
  }
  DirectoryList out;
  for (int64_t e = 0; e + 32 <= int64_t(dir.size()); e += 32) {
    if (!kurzweil::IsKurzweilDirEntry(dir, e)) continue;
    const int32_t attributes = int32_t(GetLE(dir, e + 11, 4));
    const int32_t cluster = int32_t(GetLE(dir, e + 26, 2)) & 0xFFFF;
    const int64_t size = int64_t(uint32_t(GetLE(dir, e + 28, 4)));
    auto d = CDirectory::Create();
    d->FileLoc = cluster >= 2 ? int32_t(vol.BlockOfCluster(cluster)) : 0;
    d->ParentLoc = top ? vol.rootBlock : node.FileLoc;
    if (attributes & 16) {
      d->FileType = kKurzweilFolder;
      d->Name = BytesToText(dir, e, 11);
      d->FileSize = vol.ClusterBytes();
    } else if ((attributes & 32) || attributes == 0) {
      d->FileType = kKurzweilFile;
      d->Name = kurzweil::GetKurzweilEntryName(dir, e);
      d->FileSize = int32_t(std::min<int64_t>(size, INT32_MAX));
    } else {
      d->Name = BytesToText(dir, e, 11);
    }
    d->Path = node.Path + "\\" + d->Name;
    out.push_back(d);
  }
  return out;
}

// The object area of the Kurzweil file whose first block is fileBlock, read through its chain; empty (after
// a log line) when the chain or the header is damaged.
ByteBuffer ReadObjectArea(Asker& asker, const std::string& dev, const Fat16Volume& vol, int64_t fileBlock) {
  const int32_t first = vol.ClusterOfBlock(fileBlock);
  std::vector<int32_t> clusters;
  bool contiguous = false;
  if (first < 2 ||
      GetFATClusterChain(asker, dev, vol, first, -1, clusters, contiguous) == FatChainResult::kReadFailed ||
      clusters.empty()) {
    WriteLog("Kurzweil file unreadable at block " + std::to_string(fileBlock));
    return {};
  }
  ByteBuffer head;
  if (ReadFATFileRange(asker, dev, vol, clusters, 0, 512, head) != 2) return {};
  const int64_t held = int64_t(clusters.size()) * vol.ClusterBytes();
  const int64_t length = int64_t(uint32_t(GetBE(head, 4, 4)));
  if (length < kurzweil::kFirstObject || length > held) {
    WriteLog("Kurzweil object area of " + std::to_string(length) + " bytes does not fit its file at block " +
             std::to_string(fileBlock));
    return {};
  }
  ByteBuffer area;
  if (ReadFATFileRange(asker, dev, vol, clusters, 0, length, area) != 2) return {};
  return area;
}

DirectoryList ListFile(Asker& asker, const std::string& dev, const Fat16Volume& vol, const CDirectory& node) {
  const ByteBuffer area = ReadObjectArea(asker, dev, vol, node.FileLoc);
  DirectoryList out;
  if (area.empty()) return out;
  for (const int32_t wanted : {kurzweil::kProgram, kurzweil::kSample}) {
    kurzweil::ForEachKurzweilObject(area, [&](int64_t at) {
      if (kurzweil::ObjectType(area, at) != wanted) return true;
      auto d = CDirectory::Create();
      d->Name = kurzweil::ObjectName(area, at);
      d->Path = node.Path + "\\" + d->Name;
      d->FileLoc = int32_t(at);
      d->ParentLoc = node.ParentLoc;
      d->VolLoc = node.FileLoc;
      if (wanted == kurzweil::kProgram) {
        d->FileType = kKurzweilProgram;
        d->FileSize = int32_t(kurzweil::ObjectLength(area, at));
      } else {
        d->FileType = kKurzweilSample;
        const int64_t body = kurzweil::ObjectBody(area, at);
        if (area.Contains(body, 48)) {
          d->FileSize = int32_t(GetBE(area, body + 32, 4)) - int32_t(GetBE(area, body + 20, 4));
          d->UserString = std::string((area[body + 6] & 1) ? "Stereo" : "Mono") + "; RootKey " +
                          NoteName(area[body + 12]) + "; " +
                          std::to_string(kurzweil::GetKurzweilSampleRate(area, body)) + "Hz";
        }
      }
      out.push_back(d);
      return true;
    });
  }
  return out;
}

// A program lists no items: its zones fill the sample grid, one row per rectangle of keys and velocities
// that one sample covers in a layer slot. Nothing is shown when the program cannot be assembled.
void ShowProgramZones(Asker& asker, const std::string& dev, const Fat16Volume& vol, const CDirectory& node) {
  const ByteBuffer area = ReadObjectArea(asker, dev, vol, node.VolLoc);
  if (area.empty() || !area.Contains(node.FileLoc, 10)) return;
  kurzweil::ZoneGrid grid(16);
  int64_t body = kurzweil::ObjectBody(area, node.FileLoc);
  const kurzweil::AssemblyInputs inputs;
  bool assigned = false, visited = false;
  if (!kurzweil::AssembleKurzweilProgram(asker, area, node.FileLoc, body, grid, inputs, assigned, visited)) return;
  const auto sampleAt = [&](int32_t velocity, int32_t key, int32_t slot) { return grid.at(velocity, key, slot).sample; };
  SampleGridWidths widths{};
  int32_t rows = 0;
  SetUpSampleGrid(widths, rows);
  for (int32_t slot = 0; slot < grid.slots(); ++slot) {
    for (int32_t key = 0; key < 128; ++key) {
      for (int32_t velocity = 0; velocity < 128; ++velocity) {
        const int32_t s = sampleAt(velocity, key, slot);
        if (s < 0) continue;
        int32_t highVelocity = velocity;
        while (highVelocity < 127 && sampleAt(highVelocity + 1, key, slot) == s) ++highVelocity;
        // The key range grows while the next key holds, over these velocities, what the last key holds.
        int32_t highKey = key;
        const auto sameColumn = [&](int32_t a, int32_t b) {
          for (int32_t v = velocity; v <= highVelocity; ++v)
            if (sampleAt(v, a, slot) != sampleAt(v, b, slot)) return false;
          return true;
        };
        while (highKey < 127 && sameColumn(highKey, highKey + 1)) ++highKey;
        for (int32_t k = key; k <= highKey; ++k)
          for (int32_t v = velocity; v <= highVelocity; ++v) grid.at(v, k, slot) = kurzweil::ZoneCell{};
        CWAVFileInfo zone;
        zone.LoKey = key;
        zone.HiKey = highKey;
        zone.LoVel = velocity;
        zone.HiVel = highVelocity;
        AddSampleGridRow(zone, "Sample " + std::to_string(s), widths, rows);
      }
    }
  }
  FinishSampleGrid(widths, rows);
}

}  // namespace

DirectoryList WalkKurzweilDisk(Asker& asker, CDirectory& node, const std::string& devicePart) {
  const int32_t t = node.FileType;
  if (t != 0 && t != 13 && t != kKurzweilFolder && t != kKurzweilFile && t != kKurzweilProgram) return {};
  const std::string dev = BracedDevicePart(devicePart);
  int32_t start = 0, clusterBlocks = 0, firstFat = 0;
  Fat16Volume vol;
  if (LocateFATRootDir(asker, dev, start, clusterBlocks, firstFat, &vol) != 2) return {};
  if (t == kKurzweilFile) return ListFile(asker, dev, vol, node);
  if (t == kKurzweilProgram) {
    ShowProgramZones(asker, dev, vol, node);
    return {};
  }
  return ListFolder(asker, dev, vol, node);
}

}  // namespace velunor
