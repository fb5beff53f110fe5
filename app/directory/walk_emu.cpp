// The walk of E-mu disks (EOS, E3, E3X, ESi and Emax II) and of Emax bank files: folders, the banks of a
// folder, the presets and samples of a bank and the samples a preset uses. Offsets inside a bank are
// turned into blocks through the bank's cluster chain, so fragmented banks read as whole ones.
#include <algorithm>
#include <set>
#include <vector>

#include "devices/blocks.h"
#include "devices/formatservices.h"
#include "directory/directory_options.h"
#include "directory/listing.h"
#include "directory/walk_media.h"
#include "formats/emu/e3_bank.h"
#include "formats/emu/emu_disk.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "samples/eos_points.h"

namespace velunor {

namespace {

using walk::BE;
using walk::LE;

constexpr int64_t kSampleBias = 0x400000;

struct EmuWalk {
  Asker* asker = nullptr;  // the walk's questions; never null once the walk begins
  std::string dev;
  emu::EmuDisk disk;
  int immediate = 0;
};

// The bytes [offset, offset + n) of the bank that starts at bankBlock, read block by block through its chain;
// missing blocks read as zeros, so a damaged chain lists what lies before the damage.
class BankReader {
 public:
  BankReader(const EmuWalk& w, int64_t bankBlock) : w_(w) {
    const int32_t cluster = emu::FirstClusterOfBlock(w.disk, int32_t(std::clamp<int64_t>(bankBlock, 0, INT32_MAX)));
    if (cluster > 0) emu::GetEmuBankBlockList(w.disk, cluster, blocks_);
  }
  ByteBuffer Bytes(int64_t offset, int64_t n) const {
    ByteBuffer out;
    // Nothing past the bank's chain is read (or allocated): lengths from the medium are cut there.
    n = std::min(n, Size() - offset);
    if (offset < 0 || n <= 0) return out;
    out = ByteBuffer(size_t(n));
    const int64_t first = offset / 512, last = (offset + n - 1) / 512;
    for (int64_t k = first; k <= last; ++k) {
      if (k >= int64_t(blocks_.size())) break;
      ByteBuffer b;
      if (!walk::Read(*w_.asker, w_.dev, blocks_[size_t(k)], 1, b)) break;
      for (int64_t i = 0; i < 512; ++i) {
        const int64_t at = k * 512 + i - offset;
        if (at >= 0 && at < n) out[at] = b[i];
      }
    }
    return out;
  }
  int64_t Size() const { return int64_t(blocks_.size()) * 512; }

