// E-mu disks and banks. The first input byte picks the variant:
//   bit 0 clear: the rest is a bank file (with its 512-byte prefix, or as saved when it starts with the
//                bank's tag): the EOS table of contents, presets, voices, zones and samples, or the E3/ESi
//                layout with its presets, voices, zones and sample headers, described as emu-dump describes them;
//   bit 0 set:   the rest is a disk image: the disk layout (ReadEmuDisk), the folders, each folder's bank
//                directory, each bank's cluster chain and header block, and each bank read (ReadEmu; bit 1
//                set: also its first preset as a bank of its own).
#include <string>
#include <vector>

#include "devices/blocks.h"
#include "formats/emu/e3_bank.h"
#include "formats/emu/emu_describe.h"
#include "formats/emu/emu_disk.h"
#include "formats/emu/emu_read.h"
#include "formats/emu/eos_bank.h"
#include "foundation/error.h"
#include "fuzz_support.h"

using namespace velunor;
using namespace velunor::emu;

namespace {

bool IsBankTag(const ByteBuffer& b, int64_t at) {
  if (!b.Contains(at, 16)) return false;
  const std::string t = b.Slice(at, 16).ToString();
  return t.compare(0, 4, "FORM") == 0 || t.compare(0, 14, "EMULATOR THREE") == 0 ||
         t.compare(0, 11, "EMULATOR 3X") == 0 || t.compare(0, 12, "EMU SI-32 v3") == 0;
}

void Bank(ByteBuffer image) {
  if (IsBankTag(image, 0)) SpliceBytes(image, ByteBuffer(512), 0);
  try {
    DescribeEmuBank(image);
  } catch (const Error&) {
  }
}

void Disk(std::span<const uint8_t> bytes, bool presets) {
  const fuzz::InputFile file(bytes, "disk.img");
  const std::string device = "{" + file.path() + "}";
  EmuDisk disk;
  if (!ReadEmuDisk(fuzz::Questions(), device, disk).empty()) return;
  CountFreeEmuClusters(disk);
  int reads = 0;
  for (int64_t f = 0; f + kEntryBytes <= static_cast<int64_t>(disk.folder.size()); f += kEntryBytes) {
    const uint8_t flag = disk.folder[f + 17];
    if (flag == 0) break;
    EmuFolderDirectoryBlocks(disk.folder, f);
    ByteBuffer dir;
    if (!ReadEmuFolderBankDirectory(device, disk, f, dir).empty()) continue;
    for (int64_t e = 0; e + kEntryBytes <= static_cast<int64_t>(dir.size()); e += kEntryBytes) {
      if ((dir[e + 26] & 0x80) == 0) continue;
      const int32_t first = GetWordLE(dir, e + 18);
      const EmuChain chain = WalkEmuChain(disk, first);
      GetEmuBankSize(dir, e, disk.ClusterBytes());
      std::vector<int32_t> blocks;
      GetEmuBankBlockList(disk, first, blocks);
      if (!chain.damage.empty()) continue;
      int32_t kind = 0;
      IsEmuBankHeaderBlock(device, disk.ClusterBlock(first), kind);
      if (reads++ >= 4) return;
      const ByteBuffer entry = dir.Slice(e, kEntryBytes);
      kind = entry.Slice(28, 4).ToString() == "E4B0" ? kKindEosBank : kKindE3Bank;
      ByteBuffer image;
      std::string why;
      if (ReadEmu(fuzz::Questions(), device, image, disk.ClusterBlock(first), f, entry, kind, &why) != 2) continue;
      Bank(image);
      if (!presets) continue;
      int64_t location = -1;
      if (const int64_t form = FindEOSForm(image); form == 512) {
        std::vector<EOSTocEntry> toc;
        ReadEOSToc(image, form, toc);
        for (const EOSTocEntry& t : toc)
          if (t.tag == "E4P1" && location < 0) location = t.offset;
        kind = 45;
      } else {
        const EmuBankLayout l = SetE3BankLayout(image);
        for (int32_t k = 0; k < l.MaxPresets && location < 0; ++k) {
          const int64_t at = GetE3ObjectOffset(image, k, 0, l);
          if (at != 0 && GetE3PresetLength(image, k, l) > 0) location = at - 512;
        }
        kind = 41;
      }
      if (location < 0) continue;
      ByteBuffer preset;
      ReadEmu(fuzz::Questions(), device, preset, location, disk.ClusterBlock(first), ByteBuffer{}, kind, &why);
    }
    if (flag == 64) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::Selected in = fuzz::TakeSelector(data, size);
  try {
    if (in.selector & 1)
      Disk(in.rest, in.selector & 2);
    else
      Bank(ByteBuffer(in.rest));
  } catch (const Error&) {
  }
  return 0;
}
