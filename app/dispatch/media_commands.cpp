/*
 * Runs user-driven changes to disk images, devices and the stored settings as dialogues held
 * through the Asker. The image commands share one route: a dialog answer or a folder search yields
 * file names, Register detects each file's family, and the result says whether the tree needs a
 * rebuild. The device commands collect and check their answers first and keep their changes in
 * memory until the write. Creating a container branches on the device family of the parent path
 * and fills a NewContainer whose location fields the rename and delete code in media_edits.cpp
 * reads again later.
 */
#include "dispatch/media_commands.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <optional>
#include <filesystem>
#include <system_error>

#include "devices/blocks.h"
#include "devices/detect.h"
#include "devices/formatservices.h"
#include "devices/vdrives.h"
#include "directory/samplesearch.h"
#include "dispatch/dispatch_options.h"
#include "formats/akai/akai_volume.h"
#include "formats/ensoniq/ensoniq_files.h"
#include "formats/ensoniq/ensoniq_volume.h"
#include "foundation/bytebuffer.h"
#include "foundation/dialogs.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/shellops.h"
#include "foundation/status.h"
#include "foundation/textfields.h"
#include "samples/extract_util.h"

namespace velunor {

namespace fs = std::filesystem;

// Built on the first call and kept for the life of the program, so the reference stays valid.
// RegisterSingleVirtualDrives spells out the same six extensions in its dialog filter; a new
// extension has to be added in both places.
const std::vector<std::string>& VirtualDriveExtensions() {
  static const std::vector<std::string> kExts = {".img", ".iso", ".nrg", ".ede", ".eda", ".gkh"};
  return kExts;
}

// ---- Virtual drives ---------------------------------------------------------------------------------------

bool DeleteVirtualDriveCommand(Asker& asker, std::string_view nodePath) {
  // The node path is reduced to the image file first, because the question, the trash and the
  // settings entry below all work with the file's own name.
  std::string path(nodePath);
  if (IsVirtualDrivePath(path)) path = ImageFileOf(path);
  const int answer = asker.Message(
      "Do you really want to delete this Virtual Drive (" + path + ")?\r\n\r\n" +
          " Click Yes if you want to delete the file off your hard drive. It will go into the Recycle Bin.\r\n" +
          " Click No to erase the reference only; this will not erase the file.\r\n" +
          " Click Cancel to skip the whole thing...",
      kYesNoCancel | kQuestion);
  if (answer == kYes) {
    // When the trash refuses the file, the registration is kept: the image still exists, so the
    // drive stays listed and the command can be tried again.
    if (!DeleteToRecycleBin(asker, path)) {
      asker.Message("Velunor was not able to delete this Virtual Drive (" + path + ") because of an error.\r\n\r\n" +
                        "The file could not be moved to the trash.",
                    kOKOnly | kExclamation);
      return false;
    }
    // The image is gone: its registration would only name a missing file.
    RemoveVirtualDriveSetting(path);
    return true;
  }
  if (answer == kNo) {
    RemoveVirtualDriveSetting(path);
    return true;
  }
  // Cancel, and an answer that is neither Yes nor No, leaves both the file and the registration as
  // they were.
  return false;
}

// Cuts the answer into its pieces, then decides by the first piece which form it has. A folder
// "/disks" followed by "a.img" and "b.img" gives two paths inside "/disks"; two full paths come
// back unchanged, since the first of them is a file and not a folder.
std::vector<std::string> SplitChosenFiles(std::string_view answer) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : answer) {
    // A line end of "\r\n" makes an empty piece between its two characters; the test for an empty
    // piece drops it, so all three separators may be mixed.
    if (c == '\0' || c == '\n' || c == '\r') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  // One piece alone is taken as a full path, even when it names a folder: there is no name to join
  // to it.
  if (parts.size() < 2) return parts;
  std::error_code ec;
  // With the error code a path that cannot be examined counts as "no folder" instead of throwing,
  // and the pieces are returned as they are.
  if (!fs::is_directory(parts[0], ec)) return parts;
  // The folder first, then the names inside it.
  std::vector<std::string> out;
  for (size_t i = 1; i < parts.size(); ++i) out.push_back(AddBackslash(parts[0]) + parts[i]);
  return out;
}

