/*
 * Builds the texts of one list row, along with the type code and location the row carries.
 * ListRowFor first gathers what many cases share (type name, host date, folder, size), then runs
 * down one chain of tests in which the first match fills the columns and ends the search. The
 * order of the tests is therefore part of the result: narrow cases have to stand above broader
 * ones that would also accept the item, and the last branches are fallbacks. Sizes come from the
 * item, from the host file or from the block layer, depending on the branch.
 */
#include "directory/list_rows.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "devices/blocks.h"
#include "devices/detect.h"
#include "devices/inquiry.h"
#include "directory/container_list_soft.h"
#include "foundation/filefacts.h"
#include "foundation/files.h"
#include "foundation/filetype_sets.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/identify.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "foundation/question.h"
#include "foundation/typenames.h"

namespace velunor {

namespace {

bool In(int32_t v, std::initializer_list<int32_t> set) { return std::find(set.begin(), set.end(), v) != set.end(); }

std::string Kb(double bytes) { return FormatKilobytes(bytes); }
std::string Mb(double bytes) { return FormatByteSize(bytes); }

bool IsPcPath(const std::string& path) { return !path.empty() && path[0] == '/'; }
// Device paths start with a braced image file or a digit, as in {/img/a.iso}\BANK or 3\BANK, so
// they can't be mistaken for host paths, which start with a slash.
bool IsDevicePathText(const std::string& path) {
  return !path.empty() && (path[0] == '{' || (path[0] >= '0' && path[0] <= '9'));
}

// A number as plain text: whole numbers without a fraction, halves with one digit.
std::string Plain(double v) {
  // The caller halves a block count, so whatever remains after the whole part is a half: 2880
  // blocks give 1440 and 2881 give 1440.5.
  const auto whole = static_cast<int64_t>(v);
  if (static_cast<double>(whole) == v) return std::to_string(whole);
  return std::to_string(whole) + ".5";
}

std::string Lower(std::string s) {
  // tolower is undefined for negative values, so bytes above 127 must pass through unsigned char.
  // The text keeps its length, which lets NksContainer apply an offset found in the lowered copy
  // to the original path.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// "ID: " and the two big-endian numbers at bytes 10 and 14 of a SampleTank instrument.
std::string SampleTankId(Asker& asker, const std::string& path) {
  ByteBuffer head;
  // Eighteen bytes reach just past the second number. A failed or short read leaves the label
  // without digits; otherwise the two numbers are joined with no gap, so 12 and 34 read ID: 1234.
  if (LoadFile(asker, path, head, 0, 18) != 0 || head.size() < 18) return "ID: ";
  return "ID: " + std::to_string(GetBE(head, 10)) + std::to_string(GetBE(head, 14));
}

// The .nks container of a path inside it ("…/bank.nks/…"), or empty.
std::string NksContainer(const std::string& path) {
  const std::string lower = Lower(path);
  for (const char* mark : {".nks/", ".nks\\"}) {
    const size_t at = lower.find(mark);
    // The four characters of the extension are kept and the separator is dropped:
    // /a/Bank.NKS/kick.wav gives /a/Bank.NKS, in the letter case of the input.
    if (at != std::string::npos) return path.substr(0, at + 4);
  }
  return {};
}

// True for the path of an object on a medium: something follows the device part and its separator.
bool InsideMedium(const std::string& path) {
  // In {/a.iso}\X the brace is at 7, and 7 + 2 = 9 is below the size 10, so an object follows.
  // Without the X the size is 9 and the path names the medium itself.
  const size_t at = path[0] == '{' ? path.find("}\\") : path.find('\\');
  return at != std::string::npos && at + (path[0] == '{' ? 2 : 1) < path.size();
}

}  // namespace

bool ListRowCarriesTag(const CDirectory& node) {
  return node.Path == "SCSI-ATAPI Drives" || node.Path == "Virtual Drives";
}

ListRow ListRowFor(Asker& asker, const CDirectory& node, const CDirectory& item) {
  const int32_t t = item.FileType;
  const std::string type = FileTypeName(t);
  ListRow r;
  r.code = t;
  r.location = item.FileLoc;
  auto& v = r.values;
  const bool pcFolder = IsPcPath(node.Path) && !IsDevicePathText(node.Path);
  // The date is asked for host paths alone; for an item on a device it stays empty.
  const std::string date = IsPcPath(item.Path) ? GetFileDateTime(item.Path) : std::string();
  const std::string folder = RemoveBackslash(GetFolder(item.Path));
  const double size = item.FileSize;

  if (t == ft::kPcFolder) {
    v = {"", "File Folder", date};
  } else if (t == kEmulatorXSample) {
    v = {"", type, ""};
    r.location = item.VolLoc;
  } else if (t == ft::kSynclavierCategory) {
    v = {"", type, ""};
  } else if (t == ft::kSynclavierSample) {
    v = {Mb(size), type, ""};
  } else if (node.FileType == ft::kUviPlugin && IsSampleFile(std::string_view(item.Path))) {
    v = {Kb(size), type, date, folder};
    r.location = item.FileLocDOUBLE;
  } else if (t == ft::kSampleTankInstrument) {
    v = {Kb(GetFileLength(item.Path)), type, SampleTankId(asker, item.Path), folder};
  } else if (t == ft::kAudioCdTrack) {
    v = {Mb(size), "Audio Track", item.UserString};
  } else if (t == ft::kVirtualDriveGroup) {
    v = {"", "Virtual Drive Folder", date};
    // The row reports the plain folder code in place of the group's own, so readers of the code
    // see the two alike.
    r.code = ft::kPcFolder;
  } else if (node.FileType == ft::kGig || node.FileType == ft::kGigaInstrument) {
    v = {Kb(size), type, item.UserString};
  } else if (node.Path == "My Computer") {
    v = {Mb(DiskAvailableSpace(item.Path) * 1024000.0), DriveTypeName(t), Mb(DiskFreeSpace(item.Path) * 1024000.0)};
  } else if (t == ft::kObjectFolder && IsDevicePathText(item.Path) &&
             GetDeviceType(asker, item.Path) == family::kMacHFS) {
    // Folders must be caught before the next branch, which would accept the same path and add one
    // byte to the size.
    v = {Kb(size), "Folder", item.DateModified, item.UserString};
  } else if (IsDevicePathText(item.Path) && item.Path.find('\\') != std::string::npos &&
             GetDeviceType(asker, item.Path) == family::kMacHFS) {
    // A file on a Macintosh disk: its own data fork (the listing keeps its length less one), its own
    // modified date and its Mac type.
    v = {Kb(item.FileSize + 1.0), type, item.DateModified, item.UserString};
  } else if (t == 0 && IsDevicePathText(item.Path) && InsideMedium(item.Path)) {
    // An Akai directory entry of another kind: its own size and counts, never the medium's.
    v = {Kb(size), "Data", item.UserString};
  } else if (t == ft::kRolandS50Sdk && IsDevicePathText(item.Path) && InsideMedium(item.Path)) {
    // An image held on an S-50/S-550 disk: its own tones' size and patch count, never the medium's.
    v = {Kb(size), FileTypeName(ft::kRolandS50Image), item.UserString};
  } else if (InSet(t, TypeSet::kListMediumObjects) || (IsKurzweilFile(t) && IsDevicePathText(item.Path))) {
    v = {Kb(size), type, item.UserString};
  } else if (t >= ft::kFantomPerformancesFolder && t <= ft::kFantomSample) {
    // No columns at all, not even blank ones: the row consists of its name.
    v = {};
  } else if (t == ft::kSampleCell) {
    const bool named = item.UserString == "SCin" || item.UserString == "SCsi";
    v = {Kb(size), named ? type : "SampleCell Bank", ""};
  } else if (pcFolder && InSet(t, TypeSet::kListItemsWithText)) {
    v = {Kb(size), type, item.UserString};
  } else if (pcFolder && (In(t, {ft::kGigaInstrument, ft::kGigaRegion, ft::kKontaktGroup, ft::kHalionFolder}) ||
                           (t == ft::kWav && Lower(item.Path).ends_with(".gig")))) {
    // A .gig file typed as WAV that gets this far must stop here, since the later branch for
    // existing files would add a folder column.
    v = {Kb(size), type, date};
  } else if (pcFolder && t == ft::kSampleTankSample) {
    v = {Kb(size), type, date, folder};
  } else if (pcFolder && InSet(t, TypeSet::kListSpecialFolders)) {
    v = {"", "Special Folder"};
  } else if (pcFolder && t < 1) {
    v = {""};
  } else if (pcFolder && FileExists(item.Path)) {
    // A size of zero counts as not filled in, and the length is then taken from the file itself.
    v = {Kb(size ? size : GetFileLength(item.Path)), type, date, folder};
  } else if (const std::string nks = NksContainer(item.Path);
             pcFolder && node.FileType == ft::kKontaktInstrument && !nks.empty()) {
    // The item's own path failed the FileExists test above because it leads into a container, so
    // the date and the last column come from the container.
    v = {Kb(size), type, GetFileDateTime(nks), nks};
  } else if (pcFolder) {
    // Reached when a host node lists an item whose path finds no file; the last column keeps the
    // path that was looked for.
    v = {"", type, "{Bad Reference}", item.Path};
  } else if (t == ft::kEmulatorIIBank || t == ft::kAkaiMpcSample) {
    v = {Kb(size), type, item.UserString};
  } else if (!item.Path.empty() && item.Path[0] != '{' && FileExists(item.Path)) {
    v = {Kb(GetFileLength(item.Path)), type, GetFileDateTime(item.Path)};
  } else if (!item.Path.empty() && item.Path[0] == '{') {
    const size_t close = item.Path.find('}');
    // For {/img/a.iso}\BANK the brace closes at 11, so ten characters from 1 give /img/a.iso.
    // Without a closing brace the whole rest is taken.
    const std::string image = item.Path.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    v = {Plain(GetBlockCount(asker, item.Path) * 0.5) + "KB", type, GetFileDateTime(image), GetFolder(image)};
  } else if (t >= ft::kRemovableDrive && t <= ft::kCdRomDrive) {
    v = {"", type};
  } else if (t >= ft::kAkaiMpcDevice && t <= ft::kPeaveyDevice) {
    v = {Mb(GetBlockCount(asker, item.Path) * 512.0), type, GetFolder(item.Path)};
  } else if (item.Path.find('\\') != std::string::npos) {
    v = {"", type, item.Path.substr(0, item.Path.find('\\'))};
  } else {
    v = {"", type, "0"};
  }
  return r;
}

}  // namespace velunor
