/*
 * Reads one sampler object from a disk image or device, named by a path, into a buffer and tells
 * which file type the bytes have. ReadMediaSource is the general way in: it tries Kurzweil file
 * names first, then resolves the path in the media listing and hands the node to the reader of its
 * disk family. ReadEmuItem and FindRolandObject serve paths of one family alone. The E-mu readers
 * return a message that is empty on success, while the Akai, Ensoniq and S-50 readers throw Error.
 */
#include "extract_media.h"

#include <sstream>

#include "devices/blocks.h"
#include "devices/detect.h"
#include "directory/item_paths.h"
#include "directory/walk_media.h"
#include "formats/emu/emu_read.h"
#include "formats/ensoniq/ensoniq_files.h"
#include "formats/ensoniq/ensoniq_volume.h"
#include "formats/emu/e3_bank.h"
#include "formats/emu/emu_describe.h"
#include "formats/emu/emu_disk.h"
#include "formats/emu/emu_files.h"
#include "formats/emu/emu_read.h"
#include "formats/emu/eos_bank.h"
#include "formats/akai/akai_volume.h"
#include "formats/kurzweil/krz_file.h"
#include "formats/kurzweil/krz_read.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/objectbuffers.h"
#include "foundation/paths.h"
#include "foundation/question.h"
#include "item_args.h"
#include "probe.h"
#include "roland/s700/s50.h"
#include "roland/s700/s700_listing.h"
#include "roland/s700/s700_source.h"