namespace {

// The result of one registration pass. The counter takes in images with and without a tree node,
// and refresh becomes true with the first image that got no node and stays so.
struct Registration {
  bool refresh = false;
  int registered = 0;
  std::vector<std::string> refused;  // the images the detection does not recognise
};

// An image the detection does not recognise (family 1, a plain file) is refused: registered, it would
// stand in no family group and list nothing.
Registration Register(Asker& asker, const std::vector<std::string>& files, VirtualDriveTree* tree) {
  Registration r;
  for (const std::string& file : files) {
    // The detection receives the file name in braces, while the registration and the list of
    // refused files use the plain name.
    const int32_t fam = GetDeviceType(asker, "{" + file + "}");
    if (fam <= 1) {
      r.refused.push_back(file);
      continue;
    }
    ++r.registered;
    // The image has been counted already, so a false result here does not mean a failed
    // registration; it asks the caller to rebuild the tree.
    if (!AddVirtualDrive(asker, file, 1, fam, tree)) r.refresh = true;
  }
  return r;
}

}  // namespace

// The sentence has no full stop, so that a caller can go on with it or end it;
// RegisterVirtualDriveFiles adds the stop itself.
std::string NotASamplerImageText(const std::string& file) {
  return file + " is not a sampler disk image this program reads";
}

bool RegisterVirtualDriveFiles(Asker& asker, const std::vector<std::string>& files, VirtualDriveTree* tree) {
  const Registration r = Register(asker, files, tree);
  if (!r.refused.empty()) {
    std::string text;
    // The line break goes in front of a name only when text stands before it, so two refused files
    // give two lines without a blank line at either end.
    for (const std::string& f : r.refused) text += (text.empty() ? "" : "\r\n") + NotASamplerImageText(f) + ".";
    asker.Message(text, kOKOnly | kExclamation);
  }
  return r.refresh;
}

bool RegisterSingleVirtualDrives(Asker& asker, VirtualDriveTree* tree) {
  // The filter only guides the choice: "All Files" lets the user pick a file with another
  // extension, and the detection in Register then decides whether it is accepted.
  const std::string answer =
      ChooseFile(asker, "", "*.img;*.nrg;*.iso;*.ede;*.eda;*.gkh",
                 "Virtual Drives|*.img;*.nrg;*.iso;*.ede;*.eda;*.gkh|All Files (*.*)|*.*", true, true);
  // A cancelled dialog gives false, which callers read as "no rebuild needed".
  if (answer.empty()) return false;
  return RegisterVirtualDriveFiles(asker, SplitChosenFiles(answer), tree);
}

bool SearchAndRegisterVirtualDrives(Asker& asker, std::string_view startFolder, VirtualDriveTree* tree) {
  const std::string folder = ChooseFolder(asker, startFolder, "Choose a folder to search for Virtual Drives");
  if (folder.empty()) return false;
  std::vector<std::string> found;
  // Comes back true when the search had to open a status display; only then is there one to close
  // afterwards.
  bool shown = false;
  FindFilesRecursive(asker, folder, VirtualDriveExtensions(), found, 1, TickCountMs(), shown);
  if (shown) ShowStatus(asker, -1);  // closes what the long search opened, so later windows show again
  const Registration r = Register(asker, found, tree);
  // The refused files are counted here and not listed by name, since a search through many folders
  // can find a great number. The message also appears when nothing was found, with 0 in both
  // places.
  asker.Message(SearchAndRegisterText(r.registered, int(r.refused.size())), kOKOnly | kInformation);
  return r.refresh;
}

// The singular is used for exactly 1, so 0 takes the plural: 1 and 2 give "Registered 1 image,
// skipped 2 that are not sampler disk images this program reads."
std::string SearchAndRegisterText(int registered, int skipped) {
  return "Registered " + std::to_string(registered) + (registered == 1 ? " image" : " images") + ", skipped " +
         std::to_string(skipped) + " that " + (skipped == 1 ? "is not a sampler disk image" : "are not sampler disk images") +
         " this program reads.";
}

