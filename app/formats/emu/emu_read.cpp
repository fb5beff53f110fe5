/*
 * Reads a bank, or one preset of a bank, off an E-mu disk into an image whose bank data begin at
 * byte 512. ReadEmu is the entry: preset kinds go to ReadEmuPreset, and bank kinds pass through
 * the disk's headers, the directory entry, the FAT chain and the block reads. Both paths walk the
 * chain before they read data, and both set kind from the bytes that came back, not from the kind
 * asked for. Both end in FinishTestMode. Helpers report errors as text, empty for success, and
 * Failed turns such text into the return code 1.
 */
#include "formats/emu/emu_read.h"

#include <algorithm>

#include "devices/blocklist.h"
#include "devices/blocks.h"
#include "devices/detect.h"
#include "devices/testmode.h"
#include "formats/emu/e3_bank.h"
#include "formats/emu/emu_disk.h"
#include "formats/emu/emu_preset.h"
#include "formats/emu/eos_bank.h"
#include "formats/emu/emu_options.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/settings.h"

namespace velunor::emu {

namespace {

// Returning 1 from here lets a failing step log, report and leave in one return statement; error
// may be null.
int32_t Failed(std::string* error, const std::string& why) {
  WriteLog("ReadEmu: " + why);
  if (error) *error = why;
  return 1;
}

// The bank's directory entry, looked up in its folder by first cluster.
std::string FindEntry(Asker& asker, std::string_view path, const EmuDisk& disk, int64_t folderEntry,
                      int32_t cluster, ByteBuffer& entry) {
  ByteBuffer dir;
  if (std::string why = ReadEmuFolderBankDirectory(asker, path, disk, folderEntry, dir); !why.empty()) return why;
  // Only whole entries are looked at, so the reads at e + 18 and e + 26 stay inside the directory.
  for (int64_t e = 0; e + kEntryBytes <= static_cast<int64_t>(dir.size()); e += kEntryBytes) {
    // Bit 7 of byte 26 must be set, so an entry without it is passed over even if its first
    // cluster matches; the first match wins.
    if ((dir[e + 26] & 0x80) != 0 && GetWordLE(dir, e + 18) == cluster) {
      entry = dir.Slice(e, kEntryBytes);
      return {};
    }
  }
  return "no bank of the folder begins at cluster " + std::to_string(cluster);
}

// Test mode: the sample data of the image are overwritten before it goes out, so that a capture sent in for
// support holds the banks' structure and none of their sound. EOS sample chunks get the byte 253 from their
// offset 106 on; E3, E3X and ESi sample objects zeros (a preset image: 253) from their byte 97 to the end
// that their header gives.
void BlankSampleData(ByteBuffer& image, bool presetImage) {
  // The range is clamped to the image, so a wrong length in a chunk or sample header cannot make
  // the fill run outside it; an empty or reversed range writes nothing.
  auto fill = [&](int64_t from, int64_t to, uint8_t value) {
    from = std::max<int64_t>(from, 0);
    to = std::min<int64_t>(to, static_cast<int64_t>(image.size()));
    if (from < to) std::fill(image.begin() + from, image.begin() + to, value);
  };
  const int32_t type = GetEmuBankType(image);
  if (type == 4) {
    std::vector<EOSTocEntry> toc;
    if (!ReadEOSToc(image, 512, toc).empty()) return;
    for (const EOSTocEntry& t : toc) {
      // TOC offsets count from the FORM, which stands behind the 512-byte prefix: offset 1000 puts
      // the tag at image byte 1512.
      const int64_t at = 512 + t.offset;
      if (t.tag != "E3S1" || !image.Contains(at, 8)) continue;
      // The length field leaves out the chunk's own 8 header bytes: a chunk at 1512 with length
      // 5000 is filled from 1618 up to 6520.
      fill(at + 106, at + 8 + int64_t{GetDWordBE(image, at + 4)}, 253);
    }
  } else if (type >= 1 && type <= 3) {
    const EmuBankLayout l = SetE3BankLayout(image);
    for (int32_t n = 0; n < l.MaxSamples; ++n) {
      // A table slot holds a sample only if its value is above 0x3FFFFF; an empty slot is skipped
      // before its object offset is worked out.
      if (!image.Contains(l.SampleTableOffset + 4 * int64_t{n}, 4) ||
          GetDWordLE(image, l.SampleTableOffset + 4 * int64_t{n}) <= 0x3FFFFF)
        continue;
      const int64_t obj = GetE3ObjectOffset(image, n, 1, l);
      if (obj > 0) fill(obj + 97, obj + E3ObjectLength(image, obj), presetImage ? 253 : 0);
    }
  }
}

// The common end of a read: in test mode the image is blanked, kept as "TestModeEmu.eos" and captured.
void FinishTestMode(Asker& asker, ByteBuffer& image, bool presetImage) {
  if (!EmuOptions::Current().testMode) return;
  BlankSampleData(image, presetImage);
  // A failed write is only logged: the bank itself has been read by now, and the caller still gets
  // it.
  try {
    WriteFileReplacing(TestModeDumpPath("TestModeEmu.eos"),
                       [&](int fd) { WriteAt(fd, image.data(), image.size(), 0, "ReadEmu"); });
    WriteTestModeFile(asker, image, "Emu");
  } catch (const std::exception& e) {
    WriteLog(std::string("ReadEmu: test-mode capture not written: ") + e.what());
  }
}

constexpr const char* kFragmentedPreset =
    "This Preset is stored within a fragmented Bank on this Emu disk. Morphane does not support reading Presets "
    "from fragmented Banks on Emu disks in this version. This will be implemented in a future update.";

// Kinds 45 and 41: the bank beginning at bankBlock is read whole (it must be one run of clusters), then the
// preset at objectLocation is taken out of it with its samples.
int32_t ReadEmuPreset(Asker& asker, std::string_view devicePath, ByteBuffer& image, int64_t objectLocation,
                      int64_t bankBlock, int32_t& kind, std::string* error) {
  EmuDisk disk;
  if (std::string why = ReadEmuDisk(asker, devicePath, disk); !why.empty()) return Failed(error, why);
  const EmuChain chain = WalkEmuChain(disk, FirstClusterOfBlock(disk, static_cast<int32_t>(bankBlock)));
  if (!chain.damage.empty()) return Failed(error, chain.damage);
  // The read below takes one run of blocks from the first cluster on, so a chain that jumps must
  // be refused before it.
  if (!chain.contiguous) return Failed(error, kFragmentedPreset);
  // The bank gets a 512-byte prefix, because FindEOSForm and the extract functions work on images
  // with the bank at 512.
  ByteBuffer data, bank(512);
  if (ReadSCSIBlocks(asker, devicePath, disk.ClusterBlock(chain.clusters[0]),
                     static_cast<int32_t>(chain.clusters.size()) * disk.info.ClusterBlocks, data,
                     "Reading Emu Preset...") != kDone)
    return Failed(error, "the bank's blocks did not read");
  bank.append(data);
  std::string why;
  if (FindEOSForm(bank) == 512) {
    kind = 45;
    why = ExtractEOSPreset(bank, objectLocation, image);
  } else {
    const EmuBankLayout l = SetE3BankLayout(bank);
    int32_t number = -1;
    // objectLocation counts from the bank's start and at from the image's, hence the 512 taken
    // off: a preset at image byte 2560 matches location 2048. The loop stops at the first match;
    // number stays -1 if there is none.
    for (int32_t k = 0; k < l.MaxPresets && number < 0; ++k) {
      const int64_t at = GetE3ObjectOffset(bank, k, 0, l);
      if (at != 0 && GetE3PresetLength(bank, k, l) > 0 && at - 512 == objectLocation) number = k;
    }
    kind = 41;
    why = number < 0 ? "no preset begins at bank offset " + std::to_string(objectLocation)
                     : ExtractE3Preset(bank, number, image);
  }
  if (!why.empty()) return Failed(error, why);
  FinishTestMode(asker, image, true);
  WriteLog("Out of Emu Read...");
  return 2;
}

}  // namespace

int32_t ReadEmu(Asker& asker, std::string_view devicePath, ByteBuffer& image, int64_t objectLocation,
                int64_t parentLocation, const ByteBuffer& givenEntry, int32_t& kind, std::string* error) {
  if (kind == 45 || kind == 41)
    return ReadEmuPreset(asker, devicePath, image, objectLocation, parentLocation, kind, error);
  if (kind != kKindEosBank && kind != kKindE3Bank) return 2;
  WriteLog("Entering ReadEmu " + std::string(devicePath) + " " + std::to_string(objectLocation));
  image.clear();
  EmuDisk disk;
  if (std::string why = ReadEmuDisk(asker, devicePath, disk); !why.empty()) return Failed(error, why);
  const int32_t first = FirstClusterOfBlock(disk, static_cast<int32_t>(objectLocation));
  ByteBuffer entry = givenEntry;
  // An entry of full length is used as given; a shorter one is replaced by the one found in the
  // parent folder.
  if (entry.size() < static_cast<size_t>(kEntryBytes)) {
    if (std::string why = FindEntry(asker, devicePath, disk, parentLocation, first, entry); !why.empty())
      return Failed(error, why);
  }
  const int64_t bankSize = GetEmuBankSize(entry, 0, disk.ClusterBytes());
  const EmuChain chain = WalkEmuChain(disk, first);
  if (!chain.damage.empty()) return Failed(error, chain.damage + " (bank \"" + EmuEntryName(entry, 0) + "\")");
  // Rounded up to whole clusters: with clusters of 32768 bytes a bank of 70000 needs 3. A longer
  // chain is accepted, a shorter one would leave the bank's end unread.
  const int64_t needed = (bankSize + disk.ClusterBytes() - 1) / disk.ClusterBytes();
  if (bankSize <= 0 || static_cast<int64_t>(chain.clusters.size()) < needed)
    return Failed(error, "damaged FAT chain: bank \"" + EmuEntryName(entry, 0) + "\" of " + std::to_string(bankSize) +
                             " bytes has " + std::to_string(chain.clusters.size()) + " clusters");
  const int32_t count = static_cast<int32_t>(chain.clusters.size());
  if (chain.contiguous) {
    WriteLog("EMU: Contiguous...");
    ByteBuffer data;
    if (ReadSCSIBlocks(asker, devicePath, disk.ClusterBlock(first), count * disk.info.ClusterBlocks, data,
                       "Reading Emu Bank...") != kDone)
      return Failed(error, "the bank's blocks did not read");
    image.resize(512);
    image.append(data);
  } else {
    WriteLog("Reading fragmented bank...");
    // One cluster before the data, because clusters count from 1: with DataStart 600 and 64-block
    // clusters base is 536, and cluster 1 begins at 536 + 64 = 600.
    int32_t base = disk.info.DataStart - disk.info.ClusterBlocks;
    int32_t clusterSize = disk.info.ClusterBlocks * 512;
    const int32_t r = ReadDeviceBlockList(asker, devicePath, image, chain.clusters, 4, base, clusterSize);
    // The codes differ: 1 from the block list read becomes this function's 0 for a cancelled read,
    // and what is neither 1 nor 2 becomes 1.
    if (r != 2) {
      if (error) *error = "the bank's clusters did not read, or the read was cancelled";
      return r == 1 ? 0 : 1;
    }
  }
  image.Write(0, entry.View(0, kEntryBytes));
  if (EmuOptions::Current().testMode) {
    // The head of every bank read, as it came off the disk.
    try {
      const size_t head = std::min<size_t>(image.size(), 11776);
      WriteFileReplacing(TestModeDumpPath("EmuPre"), [&](int fd) { WriteAt(fd, image.data(), head, 0, "ReadEmu"); });
    } catch (const std::exception& e) {
      WriteLog(std::string("ReadEmu: test-mode capture not written: ") + e.what());
    }
  }
  const bool eos = image.Contains(512, 4) && image.Slice(512, 4).ToString() == "FORM";
  int64_t shift = 0;
  if (!eos) {
    // The data came in whole clusters; this cuts off what lies behind the bank's last byte.
    image.resize(static_cast<size_t>(512 + bankSize));
    kind = kKindE3Bank;
  } else {
    WriteLog("Got Emu EOS FORM header");
    // The first chunk follows the FORM's tag, length and type, 12 bytes in all: 512 + 12 = 524.
    if (image.Slice(524, 4).ToString() != "TOC1") {
      WriteLog("No TOC, build one");
      // Only the bank's own bytes take part.
      image.resize(static_cast<size_t>(512 + bankSize));
      const int64_t before = static_cast<int64_t>(image.size());
      if (std::string why = InsertEOSToc(image, 512); !why.empty()) return Failed(error, why);
      // Without this growth in the sum, the resize below would cut as many bytes off the bank's
      // end as the insertion added.
      shift = static_cast<int64_t>(image.size()) - before;
    }
    // A bank of 100000 bytes that grew by 400 ends at 100912; a very small one still leaves an
    // image of 1025 bytes.
    image.resize(static_cast<size_t>(512 + std::max<int64_t>(513, shift + bankSize)));
    // The table is parsed only to prove that it reads; its entries are not used here.
    std::vector<EOSTocEntry> toc;
    if (std::string why = ReadEOSToc(image, 512, toc); !why.empty()) return Failed(error, why);
    kind = kKindEosBank;
  }
  WriteLog("TOCOffset: " + std::to_string(shift));
  // Byte 27 lies inside the directory entry copied in above, so the exponent must be set after
  // that copy or it would be overwritten.
  image[27] = static_cast<uint8_t>(disk.exponent);
  FinishTestMode(asker, image, false);
  WriteLog("Out of Emu Read...");
  return 2;
}

}  // namespace velunor::emu