namespace probe {

namespace {

// Returns false only when the path does not parse as an Akai item; after that, failures are
// thrown. The item is located on the disk first, because its file type decides which location
// ReadAkai is given.
bool ReadAkaiSource(velunor::Asker& asker, const std::string& source, velunor::ByteBuffer& image, int32_t& type) {
  using namespace velunor::akai;
  namespace ft = velunor::ft;
  AkaiItemPath item;
  if (!ParseAkaiItemPath(source, item)) return false;
  // PcPath must see the bare path, so the braces are taken off and put back round the result. The
  // size test keeps "{}" out of this branch.
  if (item.device.size() > 2 && item.device.front() == '{' && item.device.back() == '}')
    item.device = "{" + PcPath(item.device.substr(1, item.device.size() - 2)) + "}";
  else
    item.device = PcPath(item.device);
  // Partitions count from 0 and are lettered from A, so partition 2 with volume VOL gives
  // "\Partition C\VOL" after the device.
  std::string path = item.device + "\\Partition " + std::string(1, static_cast<char>('A' + item.partition));
  if (!item.volume.empty()) path += "\\" + item.volume;
  if (!item.object.empty()) path += "\\" + item.object;
  const AkaiItemPlace place = LocateAkaiItem(asker, item);
  if (place.fileType == ft::kAkaiPartition)
    throw velunor::Error(velunor::err::kInvalidCall, "name an Akai volume or object", "extract");
  // A volume is addressed by the start of its partition, an object by the block of its directory.
  const int64_t location = place.fileType == ft::kAkaiVolume ? place.partition.start : place.directoryBlock;
  if (ReadAkai(asker, item.device, image, path, location, place.fileType) != velunor::Outcome::Done)
    throw velunor::Error(velunor::err::kBadFormat, "the Akai item " + source + " could not be read", "extract");
  // Programs and samples tell their generation by file type. A volume does not, so bit 7 of byte
  // 16 in the image just read decides: clear means S1000. The size test must come before that byte
  // is read.
  const bool s1000 = place.fileType == ft::kAkaiS1000Program || place.fileType == ft::kAkaiS1000Sample ||
                     (place.fileType == ft::kAkaiVolume && image.size() > 16 && (image[16] & 0x80) == 0);
  type = s1000 ? ft::kAkaiS1000Image : ft::kAkaiS3000Image;
  return true;
}

bool IsKurzweilName(const std::string& part) {
  const std::string e = velunor::GetExtension(part);
  return e == ".krz" || e == ".k25" || e == ".k26" || e == ".mac";
}

// Empty pieces are dropped, so leading, trailing and doubled backslashes do not matter: "\A\\B\"
// gives A and B.
std::vector<std::string> SplitInner(const std::string& inner) {
  std::vector<std::string> parts;
  std::stringstream in(inner);
  for (std::string p; std::getline(in, p, '\\');)
    if (!p.empty()) parts.push_back(p);
  return parts;
}

using namespace velunor::emu;
using velunor::ByteBuffer;
// "{disk.img}\Folder\Bank": the folder entry, the bank's directory entry and its kind.
std::string FindBank(velunor::Asker& asker, const std::string& path, EmuDisk& disk, int64_t& folderEntry,
                     ByteBuffer& entry, std::string& device, std::string& preset) {
  device = EmuDevicePart(path);
  std::vector<std::string> parts;
  std::string rest = path.substr(device.size());
  std::istringstream in(rest);
  for (std::string p; std::getline(in, p, '\\');)
    if (!p.empty()) parts.push_back(p);
  // Two parts name a bank and three a preset inside it. ReadEmuItem compares the opening words of
  // this message and of the "Folder", "no bank" and "no preset" ones, so a change of wording here
  // has to be made there too.
  if (parts.size() != 2 && parts.size() != 3) return "give an E-mu bank path: DEVICE\\FOLDER\\BANK[\\PRESET]";
  preset = parts.size() == 3 ? parts[2] : "";
  if (std::string why = ReadEmuDisk(asker, device, disk); !why.empty()) return why;
  folderEntry = FindEmuFolder(disk.folder, parts[0]);
  if (folderEntry < 0) return "Folder " + parts[0] + " doesn't exist.";
  ByteBuffer dir;
  if (std::string why = ReadEmuFolderBankDirectory(asker, device, disk, folderEntry, dir); !why.empty()) return why;
  // Entries have a fixed size, and the condition leaves out a partial entry at the end of the
  // directory.
  for (int64_t e = 0; e + kEntryBytes <= static_cast<int64_t>(dir.size()); e += kEntryBytes) {
    // An entry counts only when the top bit of its byte 26 is set. The first such entry with the
    // wanted name is taken.
    if ((dir[e + 26] & 0x80) != 0 && EmuEntryName(dir, e) == parts[1]) {
      entry = dir.Slice(e, kEntryBytes);
      return {};
    }
  }
  return "no bank \"" + parts[1] + "\" in folder " + parts[0];
}


// An E-mu path by the names on the disk ("FOLDER\\BANK[\\PRESET]"): a one-folder disk lists its banks at
// its top, so a path through that folder's name is no path list prints, yet it names the bank.
std::string ReadEmuItemByNames(velunor::Asker& asker, const std::string& path, velunor::ByteBuffer& image,
                               int32_t& kind) {
  using namespace velunor;
  EmuDisk disk;
  int64_t folderEntry = 0;
  ByteBuffer entry;
  std::string device, preset;
  if (std::string why = FindBank(asker, path, disk, folderEntry, entry, device, preset); !why.empty()) return why;
  // The word at byte 18 of the entry is the bank's first cluster; ClusterBlock turns it into the
  // block to read from. Bytes 28 to 31 tell an EOS bank ("E4B0") from an E3 one.
  const int32_t first = GetWordLE(entry, 18);
  kind = entry.Slice(28, 4).ToString() == "E4B0" ? kKindEosBank : kKindE3Bank;
  std::string why;
  // The whole bank is read even when a preset is wanted, since the preset's location can only be
  // looked up by name in the loaded image.
  int32_t r = ReadEmu(asker, device, image, disk.ClusterBlock(first), folderEntry, entry, kind, &why);
  if (r != 2) return why.empty() ? "the bank was not read" : why;
  if (!preset.empty()) {
    // The preset's place in the bank, by its name.
    int64_t location = -1;
    // A form offset of 512 marks an EOS image, whose table of contents lists the presets under the
    // tag E4P1. Any other result is treated as an E3 bank and searched slot by slot.
    if (const int64_t form = FindEOSForm(image); form == 512) {
      std::vector<EOSTocEntry> toc;
      ReadEOSToc(image, form, toc);
      for (const EOSTocEntry& t : toc)
        if (t.tag == "E4P1" && EmuBankText(image, form + t.offset + 10, 16) == preset) location = t.offset;
      kind = ft::kEmuEosPreset;
    } else {
      const EmuBankLayout l = SetE3BankLayout(image);
      for (int32_t k = 0; k < l.MaxPresets && location < 0; ++k) {
        const int64_t at = GetE3ObjectOffset(image, k, 0, l);
        // Offsets in the image include the 512 bytes ahead of the bank, but the location does not:
        // a preset at 2560 gets location 2048. Slots with offset 0 or no length are passed over.
        if (at != 0 && GetE3PresetLength(image, k, l) > 0 && EmuBankText(image, at, 16) == preset) location = at - 512;
      }
      kind = ft::kEmuE3Preset;
    }
    if (location < 0) return "no preset \"" + preset + "\" in the bank";
    // This second read puts the preset in place of the bank in image. The parent argument is now
    // the bank's first block, where the first read passed the folder's entry offset.
    r = ReadEmu(asker, device, image, location, disk.ClusterBlock(first), ByteBuffer{}, kind, &why);
    if (r != 2) return why.empty() ? "the preset was not read" : why;
  }
  return {};
}

}  // namespace

// The media listing is tried first. Only when it throws, and the device is an E-mu disk, are the
// names on the disk tried. The result is empty on success, else the reason.
std::string ReadEmuItem(velunor::Asker& asker, const std::string& path, velunor::ByteBuffer& image, int32_t& kind) {
  velunor::ResolvedItem item;
  try {
    if (!ResolveMediaPath(asker, path, item)) return "give an E-mu bank path: DEVICE\\FOLDER\\BANK[\\PRESET]";
  } catch (const velunor::Error& e) {
    // The disk family is checked before the second attempt, so a path on another kind of disk
    // keeps the resolver's own message.
    const std::string device = velunor::walk::BlockDevice(velunor::GetDevicePart(path));
    if (velunor::GetDeviceType(asker, device) != velunor::family::kEmu)
      return e.description();
    // Not a path the tree shows: the names on the disk still may name a bank, else the listing's reason.
    // A path that names nothing either way fails with the resolver's line; a bank that the names find but
    // that cannot be read (a damaged disk the listing stops short on) fails with the reader's reason.
    const std::string why = ReadEmuItemByNames(asker, path, image, kind);
    const bool missing = why.rfind("give an E-mu", 0) == 0 || why.rfind("no bank ", 0) == 0 ||
                         why.rfind("no preset ", 0) == 0 || (why.rfind("Folder ", 0) == 0 && why.ends_with("doesn't exist."));
    return why.empty() ? why : missing ? e.description() : why;
  }
  if (velunor::FamilyOfTreePath(asker, item.node->Path) != velunor::family::kEmu) return item.printed + " is on no E-mu disk";
  return ReadEmuNode(asker, item, image, kind);
}

// Returns the offset of the first program whose id or name matches, or 0 for none. Only a text
// made up of digits is also taken as an id, so "200" finds program 200 or a program named "200",
// whichever comes first.
int64_t FindKurzweilProgram(const velunor::ByteBuffer& file, const std::string& text) {
  using namespace velunor::kurzweil;
  int32_t id = -1;
  if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) id = std::stoi(text);
  int64_t found = 0;
  ForEachKurzweilObject(file, [&](int64_t at) {
    if (ObjectType(file, at) == kProgram && (ObjectId(file, at) == id || ObjectName(file, at) == text)) {
      found = at;
      // Returning false ends the walk at the first match; true moves on to the next object.
      return false;
    }
    return true;
  });
  return found;
}