// ---- Kurzweil CD --------------------------------------------------------------------------------------------

std::string KurzweilSignature(const std::vector<uint8_t>& block) {
  // The bytes 0x4B, 0x00, 0x0A become "4B 00 0A". A full signature has 47 characters: 16 pairs and
  // 15 blanks. A shorter block gives a shorter text, and an empty block an empty one.
  std::string out;
  for (size_t i = 0; i < 16 && i < block.size(); ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", block[i]);
    if (!out.empty()) out += ' ';
    out += hex;
  }
  return out;
}

bool RegisterKurzweilCd(Asker& asker, std::string_view devicePath) {
  if (asker.Message(
          "Do you want to register this drive as a Kurzweil Drive?\r\n\r\nThis is only done if you are sure that "
          "this Drive is, or contains, a Kurzweil disk, and it is not showing up in the Velunor interface as a "
          "Kurzweil drive.\r\n\r\nKurzweil disks do not always have a unique \"signature\" and sometimes need to be "
          "manually coaxed so Velunor can recognize it properly as a Kurzweil disk.",
          kYesNo | kQuestion) != kYes)
    return false;
  ByteBuffer block;
  // The length is tested as well as the result, because exactly 16 bytes are copied out of the
  // block below.
  if (ReadSCSIBlocks(asker, devicePath, 0, 1, block) != kDone || block.size() < 16) {
    asker.Message("The first block of this drive could not be read, so no signature was recorded.",
                  kOKOnly | kExclamation);
    return false;
  }
  const std::string section = "Kurzweil Drives";
  // The slot number becomes part of the key, so slot 3 is stored as "KDrive3". A result of 0 ends
  // the command with nothing saved.
  const int slot = FreeKurzweilDriveNumber();
  if (slot == 0) return false;
  SaveSetting(SettingsRoot(), section, "KDrive" + std::to_string(slot),
              KurzweilSignature(std::vector<uint8_t>(block.data(), block.data() + 16)));
  asker.Message(
      "Signature recorded in your records.\r\n\r\nVelunor will now refresh your display. You should see your Kurzweil "
      "drive listed in the interface after the refresh.",
      kOKOnly | kInformation);
  return true;
}

// ---- Write Sectors ------------------------------------------------------------------------------------------

