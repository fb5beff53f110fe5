// The walk of Ensoniq disks (family 12): the directories, instruments and other files of a directory, and
// the wavesamples of an instrument. Blocks are read through the Ensoniq volume, which maps the wrapped image
// kinds (.gkh, .eda, .ede), so every structure starts at offset 0 of what is read; a wavesample's FileLoc
// keeps the 58 bytes a .gkh block carries in front, as the readers of that kind expect.
#include <cmath>

#include "directory/listing.h"
#include "directory/directory_options.h"
#include "directory/media_walks.h"
#include "formats/ensoniq/ensoniq_rates.h"
#include "formats/ensoniq/ensoniq_volume.h"
#include "foundation/filetypes.h"
#include "foundation/names.h"
#include "foundation/notes.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/textfields.h"

namespace velunor {

namespace {

using ensoniq::EnsoniqEntry;
using ensoniq::EnsoniqVolume;

constexpr int32_t kEnsoniqDirectoryNode = ft::kEnsoniqDirectory, kEnsoniqInstrumentNode = ft::kEnsoniqInstrument, kEnsoniqOtherFile = ft::kEnsoniqEpsFile,
                  kEnsoniqWavesampleNode = ft::kEnsoniqWavesample;

// The entries of slots 1 to 38 (the root's slot 0 holds the OS file, never listed).
std::vector<EnsoniqEntry> DirectorySlots(EnsoniqVolume& volume, int32_t block) {
  std::vector<EnsoniqEntry> out;
  for (EnsoniqEntry& e : volume.Entries(block))
    if (e.slot >= 1 && e.type != 0) out.push_back(std::move(e));
  return out;
}

std::string CountsText(int instruments, int directories) {
  const std::string i = std::to_string(instruments) + " Instruments", d = std::to_string(directories) + " Directories";
  if (instruments >= 1 && directories >= 1) return i + "; " + d;
  if (directories >= 1) return d;
  if (instruments >= 1) return i;
  return {};
}

DirectoryList ListDirectory(EnsoniqVolume& volume, CDirectory& node) {
  if (node.FileLoc == 0) node.FileLoc = ensoniq::kRootBlock;
  const bool all = CurrentOptions<DirectoryOptions>().allEnsoniqFiles;
  DirectoryList out;
  for (const EnsoniqEntry& e : DirectorySlots(volume, node.FileLoc)) {
    if (!all && e.type != ensoniq::kTypeDirectory && e.type != ensoniq::kTypeInstrument) continue;
    auto d = CDirectory::Create();
    d->Name = e.name;
    d->Path = node.Path + "\\" + e.name;
    d->FileLoc = e.first;
    d->ParentLoc = node.FileLoc;
    if (e.type == ensoniq::kTypeDirectory) {
      d->FileType = kEnsoniqDirectoryNode;
      int instruments = 0, directories = 0;
      int64_t bytes = 0;
      for (const EnsoniqEntry& s : DirectorySlots(volume, e.first)) {
        bytes += int64_t(s.size) * 512;
        instruments += s.type == ensoniq::kTypeInstrument;
        directories += s.type == ensoniq::kTypeDirectory;
      }
      d->FileSize = int32_t(std::min<int64_t>(bytes, INT32_MAX));
      d->UserString = CountsText(instruments, directories);
    } else {
      d->FileType = e.type == ensoniq::kTypeInstrument ? kEnsoniqInstrumentNode : kEnsoniqOtherFile;
      d->FileSize = int32_t(std::min<int64_t>(int64_t(e.size) * 512, INT32_MAX));
    }
    out.push_back(d);
  }
  return out;
}

// The bytes of the instrument at the node: through its directory entry (its FAT chain) when the parent
// directory is known, else as contiguous blocks from its first block.
ByteBuffer InstrumentBytes(EnsoniqVolume& volume, const CDirectory& node) {
  if (node.ParentLoc > 0) {
    for (const EnsoniqEntry& e : DirectorySlots(volume, node.ParentLoc))
      if (e.first == node.FileLoc && e.type == ensoniq::kTypeInstrument) return volume.ReadFileData(e);
  }
  return volume.ReadBlocks(node.FileLoc, 3);
}

DirectoryList ListWavesamples(EnsoniqVolume& volume, const CDirectory& node) {
  const ByteBuffer inst = InstrumentBytes(volume, node);
  const int64_t header = volume.kind() == ensoniq::ImageKind::Gkh ? 58 : 0;
  DirectoryList out;
  for (int n = 1; n <= 127; ++n) {
    if (!inst.Contains(132 + 4 * n, 4)) break;
    const int64_t w = GetEnsoniqPointer(inst, 132 + 4 * n);
    if (w < 1) continue;
    // A wavesample header that lies outside the instrument is a damaged pointer: it gives no item.
    if (!inst.Contains(w, 288)) continue;
    std::string name = BytesToText(inst, w + 10, 12, 2);
    name += " (" + std::to_string(n);
    if (inst[w + 34] != 0) name += ", Copy of " + std::to_string(inst[w + 34]);
    name += ")";
    auto d = CDirectory::Create();
    d->Name = name;
    d->Path = node.Path + "\\" + name;
    d->FileType = kEnsoniqWavesampleNode;
    d->ParentLoc = node.FileLoc;
    d->FileLoc = int32_t(w + header);
    d->FileSize = GetEnsoniqLength(inst, w);
    const int code = inst[w + 272];
    std::string rate;
    if (code <= 100) rate = std::to_string(std::lround(ensoniq::GetEnsoniqSampleRate(100 - code) * 1000));
    d->UserString = NoteName(inst[w + 274]) + "-" + NoteName(inst[w + 276]) + "; RootKey: " + NoteName(inst[w + 170]) +
                    "; " + rate + "Hz";
    out.push_back(d);
  }
  return out;
}

}  // namespace

DirectoryList WalkEnsoniqDisk(Asker& asker, CDirectory& node, const std::string& devicePart) {
  const int32_t t = node.FileType;
  if (t != 0 && t != 12 && t != kEnsoniqDirectoryNode && t != kEnsoniqInstrumentNode) return {};
  EnsoniqVolume volume(asker, BracedDevicePart(devicePart));
  if (t == kEnsoniqInstrumentNode) return ListWavesamples(volume, node);
  return ListDirectory(volume, node);
}

}  // namespace velunor
