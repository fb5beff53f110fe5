// emu-dump, emu-read: E-mu disks, images and banks.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "devices/blocks.h"
#include "formats/emu/e3_bank.h"
#include "formats/emu/emu_describe.h"
#include "formats/emu/emu_disk.h"
#include "formats/emu/emu_files.h"
#include "formats/emu/emu_read.h"
#include "formats/emu/emu_write.h"
#include "formats/emu/eos_bank.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/textfields.h"
#include "extract_media.h"
#include "devices/blocks.h"
#include "item_args.h"
#include "probe.h"

namespace {

using namespace velunor;
using namespace velunor::emu;
namespace fs = std::filesystem;

// Expects the path already in braces. The E-mu readers called here return the reason for a failure
// as text, and an empty string means success.
int DiskDump(const std::string& path) {
  EmuDisk disk;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  if (std::string why = ReadEmuDisk(asker, path, disk); !why.empty()) return probe::Fail(why);
  // Block 0 is read again as raw bytes because the checksum needs them: the stored word is at
  // offset 510, and the computed one is printed beside it without judging a difference.
  ByteBuffer b0;
  ReadSCSIBlocks(asker, path, 0, 1, b0, kNoStatusDisplay);
  const EmuDiskInfo& i = disk.info;
  std::ostringstream o;
  o << "{\"disk\": {\"TotalBlocks\": " << i.TotalBlocks << ", \"ClusterBlocks\": " << i.ClusterBlocks
    << ", \"FolderStart\": " << i.FolderStart << ", \"FolderBlocks\": " << i.FolderBlocks
    << ", \"FatStart\": " << i.FatStart << ", \"FatBlocks\": " << i.FatBlocks
    << ", \"DirectoryStart\": " << i.DirectoryStart << ", \"DirectoryBlocks\": " << i.DirectoryBlocks
    << ", \"DataStart\": " << i.DataStart << ", \"ClusterCount\": " << i.ClusterCount << "},\n \"checksum\": {\"stored\": "
    << GetWordLE(b0, 510) << ", \"computed\": " << fmtsvc::EmuHeaderChecksum(b0)
    << "}, \"free\": " << CountFreeEmuClusters(disk) << ",\n \"folders\": [";
  // Damage is collected instead of ending the dump, so one broken bank does not hide the folders
  // and banks after it.
  std::vector<std::string> damage;
  int nf = 0;
  // The bound admits whole entries only; a shorter remainder at the end of the buffer is not read.
  for (int64_t f = 0; f + kEntryBytes <= static_cast<int64_t>(disk.folder.size()); f += kEntryBytes) {
    // Byte 17 steers the walk: 0 ends it before the entry is printed, 64 ends it after the entry
    // and its banks are printed.
    const uint8_t flag = disk.folder[f + 17];
    if (flag == 0) break;
    o << (nf++ ? ",\n  " : "\n  ") << "{\"name\": " << probe::JsonString(EmuEntryName(disk.folder, f))
      << ", \"offset\": " << f << ", \"directory\": [";
    const std::vector<int32_t> blocks = EmuFolderDirectoryBlocks(disk.folder, f);
    for (size_t k = 0; k < blocks.size(); ++k) o << (k ? ", " : "") << blocks[k];
    o << "], \"banks\": [";
    ByteBuffer dir;
    // After a failed read the folder still appears, with whatever entries dir holds.
    if (std::string why = ReadEmuFolderBankDirectory(asker, path, disk, f, dir); !why.empty()) damage.push_back(why);
    int nb = 0;
    for (int64_t e = 0; e + kEntryBytes <= static_cast<int64_t>(dir.size()); e += kEntryBytes) {
      // Unused entries are skipped, not taken as the end, as used ones may follow. The slot
      // printed below counts them: with entries 0 and 2 in use, the slots are 0 and 2.
      if ((dir[e + 26] & 0x80) == 0) continue;
      // The cluster fields at 18 and 20 are little-endian, but the bank number at 16 is
      // big-endian.
      const int32_t first = GetWordLE(dir, e + 18);
      const EmuChain chain = WalkEmuChain(disk, first);
      int32_t kind = 0;
      // The header block is looked at only when the chain is intact; a bank with a damaged chain
      // keeps kind 0.
      if (chain.damage.empty()) IsEmuBankHeaderBlock(asker, path, disk.ClusterBlock(first), kind);
      o << (nb++ ? ",\n   " : "\n   ") << "{\"name\": " << probe::JsonString(EmuEntryName(dir, e))
        << ", \"number\": " << GetIntBE(dir, e + 16) << ", \"slot\": " << e / kEntryBytes
        << ", \"firstCluster\": " << first << ", \"clusterCount\": " << GetWordLE(dir, e + 20)
        << ", \"size\": " << GetEmuBankSize(dir, e, disk.ClusterBytes()) << ", \"kind\": " << kind
        << ", \"contiguous\": " << (chain.contiguous ? "true" : "false") << ", \"chain\": [";
      for (size_t k = 0; k < chain.clusters.size(); ++k) o << (k ? ", " : "") << chain.clusters[k];
      o << "]";
      if (!chain.damage.empty()) {
        o << ", \"damage\": " << probe::JsonString(chain.damage);
        damage.push_back(EmuEntryName(dir, e) + ": " + chain.damage);
      }
      o << "}";
    }
    o << "]}";
    if (flag == 64) break;
  }
  o << "]}\n";
  std::cout << o.str();
  int rc = 0;
  // Runs after the JSON is out, so the output is complete even for a damaged disk; any damage then
  // sets the exit code.
  for (const std::string& d : damage) rc = probe::Fail(d);
  return rc;
}

// Tells a bank by its opening signature. With fewer than 16 bytes the text stays empty, matches
// none of the signatures and gives false.
bool IsBankFile(const ByteBuffer& head) {
  const std::string t = head.Contains(0, 16) ? head.Slice(0, 16).ToString() : "";
  return t.compare(0, 4, "FORM") == 0 || t.compare(0, 14, "EMULATOR THREE") == 0 ||
         t.compare(0, 11, "EMULATOR 3X") == 0 || t.compare(0, 12, "EMU SI-32 v3") == 0;
}

int EmuDump(const probe::Args& a) {
  if (a.size() != 1) return probe::Fail("usage: emu-dump FILE-OR-IMAGE");
  const std::string path = probe::PcPath(a[0]);
  ByteBuffer head;
  // The first 1024 bytes are enough to tell the cases apart, so a large disk image is not loaded
  // whole for it. A failed load shows up as too few bytes in the next line.
  LoadFile(probe::LoadsAsker(), path, head, 0, 1024);
  if (head.size() < 16) return probe::Fail("cannot read " + path);
  // A signature at 0 means a bank as saved, one at 512 a bank with its prefix, and neither a disk
  // image. 528 is 512 plus the 16 bytes IsBankFile looks at.
  ByteBuffer rest = head.size() >= 528 ? head.Slice(512, 16) : ByteBuffer{};
  if (!IsBankFile(head) && !IsBankFile(rest)) return DiskDump("{" + path + "}");
  ByteBuffer image;
  LoadFile(probe::LoadsAsker(), path, image);
  if (IsBankFile(head)) SpliceBytes(image, ByteBuffer(512), 0);  // a bank as saved: give it its prefix
  std::cout << DescribeEmuBank(image) << "\n";
  return 0;
}

int EmuRead(const probe::Args& a) {
  if (a.size() != 2) return probe::Fail("usage: emu-read PATH OUT");
  std::string path = a[0];
  if (!path.empty() && path[0] == '{') {
    const size_t close = path.find('}');
    // Only the part between the braces is a host path. For "{disk.img}\F\B" close is 9: substr(1,
    // 8) is "disk.img", and substr(9) keeps "}\F\B" unchanged.
    if (close != std::string::npos) path = "{" + probe::PcPath(path.substr(1, close - 1)) + path.substr(close);
  }
  ByteBuffer image;
  int32_t kind = 0;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  if (std::string why = probe::ReadEmuItem(asker, path, image, kind); !why.empty()) return probe::Fail(why);
  if (!SaveEmuFile(probe::PcPath(a[1]), image)) return probe::Fail("cannot write " + a[1]);
  std::cout << "{\"kind\": " << kind << ", \"length\": " << image.size() << "}\n";
  return 0;
}

// emu-write IMAGE FOLDER FILE: a bank file (as saved, or with its 512-byte prefix) into a folder of the image;
// the bank takes the file's name without extension ("B.nnn-name" asks for bank number nnn).
int EmuWrite(const probe::Args& a) {
  if (a.size() != 3) return probe::Fail("usage: emu-write IMAGE FOLDER FILE");
  const std::string device = "{" + probe::PcPath(a[0]) + "}";
  BatchPrompter batch;
  PrompterAsker asker(batch);
  // The folder as list finds it.
  std::string folder = a[1];
  try {
    const std::string path = probe::ResolveEmuPath(asker, device + "\\" + folder);
    // Cuts the device and the backslash off again: with "{/d.img}" (8 characters), "{/d.img}\Bass"
    // is cut at 9 and leaves "Bass". The min keeps substr from throwing if the result is no longer
    // than the device.
    folder = path.substr(std::min(path.size(), device.size() + 1));
  } catch (const Error& e) {
    return probe::Fail(e.description());
  }
  const std::string file = probe::PcPath(a[2]);
  ByteBuffer image;
  LoadFile(probe::LoadsAsker(), file, image);
  if (image.size() < 16) return probe::Fail("cannot read " + file);
  // Either way the signature ends up at 512. A file too short to have one there is compared as an
  // empty buffer and refused.
  if (IsBankFile(image)) SpliceBytes(image, ByteBuffer(512), 0);
  else if (!IsBankFile(image.Contains(512, 16) ? image.Slice(512, 16) : ByteBuffer{}))
    return probe::Fail(file + " is not an E-mu bank");
  // stem() drops what follows the last dot, so "B.012-Pad.e4b" gives "B.012-Pad".
  std::string name = fs::path(file).stem().string();
  int32_t number = 0;
  if (ParseEmuBankName(name, true, number)) {
    // Both writes fall into the 512-byte prefix, so they must come after the splice above; in a
    // bank as saved they would otherwise overwrite its own data.
    PutBE(image, 16, number, 2);
    image[33] = 1;
  }
  const int32_t kind = FindEOSForm(image) >= 0 ? kKindEosBank : kKindE3Bank;
  std::string why;
  // 2 is the success result here and in EmuFolder; with any other, why is what gets reported.
  if (WriteEmuBank(asker, device, image, device + "\\" + folder + "\\" + name, kind, &why) != 2)
    return probe::Fail(why);
  std::cout << "{\"kind\": " << kind << ", \"name\": " << probe::JsonString(name) << "}\n";
  return 0;
}

int EmuFolder(const probe::Args& a) {
  if (a.size() != 2) return probe::Fail("usage: emu-folder IMAGE NAME");
  std::string why;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  if (CreateEmuFolder(asker, "{" + probe::PcPath(a[0]) + "}", a[1], &why) != 2) return probe::Fail(why);
  return 0;
}

}  // namespace

VELUNOR_PROBE_COMMAND("emu-write", "IMAGE FOLDER FILE -- writes a bank file into a folder of an E-mu disk image",
                      EmuWrite);
VELUNOR_PROBE_COMMAND("emu-folder", "IMAGE NAME -- adds a folder behind the last one of an E-mu disk image",
                      EmuFolder);
VELUNOR_PROBE_COMMAND("emu-dump", "FILE-OR-IMAGE -- an E-mu disk (folders, banks, chains) or bank (presets, samples) as JSON",
                      EmuDump);
VELUNOR_PROBE_COMMAND("emu-read", "PATH OUT -- a bank ({disk.img}\\Folder\\Bank) as its bank image, prefix included",
                      EmuRead);