// Returns false when the path does not have the shape of a Kurzweil file or program, so that the
// caller can try something else. Once it has, a missing folder, file or program is thrown.
bool ReadKurzweilItem(velunor::Asker& asker, const std::string& path, velunor::ByteBuffer& image, int32_t& dir) {
  using namespace velunor::kurzweil;
  using velunor::Error;
  namespace err = velunor::err;
  const std::string device = velunor::GetDevicePart(path);
  if (device.empty()) return false;
  const std::vector<std::string> parts = SplitInner(path.substr(device.size()));
  // The value parts.size() stands for "no file found". The loop does not stop early, so the last
  // part with a Kurzweil extension is the file and earlier ones count as folders.
  size_t fileAt = parts.size();
  for (size_t i = 0; i < parts.size(); ++i)
    if (IsKurzweilName(parts[i])) fileAt = i;
  // At most one part, the program, may follow the file. With four parts the file may be at index 2
  // or 3; at index 1 the path is refused.
  if (fileAt == parts.size() || fileAt + 2 < parts.size()) return false;
  dir = 0;
  // A file at the top of the disk keeps dir at 0; otherwise the folder lookup fills it in.
  if (fileAt > 0) {
    std::string folder = device;
    for (size_t i = 0; i < fileAt; ++i) folder += "\\" + parts[i];
    int64_t size = 0;
    if (!FindKurzweilPath(asker, folder, size, dir))
      throw Error(err::kFileNotFound, "folder not found: " + folder, "probe");
  }
  // The folders are left out of this path on purpose: the reader gets the folder through dir.
  const std::string objectPath = device + "\\" + parts[fileAt];
  std::string why;
  if (ReadKurzweil(asker, device, "", image, objectPath, dir, &why) != 2) throw Error(err::kBadFormat, why, "probe");
  if (fileAt + 1 < parts.size()) {
    velunor::ByteBuffer file = image;
    // The program is looked up in the file without its name block, so the offset handed to
    // ReadKurzweilObject counts from the data after that block.
    velunor::RemoveNameBlock(file);
    int64_t offset = FindKurzweilProgram(file, parts[fileAt + 1]);
    if (offset == 0)
      throw Error(err::kBadFormat, "no program " + parts[fileAt + 1] + " in " + parts[fileAt], "probe");
    if (ReadKurzweilObject(asker, device, "", image, objectPath, dir, offset, &why) != 2)
      throw Error(err::kBadFormat, why, "probe");
  }
  return true;
}