bool ParseDecimalDigits(std::string_view text, size_t maxDigits, int64_t& value) {
  // Builds the value digit by digit: "407" runs through 4, 40 and 407. Signs, blanks and points
  // are refused. The digit limit is also the guard against overflow, as the loop has none: up to
  // 18 digits fit into 64 bits. Leading zeros count as digits.
  if (text.empty() || text.size() > maxDigits) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

namespace {

// A cancelled prompt counts as unreadable, and blanks around the number are allowed. With 12
// digits at most, the sum of two such numbers stays far inside 64 bits.
bool ParseWhole(const std::optional<std::string>& text, int64_t& value) {
  return text && ParseDecimalDigits(xutil::Trim(*text), 12, value);
}

}  // namespace

// Runs through prompts, range checks, two confirmations and the complete read of the file range
// before the device is written. Leaving at a prompt or a confirmation gives 0; an unreadable file
// or a failed write gives 1.
int WriteSectorsCommand(Asker& asker, std::string_view devicePath, std::string_view caption) {
  const std::string file = ChooseFile(asker, "", "*.dat", "Data File|*.dat|All Files (*.*)|*.*", true);
  if (file.empty()) return 0;
  std::error_code ec;
  const auto length = fs::file_size(file, ec);
  if (ec) {
    asker.Message("The file " + file + " could not be read.", kOKOnly | kExclamation);
    return 1;
  }
  const std::string cap(caption);
  const std::string head = "Reading from " + StripPath(file) + "; Operating on " + cap + "\r\n\r\n";
  // The division drops an incomplete last sector: with blocks of 512 bytes, a file of 1300 bytes
  // offers 2 sectors.
  const int64_t fileSectors = static_cast<int64_t>(length / kBlockSize);
  const auto countText = asker.Input(head + "Write how many sectors (Max " + std::to_string(fileSectors) + ")?",
                                     "Write Sectors", std::to_string(fileSectors));
  // Cancel and a blank answer end the command without a message; text that is no number gets one
  // below.
  if (!countText || xutil::Trim(*countText).empty()) return 0;
  int64_t count = 0, target = 0, source = 0;
  if (!ParseWhole(countText, count) || count <= 0) {
    asker.Message("Please give the number of sectors as a whole number above 0.", kOKOnly | kExclamation);
    return 0;
  }
  const auto targetText = asker.Input(
      head + "Write " + std::to_string(count) + " sectors to what starting sector (starting with zero) on " + cap + "?",
      "Write Sectors", "");
  if (!targetText || xutil::Trim(*targetText).empty()) return 0;
  const auto sourceText = asker.Input(
      head + "Read from what starting sector (starting with zero) on " + StripPath(file) + "?", "Write Sectors", "");
  if (!sourceText || xutil::Trim(*sourceText).empty()) return 0;
  if (!ParseWhole(targetText, target) || !ParseWhole(sourceText, source)) {
    asker.Message("Please give the sectors as whole numbers.", kOKOnly | kExclamation);
    return 0;
  }
  // Never more than the file holds from the source sector on.
  if (source >= fileSectors) {
    asker.Message("The file holds only " + std::to_string(fileSectors) + " sectors; nothing was written.",
                  kOKOnly | kExclamation);
    return 0;
  }
  // A file of 100 sectors read from sector 50 gives 50 sectors, even if 80 were asked for. The
  // confirmations show this reduced count.
  count = std::min(count, fileSectors - source);
  const int64_t deviceBlocks = static_cast<int64_t>(GetBlockCount(asker, devicePath));
  // The second limit belongs to the write call, which takes its sector numbers as 32-bit values;
  // it makes the casts below lossless.
  if (target + count > deviceBlocks || target + count > INT32_MAX) {
    asker.Message("Writing " + std::to_string(count) + " sectors from sector " + std::to_string(target) +
                      " would run past the end of " + cap + " (" + std::to_string(deviceBlocks) +
                      " sectors); nothing was written.",
                  kOKOnly | kExclamation);
    return 0;
  }
  const std::string what = head + "Writing " + std::to_string(count) + " sectors, starting from Sector " +
                           std::to_string(target) + " on " + cap + " (" + std::string(devicePath) + "). Is this OK?";
  if (asker.Message(what, kOKCancel | kQuestion) != kOK) return 0;
  // The second button, Cancel, is the default here, so pressing Enter out of habit does not start
  // the write.
  if (asker.Message(
          "ARE YOU SURE???\r\n\r\nThe sectors on the device are overwritten and cannot be restored.\r\n\r\n" + what,
          kOKCancel | kExclamation | kDefaultButton2) != kOK)
    return 0;
  ByteBuffer data;
  // The whole stretch is in memory and its length is checked before the first sector is written,
  // so a short read cannot leave the device half overwritten.
  if (LoadFile(asker, file, data, source * kBlockSize, count * kBlockSize) != 0 ||
      data.size() != static_cast<size_t>(count * kBlockSize)) {
    asker.Message("The file " + file + " could not be read; nothing was written.", kOKOnly | kExclamation);
    return 1;
  }
  if (WriteSCSIBlocks(asker, devicePath, static_cast<int32_t>(target), static_cast<int32_t>(count), data) != kDone) {
    asker.Message("Writing to " + cap + " failed.", kOKOnly | kCritical);
    return 1;
  }
  asker.Message("Finished writing to " + cap + "!", kOKOnly | kInformation);
  return 2;
}

// ---- References ---------------------------------------------------------------------------------------------

bool EraseVirtualDriveReferences(Asker& asker) {
  if (asker.Message(
          "Delete all Virtual Drive References? (Note: This does not erase the actual Virtual Drives, just the "
          "references within Velunor.)",
          kOKCancel | kQuestion) != kOK)
    return false;
  DeleteSettingsSection(SettingsRoot(), "Images");
  return true;
}

void EraseMacintoshIndexes(Asker& asker) {
  if (asker.Message("Delete all Macintosh Indexes built?", kOKCancel | kQuestion) != kOK) return;
  DeleteSettingsSection(SettingsRoot(), "Macintosh Disk Indexes");
}

// ---- Create directory ---------------------------------------------------------------------------------------

namespace {
// A folder entry has 32 bytes: the name in front, a flag at byte 17, and from byte 18 to its end
// 16-bit numbers of bank directory blocks.
constexpr int64_t kEmuEntry = 32;
// The flag of an entry in use that is not the last one; the last entry in use carries kEmuLast
// instead.
constexpr uint8_t kEmuUsed = 128;
constexpr uint8_t kEmuLast = 64;
}  // namespace

// Appends the folder behind the last entry in use. If that entry lies at byte 64, its flag at byte
// 81 changes from 64 to 128, and the new entry at byte 96 gets the 64 at byte 113. The change is
// made in memory, and the folder area is written back in one call.
int32_t AddEmuFolder(Asker& asker, std::string_view devicePath, std::string_view name, int32_t& entryOffset) {
  fmtsvc::EmuDiskInfo info;
  ByteBuffer fat, folder;
  if (fmtsvc::ReadEmuDiskHeader(asker, devicePath, info, fat, folder) != 0 || folder.empty()) {
    asker.Message("The folder area of this E-mu disk could not be read; nothing was written.", kOKOnly | kExclamation);
    return 1;
  }
  const int64_t size = static_cast<int64_t>(folder.size());
  int64_t last = -1;
  for (int64_t at = 0; at + kEmuEntry <= size; at += kEmuEntry)
    if (folder[at + 17] == kEmuLast) {
      last = at;
      break;
    }
  if (last < 0) {
    asker.Message("The folder area of this E-mu disk has no last entry; nothing was written.", kOKOnly | kExclamation);
    return 1;
  }
  const int64_t next = last + kEmuEntry;
  // The new entry has to fit completely: in an area of 512 bytes, a last entry at 480 would put
  // the next at 512, and the folder is refused.
  if (next + kEmuEntry > size) {
    asker.Message("No more room in Folder Directory.", kOKOnly | kExclamation);
    return 1;
  }
  // The old last entry loses its mark as the new one gets it; two marks would end the list too
  // early for a search that stops at the first.
  folder[last + 17] = kEmuUsed;
  folder[last + 15] = 0;
  TextToBytes(folder, next, 15, 1, name);
  folder[next + 15] = 0;
  folder[next + 16] = 0;
  folder[next + 17] = kEmuLast;
  // The block numbers become 0xFFFF, which FolderBlocks in media_edits.cpp skips as "no block", so
  // the new folder starts without banks.
  for (int64_t i = 18; i < kEmuEntry; ++i) folder[next + i] = 255;
  if (WriteSCSIBlocks(asker, devicePath, info.FolderStart, info.FolderBlocks, folder) != kDone) {
    asker.Message("Writing the folder area of this E-mu disk failed.", kOKOnly | kCritical);
    return 1;
  }
  // The caller keeps this byte offset as the node's parentLoc, where RenameEmuFolder and
  // DeleteEmuFolderNode look for the entry.
  entryOffset = static_cast<int32_t>(next);
  return 2;
}

NewContainer CreateDirectoryCommand(Asker& asker, const ContainerParent& parent) {
  // The field created stays false until finish runs, so each early return below reports that no
  // container is to be added to the tree.
  NewContainer out;
  const std::string& cur = parent.path;
  auto finish = [&](std::string name, int32_t type) {
    out.created = true;
    out.name = xutil::RTrim(name);
    out.path = AddBackslash(cur) + out.name;
    out.fileType = type;
  };
  if (!IsDevicePath(cur)) {
    const auto answer = asker.Input("Please name your directory", "Create Directory", "");
    if (!answer || answer->empty()) return out;
    const std::string name = *answer;
    // These names would lead to the parent itself, its own parent or a place deeper down, and not
    // to a new child.
    if (name == "." || name == ".." || name.find('/') != std::string::npos) {
      asker.Message("\"" + name + "\" cannot be the name of a folder.", kOKOnly | kExclamation);
      return out;
    }
    std::string folder = (fs::path(cur) / name).string();
    try {
      MakeFolder(folder, false);
    } catch (const Error& e) {
      asker.Message("The folder " + folder + " could not be created: " + e.description(), kOKOnly | kExclamation);
      return out;
    }
    finish(name, ft::kPcFolder);
    // Replaces the path made by finish with the one that was really created, so the node and the
    // disk agree.
    out.path = folder;
    return out;
  }
  const std::string device = GetDevicePart(cur);
  const int32_t fam = GetPathDeviceFamily(asker, device);
  if (fam == family::kAkai) {
    ByteBuffer header;
    std::string name;
    int64_t directoryBlock = 0;
    // No name is asked for in this branch; the name and the absolute block of the new volume come
    // back from the call.
    if (akai::CreateAkaiVolume(asker, cur, -1, header, name, directoryBlock) != akai::kAkaiDone) {
      asker.Message("Volume write failed.", kOKOnly | kExclamation);
      return out;
    }
    // The volume's place counts from the start of its own partition, as the partition table gives it.
    akai::AkaiItemPath item;
    int64_t start = 0;
    if (akai::ParseAkaiItemPath(cur, item)) {
      const akai::AkaiPartitionTable table = akai::ReadAkaiPartitionTable(asker, item.device);
      if (const akai::AkaiPartition* p = akai::FindAkaiPartition(table, directoryBlock, true)) start = p->start;
    }
    finish(name, kAkaiVolumeType);
    // With a partition at block 1000 and the directory at block 1048, 48 is stored. The Akai code
    // in media_edits.cpp adds the partition start again.
    out.fileLoc = static_cast<int32_t>(directoryBlock - start);
    out.volLoc = out.fileLoc;
    out.parentLoc = parent.fileLoc;
    return out;
  }
  if (fam == family::kEmu) {
    const auto answer = asker.Input(
        "Folders are only recognizable by E-mu EOS samplers. Click Cancel if you do not wish to continue.\r\n\r\n"
        "Please name your Folder",
        "Create Folder", "");
    if (!answer || answer->empty()) return out;
    int32_t offset = 0;
    // AddEmuFolder has shown its own message when it does not return 2.
    if (AddEmuFolder(asker, device, *answer, offset) != 2) return out;
    // Cut to the same 15 characters that AddEmuFolder puts into the entry.
    finish(answer->substr(0, 15), kEmuFolderType);
    out.parentLoc = offset;
    return out;
  }
  if (fam == family::kEnsoniq) {
    const auto answer = asker.Input("Please name your Ensoniq directory...", "Create Directory", "");
    if (!answer || answer->empty()) return out;
    // The name as the writer stores it, so the node names what is on the disk.
    const std::string name = ensoniq::MakeEnsoniqLegalName(xutil::Upper(answer->substr(0, 12)));
    // Starts at 0 so that a block number set by the call can be told from a plain failure below.
    int32_t firstBlock = 0;
    // The writer shows its own message when the directory cannot be made.
    const int32_t r = ensoniq::MakeEnsoniqSubDirectory(asker, device, parent.fileLoc, name, firstBlock);
    if (r != 2) {
      // A directory of that name gives its block and 1 without a message of its own.
      if (firstBlock > 0) asker.Message("The directory " + name + " exists already.", kOKOnly | kInformation);
      return out;
    }
    finish(name, kEnsoniqDirectoryType);
    out.fileLoc = firstBlock;
    out.parentLoc = parent.fileLoc;
    return out;
  }
  asker.Message("Function not available yet.", kOKOnly | kInformation);
  return out;
}

}  // namespace velunor