 private:
  const EmuWalk& w_;
  std::vector<int32_t> blocks_;
};

// The root's folders in use: entry offsets in the folder area.
std::vector<int64_t> FoldersInUse(const emu::EmuDisk& disk) {
  std::vector<int64_t> out;
  const int64_t end = std::min<int64_t>(int64_t(disk.info.FolderBlocks) * 512, int64_t(disk.folder.size()));
  for (int64_t e = 0; e + 32 <= end; e += 32) {
    const int64_t flag = LE(disk.folder, e + 17, 1);
    if (flag == 128 || flag == 64) out.push_back(e);
  }
  return out;
}

std::string FolderName(const ByteBuffer& folder, int64_t e) {
  std::string n = walk::Text(folder, e, 16);
  return n == "Designed by S&M." ? "Default Folder" : n;
}

DirectoryList Folders(CDirectory& node, const EmuWalk& w, const std::vector<int64_t>& entries) {
  DirectoryList out;
  for (int64_t e : entries) {
    auto d = walk::Child(node, FolderName(w.disk.folder, e), walk::kEmuFolder);
    d->FileLoc = walk::Clamp32(int64_t(w.disk.info.FolderStart) * 512 + e * 32);
    d->ParentLoc = walk::Clamp32(e);
    // The first bank-directory block is the whole 16-bit word.
    d->VolLoc = walk::Clamp32(LE(w.disk.folder, e + 18, 2));
    int32_t words = 0;
    for (int64_t k = 18; k <= 30 && (LE(w.disk.folder, e + k, 1) != 255); k += 2) ++words;
    d->FileSize = words;
    out.push_back(d);
  }
  return out;
}

DirectoryList Banks(CDirectory& node, const EmuWalk& w, int64_t entry) {
  DirectoryList out;
  const int64_t clusterBytes = w.disk.ClusterBytes();
  for (int64_t k = 18; k <= 30; k += 2) {
    const int64_t word = LE(w.disk.folder, entry + k, 2);
    if (word >= 0x8000 || !walk::Has(w.disk.folder, entry + k, 2)) continue;
    ByteBuffer dir;
    if (!walk::Read(*w.asker, w.dev, word, 1, dir)) continue;
    for (int64_t e = 0; e <= 480; e += 32) {
      if ((dir[e + 26] & 0x80) == 0) continue;
      const int64_t size = emu::GetEmuBankSize(dir, e, clusterBytes);
      if (size <= 4000) continue;
      const std::string tag = dir.Slice(e + 28, 4).ToString();
      if (tag != "E4B0" && tag != "E4Br" && dir[e + 17] > 99) continue;
      const int64_t cluster = LE(dir, e + 18, 2);
      const int64_t first = (cluster - 1) * w.disk.info.ClusterBlocks + w.disk.info.DataStart;
      // Every bank's own kind from its header block: a folder may mix EOS, ESi and E3X banks, and a bank
      // listed with another's kind would hide its presets and samples.
      int32_t kind = 0;
      if (cluster < 1 || cluster > w.disk.Clusters() || !emu::IsEmuBankHeaderBlock(*w.asker, w.dev, int32_t(first), kind))
        continue;
      auto d = walk::Child(node, emu::EmuEntryName(dir, e), kind);
      d->FileLoc = walk::Clamp32(first);
      d->FileSize = walk::Clamp32(size);
      d->ParentLoc = walk::Clamp32(word * 512 + k);
      d->VolLoc = walk::Clamp32(word * 512 + e);
      out.push_back(d);
    }
  }
  return out;
}

// ---- EOS banks ----------------------------------------------------------------------------------------

struct TocEntry {
  std::string tag, name;
  int64_t size = 0, offset = 0, number = 0;
};

// The bank's table of contents: "TOC1" when it has one, else built from its chunks.
std::vector<TocEntry> EosToc(const EmuWalk& w, int64_t bankBlock, bool& fromTable) {
  std::vector<TocEntry> out;
  const BankReader bank(w, bankBlock);
  const ByteBuffer head = bank.Bytes(0, 1024);
  const int64_t length = std::min(BE(head, 4, 4), bank.Size());
  fromTable = head.Slice(12, 4).ToString() == "TOC1";
  if (fromTable) {
    const int64_t tocLength = BE(head, 16, 4);
    if (20 + tocLength > length) {
      WriteLog("E-mu bank table of contents runs past its bank at block " + std::to_string(bankBlock));
      return out;
    }
    const ByteBuffer toc = bank.Bytes(0, 20 + tocLength);
    for (int64_t k = 0; k < tocLength / 32; ++k) {
      const int64_t at = 20 + 32 * k;
      TocEntry t{toc.Slice(at, 4).ToString(), walk::Text(toc, at + 14, 16), BE(toc, at + 4, 4), BE(toc, at + 8, 4),
                 BE(toc, at + 12, 2)};
      if (t.offset < 0 || t.offset >= length) {
        WriteLog("E-mu table-of-contents entry " + t.name + " lies past its bank");
        continue;
      }
      out.push_back(t);
    }
    return out;
  }
  for (int64_t at = 12; at + 26 <= length;) {
    const ByteBuffer h = bank.Bytes(at, 26);
    const int64_t chunk = BE(h, 4, 4);
    out.push_back({h.Slice(0, 4).ToString(), walk::Text(h, 10, 16), chunk - 2, at, BE(h, 8, 2)});
    if (chunk < 0 || chunk > length) break;
    at += chunk + 8;
  }
  return out;
}

DirectoryList EosBank(CDirectory& node, const EmuWalk& w) {
  DirectoryList out;
  bool fromTable = false;
  for (const TocEntry& t : EosToc(w, node.FileLoc, fromTable)) {
    if (t.tag != "E4P1" && t.tag != "E3S1") continue;
    auto d = walk::Child(node, t.name, t.tag == "E4P1" ? walk::kEmuEosPreset : walk::kEmuSample);
    d->FileLoc = walk::Clamp32(t.offset);
    d->ParentLoc = node.FileLoc;
    d->FileSize = walk::Clamp32(t.size + 2);
    out.push_back(d);
  }
  return out;
}

DirectoryList EosPreset(CDirectory& node, const EmuWalk& w) {
  DirectoryList out;
  bool fromTable = false;
  const std::vector<TocEntry> toc = EosToc(w, node.ParentLoc, fromTable);
  const BankReader bank(w, node.ParentLoc);
  const ByteBuffer p = bank.Bytes(node.FileLoc, std::max<int64_t>(node.FileSize, 0) + 8);
  std::set<int64_t> seen;
  int64_t v = 92;
  for (int64_t n = LE(p, 29, 1); n > 0 && walk::Has(p, v, 284); --n) {
    const int64_t zones = LE(p, v + 2, 1);
    for (int64_t i = 0; i < zones; ++i) {
      const int64_t number = int16_t(BE(p, v + 292 + 22 * i, 2));
      if (!seen.insert(number).second) continue;
      for (const TocEntry& t : toc) {
        if (t.number != number || t.tag != "E3S1") continue;
        auto d = walk::Child(node, t.name, walk::kEmuSample);
        d->FileLoc = walk::Clamp32(t.offset);
        d->ParentLoc = node.ParentLoc;
        d->FileSize = walk::Clamp32(t.size + 2);
        out.push_back(d);
        break;
      }
    }
    v += 284 + 22 * zones;
  }
  return out;
}

// ---- E3X and ESi banks ----------------------------------------------------------------------------------

bool IsE3(const ByteBuffer& head) { return walk::Text(head, 0, 16, true) == "EMULATOR THREE"; }

// A sample of a bank as a child of node; parentLoc is the bank's place.
DirectoryPtr E3Sample(CDirectory& node, const EmuWalk& w, const BankReader& bank, int64_t offset, int64_t number,
                      int32_t parentLoc) {
  DirectoryPtr d;
  if (w.immediate == 1) {
    const ByteBuffer h = bank.Bytes(offset, 64);
    d = walk::Child(node, walk::Text(h, 1, 16), walk::kEmuSample);
    d->FileSize = walk::Clamp32(GetCharClass(uint8_t(LE(h, 59, 1))) == 1 ? LE(h, 29, 4) : LE(h, 33, 4) + 4);
  } else {
    d = walk::Child(node, "{Sample " + std::to_string(number) + "}", walk::kEmuSample);
  }
  d->FileLoc = walk::Clamp32(offset);
  d->ParentLoc = parentLoc;
  return d;
}

// A preset of the bank node, named by its 16 name bytes, at its place in the bank.
DirectoryPtr E3PresetChild(CDirectory& node, const ByteBuffer& name, int64_t at) {
  auto d = walk::Child(node, walk::Text(name, 0, 16), walk::kEmuE3Preset);
  d->ParentLoc = node.FileLoc;
  d->FileLoc = walk::Clamp32(at);
  return d;
}

// The sample base of an E3, E3X or ESi bank: the value at 48 + 75 of its first block.
int64_t E3SampleBase(const ByteBuffer& head) { return LE(head, 48, 4) + 75; }

// E3 banks ("EMULATOR THREE"): the entries at 108, 112, ... 908 of the bank's first four blocks become a
// table whose values are preset places (+ 106420) and sample places (+ 0x400000 and the sample base). Equal
// neighbours and values below 1 stand for empty entries; the first 0 sets the sample base from the value
// before it, which is no object itself. Only the entries the walk made are listed, and a place before the
// bank's start gives no item.
constexpr int64_t kE3PresetBias = 106420;

DirectoryList E3ThreeBank(CDirectory& node, const EmuWalk& w, const BankReader& bank) {
  const ByteBuffer b = bank.Bytes(0, 4 * 512);
  std::vector<int64_t> t;
  int64_t prev = 1, base = 0;
  bool baseSet = false;
  for (int64_t at = 108; at <= 908; at += 4) {
    const int64_t v = int32_t(LE(b, at, 4));
    if (v == prev || v < 1) {
      if (v != 0 || baseSet) {
        t.push_back(-1);
      } else {
        base = int32_t(LE(b, at - 4, 4)) - kE3PresetBias;
        baseSet = true;
        for (size_t k = std::min<size_t>(t.size(), 101); k-- > 0;)
          if (t[k] != -1) {
            t[k] = -1;
            break;
          }
      }
    } else {
      t.push_back(v + base);
    }
    prev = v;
  }
  DirectoryList out;
  for (size_t k = 0; k + 1 < t.size(); ++k) {
    const int64_t value = t[k];
    if (value == -1) continue;
    if (value < kSampleBias) {
      const int64_t at = value - kE3PresetBias;
      if (at < 0) continue;
      out.push_back(E3PresetChild(node, bank.Bytes(at, 16), at));
    } else if (value >= base + kSampleBias && ListingRequestKind() == kListItemsRequest) {
      out.push_back(E3Sample(node, w, bank, value - kSampleBias, int64_t(k) - 100, node.FileLoc));
    }
  }
  return out;
}

DirectoryList E3Bank(CDirectory& node, const EmuWalk& w) {
  DirectoryList out;
  const BankReader bank(w, node.FileLoc);
  const ByteBuffer head = bank.Bytes(0, 512);
  if (IsE3(head)) return E3ThreeBank(node, w, bank);
  const int64_t base = E3SampleBase(head);
  const ByteBuffer a = bank.Bytes(11 * 512, 12 * 512);
  std::vector<int64_t> kept;
  int64_t last = -2;
  for (int64_t at = 458; at <= 1482; at += 4) {
    const int64_t v = int32_t(LE(a, at, 4));
    if (v != last) kept.push_back(last = v);
  }
  // The preset part of the bank (its size from the head) is read once; the names lie 370 bytes into a
  // preset's place there. A place outside it is read on its own.
  const int64_t presetBytes = std::max<int64_t>(0, emu::GetE3BankHeaderSize(head) - 142);
  const ByteBuffer area = bank.Bytes(21 * 512, ((presetBytes + 511) / 512 + 1) * 512);
  for (size_t i = 0; i + 1 < kept.size(); ++i) {
    if (kept[i] < 0) continue;
    const ByteBuffer name = area.Contains(kept[i] + 370, 16) ? area.Slice(kept[i] + 370, 16) : bank.Bytes(kept[i] + 11122, 16);
    out.push_back(E3PresetChild(node, name, kept[i] + 11122));
  }
  if (ListingRequestKind() != kListItemsRequest) return out;
  for (int64_t s = 0; s < 1000; ++s) {
    const int64_t v = LE(a, 1486 + 4 * s, 4);
    if (v < kSampleBias) continue;
    out.push_back(E3Sample(node, w, bank, base + v - kSampleBias, s, node.FileLoc));
  }
  return out;
}

DirectoryList E3Preset(CDirectory& node, const EmuWalk& w) {
  DirectoryList out;
  const BankReader bank(w, node.ParentLoc);
  const ByteBuffer head = bank.Bytes(0, 512);
  const int64_t base = E3SampleBase(head);
  // The sample places: E3 banks keep them from 516, E3X and ESi banks from 13 x 512 + 462.
  const ByteBuffer table = IsE3(head) ? bank.Bytes(512 + 4, 3 * 512 - 4) : bank.Bytes(13 * 512 + 462, 4000);
  const ByteBuffer p0 = bank.Bytes(node.FileLoc, 142);
  const int64_t c = LE(p0, 53, 1);
  const ByteBuffer p = bank.Bytes(node.FileLoc, 142 + 4 * c + 48 * 2 * c);
  const int64_t z0 = 142 + 4 * c;
  std::set<int64_t> seen;
  for (int64_t v = 0; v < c; ++v)
    for (int64_t h = 0; h < 2; ++h) {
      const int64_t r = LE(p, 142 + 4 * v + 2 + h, 1);
      if (r == 255 || !walk::Has(p, z0 + 48 * r, 48)) continue;
      const int64_t m = LE(p, z0 + 48 * r + 1, 1);
      const int64_t offset = int32_t(LE(table, 4 * m, 4)) - kSampleBias;
      if (offset < 0 || !seen.insert(m).second) continue;
      out.push_back(E3Sample(node, w, bank, base + offset, m, node.ParentLoc));
    }
  return out;
}

// ---- Emax banks -----------------------------------------------------------------------------------------

// Presets and samples from the preset area (28672 bytes) and the sample area (16384 bytes).
DirectoryList EmaxObjects(CDirectory& node, const ByteBuffer& presets, const ByteBuffer& samples, int32_t bank) {
  DirectoryList out;
  const auto word = [&](int64_t i) { return LE(presets, 2 * i, 2) & 0x7FFF; };
  for (int64_t i = 0; i <= 99; ++i) {
    if (word(i + 1) == word(i) + 1) continue;
    auto d = walk::Child(node, walk::Text(presets, word(i), 16), walk::kEmaxPreset);
    d->FileLoc = walk::Clamp32(word(i));
    d->ParentLoc = bank;
    d->FileSize = walk::Clamp32(word(i) - word(i + 1));
    out.push_back(d);
  }
  const int64_t end = LE(presets, 424, 4);
  for (int64_t at = 16352; at >= 0; at -= 32) {
    if (at != 16352 && LE(samples, at + 40, 4) == end) break;
    auto d = walk::Child(node, "Sample " + std::to_string((16352 - at) / 32 + 1), walk::kEmaxSample);
    d->FileLoc = walk::Clamp32(12288 + at);
    d->ParentLoc = walk::Clamp32(at);
    d->FileSize = walk::Clamp32((LE(samples, at + 8, 4) - LE(samples, at + 4, 4)) * 2);
    out.push_back(d);
  }
  return out;
}

DirectoryList EmaxIIBank(CDirectory& node, const EmuWalk& w) {
  ByteBuffer presets, samples;
  if (!walk::Read(*w.asker, w.dev, node.FileLoc, 56, presets) ||
      !walk::Read(*w.asker, w.dev, int64_t(node.FileLoc) + 24, 32, samples))
    return {};
  return EmaxObjects(node, presets, samples, node.FileLoc);
}

}  // namespace

DirectoryList WalkEmaxBankFile(Asker& asker, CDirectory& node) {
  ByteBuffer head, presets, samples;
  if (LoadFile(asker, node.Path, head, 0, 512) != 0 || head.empty()) return {};
  int64_t q = 512;
  for (int64_t i = 0; i < int64_t(head.size()); ++i)
    if (head[i] == 10) {
      q = i;
      break;
    }
  if (LoadFile(asker, node.Path, presets, q + 1, 0x7000) != 0 ||
      LoadFile(asker, node.Path, samples, q + 12289, 0x4000) != 0)
    return {};
  return EmaxObjects(node, presets, samples, node.FileLoc);
}

DirectoryList WalkEmu(Asker& asker, CDirectory& node, const std::string& devicePart) {
  EmuWalk w;
  w.asker = &asker;
  w.dev = walk::BlockDevice(devicePart);
  // Listing never writes: a header whose checksum is wrong is read as it is.
  if (const std::string why = emu::ReadEmuDisk(asker, w.dev, w.disk, emu::EmuChecksum::Leave); !why.empty()) {
    WriteLog(why);
    return {};
  }
  if (ByteBuffer b0; walk::Read(*w.asker, w.dev, 0, 1, b0) && fmtsvc::EmuHeaderChecksum(b0) != uint16_t(LE(b0, 510, 2)))
    WriteLog("E-mu disk header checksum is wrong on " + w.dev + "; listed as it is");
  const bool virtualDrive = devicePart.empty() || devicePart[0] < '0' || devicePart[0] > '9';
  w.immediate = virtualDrive ? 1 : int(CurrentOptions<DirectoryOptions>().immediateEmuRead & 0xFF);
  const emu::EmuDiskInfo& i = w.disk.info;
  WriteLog("Emu Bank Start: " + std::to_string(i.DirectoryStart));
  WriteLog("Emu BlockSize: " + std::to_string(i.ClusterBlocks), true);
  WriteLog("Emu DataStart: " + std::to_string(i.DataStart), true);
  WriteLog("Emu FAT Len: " + std::to_string(i.FatBlocks), true);
  WriteLog("Emu FolderLen: " + std::to_string(i.FolderBlocks), true);
  WriteLog("Emu FolderStart: " + std::to_string(i.FolderStart), true);
  switch (node.FileType) {
    case 0:
    case family::kEmu: {
      const std::vector<int64_t> folders = FoldersInUse(w.disk);
      if (folders.size() >= 2) return Folders(node, w, folders);
      if (folders.empty()) return {};
      node.FileSize = 1;
      return Banks(node, w, folders[0]);
    }
    case walk::kEmuFolder:
      return node.FileSize > 0 ? Banks(node, w, node.ParentLoc) : DirectoryList{};
    case walk::kEmuEosBank:
      return EosBank(node, w);
    case walk::kEmuEosPreset:
      return EosPreset(node, w);
    case walk::kEmuE3Bank:
      return E3Bank(node, w);
    case walk::kEmuE3Preset:
      return E3Preset(node, w);
    case walk::kEmaxIIBank:
      return EmaxIIBank(node, w);
    default:
      return {};
  }
}

}  // namespace velunor
