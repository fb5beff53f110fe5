/*
 * Walks the FAT16 directories of a Kurzweil disk, or of one folder on it, and recreates them under
 * a destination, writing each file out as it is or passing it to a translation hook.
 * BulkTranslateKurzweil checks the target, locates the volume and picks the start folder;
 * WalkFolder and WalkEntry then call each other down the tree, sharing one Walk. A 2 from
 * WalkFolder lets the level above go on, and another value ends the walk at every level.
 * DumpKurzweilDisk stands apart and lists the entries of an image already in memory.
 */
#include "formats/kurzweil/krz_bulk.h"

#include <filesystem>
#include <set>

#include "devices/blocks.h"
#include "devices/fat16.h"
#include "formats/kurzweil/krz_file.h"
#include "formats/kurzweil/krz_read.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/objectbuffers.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/status.h"
#include "foundation/text.h"
#include "foundation/textfields.h"

namespace velunor::kurzweil {

namespace fs = std::filesystem;

namespace {

bool IsKurzweilTarget(int32_t t) { return t >= ft::kKurzweilKrz && t <= ft::kKurzweilK26; }

// The file-name part of a source: a disk image's name without its extension, else the last path part.
std::string SourceFileName(const std::string& source, int32_t kind) {
  // For an image opened at its root, the device part covers the whole source, or all but one
  // character such as a closing backslash. No folder name is left to take, so the image's own name
  // serves.
  if (kind == kSourceDisk && KindOfBlockPath(source) == BlockPathKind::VirtualDrive &&
      GetDevicePart(source).size() >= source.size() - 1)
    return fs::path(ImageFileOf(source)).stem().string();
  std::string s = source;
  while (!s.empty() && s.back() == '\\') s.pop_back();
  const size_t cut = s.find_last_of('\\');
  s = cut == std::string::npos ? s : s.substr(cut + 1);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Shared by reference through the recursion. What device, state, routes and asker refer to must
// outlive the walk. BulkTranslateKurzweil fills the fields by position, so their order matters
// there.
struct Walk {
  std::string_view device;
  int32_t target;
  KurzweilBulkState& state;
  Fat16Volume volume;
  std::set<int64_t> visited;  // directories on the way down: a folder naming its ancestor is not followed
  const KurzweilBulkHooks* routes = nullptr;
  Asker* asker = nullptr;
};

int32_t WalkFolder(Walk& w, const std::string& sourceName, const std::string& sampleFolder, std::string dest,
                   int64_t folderBlock);
int32_t WalkEntry(Walk& w, const ByteBuffer& dir, int64_t at, const std::string& entryName,
                  const std::string& sampleFolder, const std::string& dest, int64_t folderBlock,
                  SampleNameTable& names, bool& overwriteAll);

// The whole-disk destination: dest + name, asking while it exists. "" when the user cancelled.
std::string ChooseDiskFolder(Asker& asker, const std::string& dest, std::string name) {
  while (true) {
    const std::string folder = SafeChildPath(dest, name);
    std::error_code ec;
    // A lookup that fails counts as not existing. A newly typed name goes round the loop, so it is
    // checked like the first.
    if (!fs::exists(folder, ec)) return folder;
    const int a = asker.Message(folder +
                                    " exists. Do you still want to translate into this folder? (Click No to choose "
                                    "or create another one.)",
                                kYesNoCancel | kQuestion);
    if (a == kYes) return folder;
    if (a == kCancel) return {};
    const std::optional<std::string> other = asker.Input(
        "Please input in a valid folder name to translate " + name + " into.", "Input Directory name...", name);
    if (!other || other->empty()) return {};
    name = *other;
  }
}

int32_t WalkFolder(Walk& w, const std::string& sourceName, const std::string& sampleFolder, std::string dest,
                   int64_t folderBlock) {
  // Reports a folder already on the path as finished, so its siblings still get their turn.
  if (!w.visited.insert(folderBlock).second) return 2;
  ByteBuffer dir;
  if (ReadFATDirectory(*w.asker, w.device, w.volume, folderBlock, dir) != kDone) {
    WriteLog("BulkTranslateKurzweil: cannot read the directory of " + sourceName);
    SetCancelFlag(false);
    return w.asker->Message("Error reading Kurzweil disk. Do you want to continue reading/translating?",
                            kYesNo | kQuestion) == kYes
               ? 2
               : 1;
  }
  SampleNameTable names;
  // The 1000 rows cover sample IDs up to 999. The files of this folder share the table; a
  // subfolder gets its own.
  if (!IsKurzweilTarget(w.target)) names = SampleNameTable(1000, 3);
  // A yes to all holds for the rest of this folder; each subfolder asks again.
  bool overwriteAll = false;
  for (int64_t at = 0; at + 32 <= static_cast<int64_t>(dir.size()); at += 32) {
    if (dir[at] == 0) break;  // the end of the directory
    if (!IsKurzweilDirEntry(dir, at)) continue;
    const std::string entryName = GetKurzweilEntryName(dir, at);
    int32_t stop = 0;
    try {
      stop = WalkEntry(w, dir, at, entryName, sampleFolder, dest, folderBlock, names, overwriteAll);
    } catch (const Error& e) {
      // A name that cannot become a host name (dots only, say) or a damaged entry: the others go on.
      WriteLog("BulkTranslateKurzweil: " + entryName + " skipped: " + e.description());
    }
    if (stop != 0) return stop;
  }
  // Off the path again, so another branch may still enter this directory.
  w.visited.erase(folderBlock);
  return 2;
}

// One directory entry; 0 to go on, else the walk's result.
int32_t WalkEntry(Walk& w, const ByteBuffer& dir, int64_t at, const std::string& entryName,
                  const std::string& sampleFolder, const std::string& dest, int64_t folderBlock,
                  SampleNameTable& names, bool& overwriteAll) {
  {
    // The four bytes at +28 are the file size, which FAT keeps at 0 for a directory. An empty file
    // therefore takes the other branch too, where its first cluster of 0 makes the cluster test
    // pass it over.
    if (GetLE(dir, at + 28) != 0) {
      std::string target = SafeChildPath(dest, entryName);
      ByteBuffer image;
      int32_t location = static_cast<int32_t>(folderBlock);
      std::string why;
      const int32_t rc =
          ReadKurzweil(*w.asker, w.device, "", image, std::string(w.device) + "\\" + entryName, location, &why);
      if (rc == 2) {
        int32_t result = 2;
        if (IsKurzweilTarget(w.target)) {
          int32_t answer = tfc::kWrite;
          if (!overwriteAll) answer = CheckTargetFile(*w.asker, target, GetExtension(target), 8);
          if (answer == tfc::kCancel) return 1;  // the whole walk stops
          if (answer == tfc::kYesToAll) overwriteAll = true;
          if (answer != tfc::kSkip && answer != tfc::kSkipAll) {
            SetStatusText(*w.asker, StatusText() + "\nWriting to " + target);
            RemoveNameBlock(image);
            result = WriteBufferWithSampleTempFile(target, image);
          }
        } else {
          // The hook is called untested because BulkTranslateKurzweil has already refused targets
          // without one. dest follows the folder being walked, while sampleFolder stays the same
          // at every depth.
          result = w.routes->translate(*w.asker, image, w.target, dest, sampleFolder, names, w.state.machFiveBank);
        }
        if (result != 2) {
          if (w.asker->Message("Do you want to continue translating this Kurzweil disk?", kYesNo | kQuestion) == kNo)
            return 1;
          // Cleared so that a cancel raised during this file does not carry over once the user has
          // chosen to continue.
          SetCancelFlag(false);
        }
      } else {
        SetCancelFlag(false);
        if (w.asker->Message("Error reading Kurzweil disk. Do you want to continue reading/translating?",
                             kYesNo | kQuestion) == kNo)
          return 1;
      }
      if (CheckCancelPressed(*w.asker)) return 3;
    } else {
      if (CheckCancelPressed(*w.asker)) return 1;
      const int32_t first = GetWordLE(dir, at + 26);
      // FAT numbers its data clusters from 2. This test comes before MakeFolder, so a bad entry
      // leaves no empty folder behind.
      if (first < 2 || first > w.volume.lastCluster) return 0;
      std::string name = BytesToText(dir, at, 11);
      std::string sub = SafeChildPath(dest, name);
      MakeFolder(sub);
      const int32_t r = WalkFolder(w, name, sampleFolder, sub, w.volume.BlockOfCluster(first));
      if (r != 2) return r;
    }
  }
  return 0;
}

}  // namespace

int32_t BulkTranslateKurzweil(const KurzweilBulkHooks& hooks, Asker& asker, std::string_view devicePath,
                              const std::string& sourceName, std::string sampleFolder, std::string destFolder, int32_t dirBlock, int32_t targetType,
                              KurzweilBulkState& state, int32_t sourceKind, bool nested) {
  // Settled before the disk is read or a folder made. Without a handles hook, translate is taken
  // to accept any type.
  if (!IsKurzweilTarget(targetType) && !(hooks.translate && (!hooks.handles || hooks.handles(targetType)))) {
    const std::string text = hooks.notSupported
                                 ? hooks.notSupported(targetType)
                                 : "Translating Kurzweil disks to file type " + std::to_string(targetType) +
                                       " is not supported. Nothing was translated.";
    WriteLog(text);
    asker.Message(text, kOKOnly | kExclamation, "Translation");
    return 1;
  }
  const std::string name = SourceFileName(sourceName, sourceKind);
  ShowStatus(asker, 1, "Reading Kurzweil Directory \"" + name + "\"", true);
  const StatusCloser close{asker};
  // The outermost call puts samples under destFolder itself, not under the subfolder chosen below;
  // a nested call keeps the folder it was given.
  if (!nested) sampleFolder = destFolder;
  Walk w{devicePath, targetType, state, {}, {}, &hooks, &asker};
  int32_t root = 0, s = 0, fat = 0;
  if (state.rootBlock == 0) SetStatusText(asker, "Reading Drive parameters...");
  // Done on every call, even when state already holds the root block, because the walk needs the
  // whole volume description.
  if (LocateFATRootDir(asker, devicePath, root, s, fat, &w.volume) != kDone) {
    WriteLog("BulkTranslateKurzweil: no FAT16 volume on " + std::string(devicePath));
    return 1;
  }
  if (state.rootBlock == 0) {
    SetStatusText(asker, "Initializing Root Directory location...");
    state.rootBlock = root;
    state.clusterBlocks = s;
  }
  int64_t folder = dirBlock;
  std::string dest;
  if (sourceKind == kSourceDisk) {
    folder = w.volume.rootBlock;
    dest = ChooseDiskFolder(asker, destFolder, name);
    if (dest.empty()) return 1;
  } else {
    // A block of 3 or less is not used as a folder position; the folder is looked up by name in
    // the root directory instead, and its first cluster gives the block.
    if (dirBlock <= 3) {
      ByteBuffer rootDir;
      if (ReadFATDirectory(asker, devicePath, w.volume, w.volume.rootBlock, rootDir) != kDone) return 1;
      const int64_t at = FindKurzweilEntry(rootDir, name);
      if (at < 0) return 1;
      const int32_t first = GetWordLE(rootDir, at + 26);
      if (first < 2 || first > w.volume.lastCluster) return 1;
      folder = w.volume.BlockOfCluster(first);
    }
    dest = SafeChildPath(destFolder, name);
  }
  if (KindOfBlockPath(dest) == BlockPathKind::PcFile) MakeFolder(dest, true);
  return WalkFolder(w, name, sampleFolder, dest, folder);
}

// ---- .mac listing ----------------------------------------------------------------------------------------------

int32_t DumpKurzweilDisk(Asker& asker, std::string_view /*devicePath*/, const ByteBuffer& image, std::string& listing) {
  listing.clear();
  auto hex = [&](int64_t at, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
      AppendHexByte(s, image[at + i]);
      s += ' ';
    }
    return s;
  };
  const int64_t object = kNameBlock + kFirstObject;
  // The block length is stored negated: -512 puts the end 512 bytes after object, cut to the image
  // size. Zero or a positive value makes end equal object, so nothing is listed.
  const int64_t end = image.Contains(object, 4) ? std::min<int64_t>(static_cast<int64_t>(image.size()),
                                                                     object + std::max<int64_t>(0, -int64_t{GetBE(image, object)}))
                                                : 0;
  int64_t r = end > 0 ? object + 8 + GetIntBE(image, object + 8) : 0;
  // Each round moves r on by at least 36 bytes, so the walk ends even without a closing zero word.
  while (r > 0 && r + 6 <= end && GetIntBE(image, r) != 0) {
    if (!image.Contains(r, 30)) break;
    const std::string name = BytesToText(image, r + 14, 16);
    std::string path;
    int64_t p = r + 30;
    while (p < end && image[p] != 0 && p - (r + 30) < 256) path += static_cast<char>(image[p++]);
    int64_t field = static_cast<int64_t>(path.size()) + 1;
    // The path and its closing zero are padded to an even length: 5 characters take 6 bytes, 6
    // take 8, which puts the trailing bytes at r + 36 or r + 38.
    field += field & 1;
    const int64_t trailing = r + 30 + field;
    if (trailing + 4 > end) break;
    asker.Message(path + "\\" + name);
    listing += hex(r, 14) + "\n" + name + "\n" + path + "\\" + name + "\n" + hex(r + 26, 4) + "\n" +
               hex(trailing, 4) + "\n\n";
    r = trailing + 4;
  }
  asker.Message("DONE");
  return 1;
}

}  // namespace velunor::kurzweil
