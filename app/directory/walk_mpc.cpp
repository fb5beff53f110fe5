// The walk of MPC disks (family 8, with its partition and program nodes) and of Synclavier disks (family 9).
//
// MPC: the device top lists its partitions, a partition (or a device top of kind 0) the programs of its root
// directory, a program the samples it names. A program carries its partition's start in ParentLoc, so its
// samples are looked up in that partition's root directory and placed by that volume's geometry. Program
// files are read along their cluster chains; every slot read is checked against the file.
#include <algorithm>
#include <cctype>

#include "devices/fat16.h"
#include "devices/fatvolume.h"
#include "directory/directory_options.h"
#include "directory/media_walks.h"
#include "formats/akai/mpc_read.h"
#include "formats/akai/synclavier.h"
#include "foundation/filetypes.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/textfields.h"

namespace velunor {

namespace {

constexpr int32_t kMpcTop = ft::kAkaiMpcDevice, kMpcPartition = ft::kAkaiMpcPartition, kMpcProgram = ft::kAkaiMpcProgram, kMpcSample = ft::kAkaiMpcSample;
constexpr int32_t kSynclavierTop = ft::kSynclavierDevice, kSynclavierCategory = ft::kSynclavierCategory, kSynclavierSound = ft::kSynclavierSample;

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

DirectoryPtr Item(const std::string& folder, const std::string& name, int32_t type) {
  auto d = CDirectory::Create();
  d->Name = name;
  d->Path = folder + "\\" + name;
  d->FileType = type;
  return d;
}

DirectoryList Partitions(Asker& asker, const std::string& dev, const CDirectory& node) {
  int32_t root = 0, clusterBlocks = 0, firstFat = 0;
  LocateFATRootDir(asker, dev, root, clusterBlocks, firstFat);
  DirectoryList out;
  const std::vector<int64_t> starts = akai::ReadMPCPartitionStarts(asker, dev);
  for (size_t i = 0; i < starts.size() && i < 26; ++i) {
    auto d = Item(node.Path, std::string("Partition ") + char('A' + i), kMpcPartition);
    d->FileLoc = int32_t(starts[i]);
    d->VolLoc = root;
    out.push_back(d);
  }
  return out;
}

DirectoryList Programs(Asker& asker, const std::string& dev, const CDirectory& node) {
  const int64_t start = node.FileType == kMpcPartition ? node.FileLoc : 0;
  DirectoryList out;
  for (const akai::MPCFile& f : akai::ListMPCPartition(asker, dev, start)) {
    if (f.ext != "pgm") continue;
    auto d = Item(node.Path, f.name, kMpcProgram);
    d->FileLoc = int32_t(f.startBlock);
    d->ParentLoc = int32_t(start);
    d->FileSize = int32_t(std::min<int64_t>(f.size, INT32_MAX));
    d->NonAlphabetize = false;
    out.push_back(d);
  }
  return out;
}

DirectoryList ProgramSamples(Asker& asker, const std::string& dev, const CDirectory& node) {
  const std::vector<akai::MPCFile> files = akai::ListMPCPartition(asker, dev, node.ParentLoc);
  const auto program = std::find_if(files.begin(), files.end(),
                                    [&](const akai::MPCFile& f) { return f.startBlock == node.FileLoc; });
  if (program == files.end()) return {};
  const Fat16Volume vol = ReadFat16Volume(asker, dev, node.ParentLoc);
  const ByteBuffer pgm = ReadFat16File(asker, dev, vol, program->cluster, program->size);
  if (pgm.size() < 2) return {};
  // A program holds 128 slots before version 3 and 16 from it; only those its sample count covers hold
  // names (the bytes behind them are the program's own name and settings).
  const int slots = std::min<int>(pgm[1] < 3 ? 128 : 16, akai::MPCSampleCount(pgm));
  const std::string folder = node.Path.substr(0, node.Path.rfind('\\'));
  DirectoryList out;
  for (int slot = 0; slot < slots; ++slot) {
    const int64_t at = 17 * int64_t(slot) + 4;
    if (!pgm.Contains(at, 16)) break;
    if (pgm[at] == 0) continue;
    const std::string stem = Upper(BytesToText(pgm, at, 16));
    auto d = Item(folder, stem + ".snd", kMpcSample);
    d->ParentLoc = slot;
    for (const akai::MPCFile& f : files)
      if (f.stem == stem) {
        d->FileLoc = int32_t(f.startBlock);
        break;
      }
    out.push_back(d);
  }
  return out;
}

}  // namespace

DirectoryList WalkMpcDisk(Asker& asker, CDirectory& node, const std::string& devicePart) {
  const std::string dev = BracedDevicePart(devicePart.empty() ? node.Path : devicePart);
  if (node.FileType == kMpcTop) return Partitions(asker, dev, node);
  if (node.FileType == kMpcPartition || node.FileType == 0) return Programs(asker, dev, node);
  if (node.FileType == kMpcProgram) return ProgramSamples(asker, dev, node);
  return {};
}

DirectoryList WalkSynclavierDisk(Asker& asker, CDirectory& node, const std::string& devicePart) {
  // A sound file holds no objects: listing it as a category would put a sound named like one of its
  // categories below itself, for ever.
  if (node.FileType == kSynclavierSound) return {};
  const std::string dev = BracedDevicePart(devicePart);
  const akai::SynclavierDisk disk = akai::ReadSynclavierDisk(asker, dev);
  const bool top = node.FileType == kSynclavierTop || node.FileType == 0;
  DirectoryList out;
  if (top && CurrentOptions<DirectoryOptions>().synclavierCategories) {
    for (const std::string& c : disk.categories) {
      auto d = Item(node.Path, c, kSynclavierCategory);
      d->NonAlphabetize = false;
      out.push_back(d);
    }
    return out;
  }
  for (const akai::SynclavierSound& s : disk.sounds) {
    if (!top && std::find(s.categories.begin(), s.categories.end(), node.Name) == s.categories.end()) continue;
    auto d = Item(node.Path, s.name, kSynclavierSound);
    d->FileLoc = int32_t(s.block);
    d->VolLoc = int32_t(disk.directoryBlock + 2 * s.record);
    d->FileSize = int32_t(std::min<int64_t>(s.blocks * 512, INT32_MAX));
    d->NonAlphabetize = false;
    out.push_back(d);
  }
  return out;
}

}  // namespace velunor