// Looks at the spelling of the path alone and opens nothing, so it is a cheap test to make before
// ReadKurzweilItem.
bool NamesKurzweilFile(const std::string& path) {
  const std::string device = velunor::GetDevicePart(path);
  if (device.empty()) return false;
  for (const std::string& part : SplitInner(path.substr(device.size())))
    if (IsKurzweilName(part)) return true;
  return false;
}

// An opening brace is enough to make a media path. A leading digit is so only when no file of that
// name exists, which lets a file such as "808.wav" pass as a plain file. The error_code form of
// exists keeps a failed lookup from throwing.
bool IsMediaPath(const std::string& source) {
  std::error_code ec;
  return !source.empty() &&
         (source[0] == '{' || (source[0] >= '0' && source[0] <= '9' && !std::filesystem::exists(source, ec)));
}

// False means the source is no media path, and item is left untouched. A media path that cannot be
// resolved is reported by an exception, which ReadEmuItem catches to try the names on the disk.
bool ResolveMediaPath(velunor::Asker& asker, const std::string& source, velunor::ResolvedItem& item) {
  if (!IsMediaPath(source)) return false;
  item = velunor::ResolveItemPath(asker, BracedPath(source));
  return true;
}

std::string MediaItemPath(const velunor::CDirectory& node) {
  const std::string device = velunor::DevicePartOfPath(node.Path);
  // The device part comes without its braces, so a braced path needs two characters more: in
  // "{a.img}\VOL" the device takes 5, the search starts at 7, and skipping the backslash leaves
  // "VOL".
  size_t at = node.Path[0] == '{' ? device.size() + 2 : device.size();
  while (at < node.Path.size() && node.Path[at] == '\\') ++at;
  // The start is held to the path's length, as substr throws beyond it; a path of the device alone
  // gives an empty string.
  return node.Path.substr(std::min(at, node.Path.size()));
}

// The parent location depends on the kind: a bank needs its folder's entry offset, a preset the
// parent location that its own node carries. Other node types are refused before the disk is read.
std::string ReadEmuNode(velunor::Asker& asker, const velunor::ResolvedItem& item, velunor::ByteBuffer& image,
                        int32_t& kind) {
  using namespace velunor;
  const CDirectory& node = *item.node;
  const std::string device = walk::BlockDevice(DevicePartOfPath(node.Path));
  int64_t parent = 0;
  kind = node.FileType;
  if (kind == walk::kEmuEosBank || kind == walk::kEmuE3Bank) {
    // The folder's entry offset; the root of a one-folder disk stands for its first folder.
    parent = item.parent && item.parent->FileType == walk::kEmuFolder ? item.parent->ParentLoc : 0;
  } else if (kind == walk::kEmuEosPreset || kind == walk::kEmuE3Preset) {
    parent = node.ParentLoc;
  } else {
    return item.printed + " is no E-mu bank or preset";
  }
  std::string why;
  image = ByteBuffer();
  // The reader works on k, so kind keeps the node's own type, which ReadMediaSource compares
  // afterwards to choose between the .eos and .esi types.
  int32_t k = kind;
  if (emu::ReadEmu(asker, device, image, node.FileLoc, parent, ByteBuffer(), k, &why) != 2 || image.empty())
    return why.empty() ? "the E-mu object " + item.printed + " was not read" : why;
  return {};
}

void ReadEnsoniqNode(velunor::Asker& asker, const velunor::ResolvedItem& item, velunor::ByteBuffer& image) {
  using namespace velunor;
  const CDirectory& node = *item.node;
  const std::string device = AddBackslash(walk::BlockDevice(DevicePartOfPath(node.Path)));
  // The entry is found by its directory and first block, as the listing placed it: its name may hold any
  // character, "\" included.
  ensoniq::EnsoniqVolume volume(asker, device);
  for (const ensoniq::EnsoniqEntry& e : volume.Entries(node.ParentLoc)) {
    // Both the first block and the instrument type must match. The break after a failed read
    // leaves the loop for the throw below, so that error covers a missing entry as well as an
    // unreadable one.
    if (e.first != node.FileLoc || e.type != ft::kEnsoniqInstrumentEntry) continue;
    // An entry whose multiIndex is not 0 passes -2 in place of its own contiguous count.
    int32_t block = e.first, size = e.size, contiguous = e.multiIndex != 0 ? -2 : e.contiguous;
    if (ensoniq::ReadEnsoniq(asker, device, "", image, "", block, e.type, ensoniq::kLoopsKeep, size, contiguous,
                             e.name) != 2 ||
        image.empty())
      break;
    return;
  }
  throw Error(err::kFileNotFound, "cannot read the instrument " + item.printed, "extract");
}

void ReadS50Node(velunor::Asker& asker, const velunor::ResolvedItem& item, velunor::ByteBuffer& image) {
  using namespace velunor;
  // An image held on an S-50/S-550 disk, read and converted as the window's drop reads it: the image's
  // blocks from its first block, converted into the object image of its patches.
  constexpr int32_t kS50ImageBlocks = 1748;
  const CDirectory& node = *item.node;
  // The type is checked before FileLoc is used, because only for this type of node is it taken as
  // the first block of an image.
  if (node.FileType != ft::kRolandS50Sdk) throw Error(err::kInvalidCall, item.printed + " is no S-50/S-550 image", "probe");
  ByteBuffer area;
  const std::string device = walk::BlockDevice(DevicePartOfPath(node.Path));
  if (ReadSCSIBlocks(asker, device, node.FileLoc, kS50ImageBlocks, area) != 2 || area.empty())
    throw Error(err::kBadFormat, "cannot read the image " + item.printed, "probe");
  std::string path;
  // The buffer is emptied first, so the test after the conversion cannot mistake old bytes for a
  // result.
  image = ByteBuffer();
  if (roland::ConvertS50Image(path, node.Name, area, image) != 2 || image.empty())
    throw Error(err::kBadFormat, "the image " + item.printed + " holds no named patch", "probe");
}

// Returns false only for a source that is no media path. Otherwise it fills image and type and
// returns true, or throws.
bool ReadMediaSource(velunor::Asker& asker, const std::string& source, velunor::ByteBuffer& image, int32_t& type) {
  using namespace velunor;
  if (!IsMediaPath(source)) return false;
  // Kurzweil files on a FAT disk are read by their names, on disks the detection does not tell apart.
  if (int32_t dir = 0; NamesKurzweilFile(source) && ReadKurzweilItem(asker, source, image, dir)) {
    type = FileTypeForExtension(".krz");
    return true;
  }
  ResolvedItem item;
  ResolveMediaPath(asker, source, item);
  const CDirectory& node = *item.node;
  switch (FamilyOfTreePath(asker, node.Path)) {
    case family::kKurzweil: {
      int32_t dir = 0;
      if (!ReadKurzweilItem(asker, source, image, dir))
        throw Error(err::kInvalidCall, "name a Kurzweil file or program", "extract");
      type = FileTypeForExtension(".krz");
      return true;
    }
    case family::kAkai: {
      // A sample listed under its program is read as the volume's sample of that name.
      return ReadAkaiSource(asker, AkaiObjectPath(item), image, type);
    }
    case family::kEmu: {
      int32_t kind = 0;
      if (std::string why = ReadEmuNode(asker, item, image, kind); !why.empty())
        throw Error(err::kBadFormat, why, "extract");
      const bool eos = kind == walk::kEmuEosBank || kind == walk::kEmuEosPreset;
      type = FileTypeForExtension(eos ? ".eos" : ".esi");
      return true;
    }
    case family::kEnsoniq: {
      if (node.FileType != walk::kEnsoniqInstrument)
        throw Error(err::kInvalidCall, item.printed + " is no Ensoniq instrument", "extract");
      ReadEnsoniqNode(asker, item, image);
      type = ft::kEnsoniqEfe;
      return true;
    }
    case family::kRoland: {
      // Patches and performances by their record; the disk's first patch for the disk itself.
      const bool object = node.FileType >= ft::kRolandS700Volume && node.FileType <= ft::kRolandS700Sample;
      roland::LoadRolandObjectImage(asker, DevicePartOfPath(node.Path), object ? node.FileType : -1,
                                    object ? node.FileLoc : -1, image);
      type = ft::kRolandImage;
      return true;
    }
    case family::kRolandS50: {
      ReadS50Node(asker, item, image);
      type = ft::kRolandImage;
      return true;
    }
    default:
      throw Error(err::kInvalidCall, "no reader takes " + item.printed + " (an object of type " +
                                         std::to_string(node.FileType) + ")", "extract");
  }
}

// "{IMAGE}\\" and a path of an S-700 disk as the listing names it ("Patches\\NAME", "Performances\\NAME"):
// the object's kind and record location; false when the medium is no S-700 disk.
bool FindRolandObject(velunor::Asker& asker, const std::string& source, std::string& image, int32_t& kind,
                      int64_t& location) {
  // For "{d.img}\Patches\X" the brace closes at 6, so the image is the 5 characters from 1 and the
  // inner path starts at 8.
  const size_t close = source.find("}\\");
  if (!source.starts_with("{") || close == std::string::npos) return false;
  image = PcPath(source.substr(1, close - 1));
  const std::string device = "{" + image + "}";
  if (velunor::GetDeviceType(asker, device) != velunor::family::kRoland) return false;
  std::vector<std::string> parts;
  std::stringstream in(source.substr(close + 2));
  for (std::string part; std::getline(in, part, '\\');)
    if (!part.empty()) parts.push_back(part);
  const velunor::roland::BlockReader read = velunor::roland::DeviceBlockReader(asker, device);
  int32_t type = velunor::ft::kRolandS700Device;
  int64_t loc = 0;
  std::string node = device + "\\";
  // Goes down one level for each part: the type, location and path of the object found become the
  // arguments of the next listing.
  for (const std::string& part : parts) {
    bool found = false;
    for (const auto& item : velunor::roland::ListRolandDiskObjects(read, type, loc, node)) {
      // Trailing spaces are cut from the listed name, so "PIANO   " on the disk matches PIANO in
      // the path.
      std::string name = item.Name;
      while (!name.empty() && name.back() == ' ') name.pop_back();
      if (name != part) continue;
      type = item.FileType, loc = item.FileLoc, node = item.Path, found = true;
      break;
    }
    if (!found) throw velunor::Error(velunor::err::kFileNotFound, "no object " + part + " on " + image, "translate");
  }
  // A path that stops at the device or at a group of objects ends here. The kind and location are
  // set only after this test, while image is already set by then.
  if (type != velunor::ft::kRolandS700Performance && type != velunor::ft::kRolandS700Patch)
    throw velunor::Error(velunor::err::kBadFormat, source + " is no performance or patch", "translate");
  kind = type;
  location = loc;
  return true;
}

}  // namespace probe
