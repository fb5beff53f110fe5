/*
 * Walks an Ensoniq directory tree and rebuilds it as PC folders, Akai volumes or Ensoniq
 * sub-directories. TranslateEnsoniqDirectory first refuses what cannot be converted, then fills a
 * Walk and starts its recursive Directory method. Each level makes its destination, then goes
 * through the entries: a directory recurses, a file is read into an image and handed to the writer
 * of the chosen family. Results are 2 for done and 1 for stopped; a 1 from a deep level is passed
 * up unchanged and so ends the whole walk.
 */
#include "converters/ensoniq_bulk.h"

#include <filesystem>

#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_names.h"
#include "formats/akai/akai_volume.h"
#include "formats/ensoniq/ensoniq_asrx.h"
#include "formats/ensoniq/ensoniq_efe.h"
#include "formats/ensoniq/ensoniq_extract.h"
#include "formats/ensoniq/ensoniq_files.h"
#include "formats/ensoniq/ensoniq_volume.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/status.h"
#include "foundation/textfields.h"
#include "samples/extract.h"
#include "samples/extract_util.h"

namespace velunor::ensoniq {

namespace fs = std::filesystem;
using xutil::RTrim;

// The image is the header space followed by the file's data. Its final length comes from the
// entry's block count and not from the bytes read: an entry of 3 blocks gives kEfeHeader + 1536
// bytes.
ByteBuffer ReadEnsoniqFileAsStored(EnsoniqVolume& volume, const EnsoniqEntry& e) {
  ByteBuffer image(static_cast<size_t>(kEfeHeader));
  image.append(volume.ReadFileData(e));
  // Makes the offsets up to 572 exist before the header is built from the image, even when the
  // file holds very little data.
  if (image.size() < 573) image.resize(573);
  BuildEnsoniqFileHeader(image, e.type);
  image.resize(static_cast<size_t>(kEfeHeader) + static_cast<size_t>(e.size) * 512);
  return image;
}

namespace {

constexpr const char* kContinue = "Do you want to continue translating this Ensoniq directory?";

struct Stop {};

// Only Yes goes on; any other answer counts as a stop.
bool Continue(Asker& asker) { return asker.Message(kContinue, kYesNo | kQuestion) == kYes; }

// The hook widens the built-in list; an empty handles hook simply adds nothing.
bool Supported(const EnsoniqBulkHooks& routes, int32_t t) {
  return t == ft::kEnsoniqEfe || t == ft::kEnsoniqEfa || t == ft::kAsrxSound || IsSampleFile(t) ||
         (routes.handles && routes.handles(t));
}

// Leaves the part behind the device without outer separators: "{disk.img}\DIR\SUB\" gives
// "DIR\SUB", and the bare device gives an empty text, which callers take as the root.
std::string InnerPath(const std::string& path) {
  // The minimum keeps substr within the text when the device part is longer than the path.
  std::string inner = path.substr(std::min(path.size(), GetDevicePart(path).size()));
  while (!inner.empty() && (inner.front() == '\\' || inner.front() == '/')) inner.erase(0, 1);
  while (!inner.empty() && (inner.back() == '\\' || inner.back() == '/')) inner.pop_back();
  return inner;
}

// The folder name of a directory: the volume's label (or the image's name) for the root, else its name.
std::string DirectoryName(EnsoniqVolume& v, const std::string& devicePath, const std::string& sourcePath, int32_t block) {
  if (block == kRootBlock) {
    std::string label = RTrim(BytesToText(v.ReadBlocks(1, 1), 31, 7));
    if (!label.empty()) return label;
    const std::string dev = GetDevicePart(devicePath);
    // An image in braces lends its file name: "{/disks/Piano.img}" gives "Piano". The size test
    // makes sure that something stands between the braces.
    if (dev.size() > 2 && dev.front() == '{') return fs::path(dev.substr(1, dev.size() - 2)).stem().string();
    return "Ensoniq";
  }
  const std::vector<std::string> parts = SplitEnsoniqPath(InnerPath(sourcePath));
  return parts.empty() ? std::string("Ensoniq") : parts.back();
}

// The Akai volume "DEVICE\Partition L\NAME" for a directory: the used volume of that name on the partition
// that path names, else a new one. "" when there is none (the reason was shown).
std::string AkaiVolumeFor(Asker& asker, const std::string& destination, const std::string& directoryName) {
  akai::AkaiItemPath item;
  if (!akai::ParseAkaiItemPath(destination, item)) {
    asker.Message("Ensoniq directories go onto an Akai partition; " + destination + " is none.",
                  kOKOnly | kExclamation);
    return {};
  }
  // The partition index becomes a letter, so 2 gives "Partition C". The range is checked only
  // after the table has been read, and the text is not used before that.
  const std::string partition = item.device + "\\Partition " + std::string(1, static_cast<char>('A' + item.partition));
  const akai::AkaiPartitionTable table = akai::ReadAkaiPartitionTable(asker, item.device);
  if (item.partition < 0 || item.partition >= static_cast<int>(table.partitions.size())) {
    asker.Message("No usable Akai partition for " + destination, kOKOnly | kExclamation);
    return {};
  }
  // Only the first 12 characters count, in upper case. Directories whose names agree that far,
  // wherever they lie in the tree, therefore share one volume.
  std::string name = akai::MakeAkaiName(xutil::Upper(directoryName.substr(0, std::min<size_t>(12, directoryName.size()))));
  const ByteBuffer header =
      akai::ReadAkaiPartitionHeader(asker, item.device, table.partitions[static_cast<size_t>(item.partition)]);
  for (int k = 0; k < akai::kSlotCount; ++k) {
    const int64_t at = akai::kSlotBase + 16 * k;
    // A slot is taken as used only when its byte 12 and its word at 14 are both nonzero. Trailing
    // blanks are ignored on both sides of the name comparison.
    if (header[at + 12] != 0 && GetWordLE(header, at + 14) > 0 && RTrim(akai::GetAkaiName(header, at)) == RTrim(name))
      return partition + "\\" + RTrim(name);
  }
  ByteBuffer scratch;
  int64_t directoryBlock = 0;
  // Anything but 2 means no volume was made; the empty path tells Directory to ask whether to go
  // on.
  if (akai::CreateAkaiVolume(asker, partition, -1, scratch, name, directoryBlock) != 2) return {};
  return partition + "\\" + RTrim(name);
}

// The settings shared by all levels of the recursion. The pointers are borrowed:
// TranslateEnsoniqDirectory sets routes and asker before the first call of Directory, and both
// must outlive the walk; written may stay null.
struct Walk {
  std::string device;
  int32_t family = kFamilyPC;
  std::string root;
  std::vector<int32_t> targets;
  std::vector<std::string>* written = nullptr;
  const EnsoniqBulkHooks* routes = nullptr;
  Asker* asker = nullptr;

  // One instrument into the PC folder for every target; false when the user stops.
  bool ToPC(const std::string& dest, const ByteBuffer& image, const std::string& entryName) {
    int32_t answer = 0;  // a write-all answer holds for this file's other targets
    for (int32_t t : targets) {
      int32_t r = 2;
      if (t == ft::kEnsoniqEfe || t == ft::kEnsoniqEfa) {
        // Named after the directory entry: unique in its directory, where instrument names may repeat.
        std::string name = MakeLegalName(entryName);
        if (name.empty()) name = "UNNAMED";
        std::string file = SafeChildPath(dest, name + (t == ft::kEnsoniqEfe ? ".efe" : ".efa"));
        const int32_t c = ClaimTargetFile(*asker, file, t == ft::kEnsoniqEfe ? ".efe" : ".efa", 8, answer);
        if (c == tfc::kCancel) break;
        // Only these three answers write the file; a skip leaves this target out and goes on with
        // the next one.
        if (c != tfc::kWrite && c != tfc::kYesToAll && c != tfc::kNone) continue;
        WriteFileReplacing(file, [&](int fd) { WriteAt(fd, image.data(), image.size(), 0, "TranslateEnsoniqDirectory"); });
        if (written) written->push_back(file);
      } else if (t == ft::kAsrxSound) {
        r = WriteASRXSound(*asker, dest, image, false, dest);
      } else if (IsSampleFile(t)) {
        SampleNameTable table(3, 1000);
        std::string d = dest + "/";
        // Own copies of folder and type, so that nothing the call does to them can reach dest or
        // the target list.
        int32_t type = t;
        r = ExtractEnsoniqSamples(*asker, image, 1, d, table, type, ExtractOptions::Number(0)) == kExtractWritten
                ? 2
                : 1;
      } else {
        // Gets here only for types the handles hook accepted, because the others were refused
        // before the walk began. A caller that sets handles must therefore set translate too.
        r = routes->translate(*asker, t, dest, root, image);
      }
      // Asked once per failed target. A false return makes Directory return 1.
      if (r == 1 && !Continue(*asker)) return false;
    }
    return true;
  }

  // destDir: the PC folder, or the volume path of the directory made for this level.
  int32_t Directory(const std::string& sourcePath, int32_t block, const std::string& destParent) {
    EnsoniqVolume v(*asker, GetDevicePart(device) + "\\");
    // Block 0 occurs at the top level, where the caller knows only the path. Recursive calls pass
    // the block from the entry and skip this search.
    if (block == 0) {
      const std::string inner = InnerPath(sourcePath);
      if (inner.empty()) {
        block = kRootBlock;
      } else {
        const EnsoniqEntry e = v.Resolve(inner);
        if (e.type != kTypeDirectory) throw Error(err::kPathNotFound, inner + " is not a directory", "TranslateEnsoniqDirectory");
        block = e.first;
      }
    }
    const std::string name = DirectoryName(v, device, sourcePath, block);
    std::string dest;
    bool made = false;
    bool skipFiles = false;
    if (family == kFamilyPC) {
      dest = SafeChildPath(destParent, name);
      std::error_code ec;
      // create_directories reports true only when it made the folder. The clean-up at the end
      // relies on this to spare a folder that was there before.
      made = fs::create_directories(dest, ec);
      if (ec) throw Error(err::kPathNotFound, "cannot make the folder " + dest, "TranslateEnsoniqDirectory");
    } else if (family == kFamilyAkai) {
      // Akai volumes do not nest: every directory, a sub-directory too, is a volume of the partition.
      dest = AkaiVolumeFor(*asker, destParent, name);
      if (dest.empty()) {
        if (!Continue(*asker)) return 1;
        // Without a volume the files of this directory are skipped, but its sub-directories are
        // still visited and get the parent's destination to find their own volumes.
        dest = destParent;
        skipFiles = true;
      }
    } else {
      const std::string inner = InnerPath(destParent);
      const std::string legal = RTrim(MakeEnsoniqLegalName(xutil::Upper(name)).substr(0, 12));
      EnsoniqVolume out(*asker, GetDevicePart(destParent) + "\\");
      const int32_t parent = inner.empty() ? kRootBlock : out.Resolve(inner).first;
      // A sub-directory of that name is reused, so translating the same source again does not make
      // a second one.
      if (!out.Find(parent, legal, kTypeDirectory)) {
        int32_t first = 0;
        if (MakeEnsoniqSubDirectory(*asker, GetDevicePart(destParent) + "\\", parent, legal, first) != 2 &&
            !Continue(*asker))
          return 1;
      }
      // This path becomes the parent of the next level: "{OUT}\A" and the name DRUMS give
      // "{OUT}\A\DRUMS".
      dest = GetDevicePart(destParent) + "\\" + (inner.empty() ? "" : inner + "\\") + legal;
    }
    const std::vector<EnsoniqEntry> entries = v.Entries(block);
    for (const EnsoniqEntry& e : entries) {
      if (e.slot < 1 || e.slot > 38) continue;
      ShowProgressPercent(*asker, e.slot, 38);
      if (e.type == kTypeDirectory) {
        // The child finds its block through e.first, but still needs the path, because
        // DirectoryName takes the folder name from its last part. The separator is added only when
        // the path does not end in one.
        const std::string sub = sourcePath + (sourcePath.empty() || sourcePath.back() == '\\' ? "" : "\\") + e.name;
        if (Directory(sub, e.first, dest) == 1) return 1;
        continue;
      }
      // PC and Akai destinations take instruments only, while an Ensoniq volume takes every
      // nonzero type. The test stands behind the directory branch so that skipFiles cannot stop
      // the recursion.
      if (e.type == 0 || (e.type != kTypeInstrument && family != kFamilyEnsoniq) || skipFiles) continue;
      SetStatusText(*asker, "Reading Ensoniq Instrument in Directory \"" + name + "\"\n\"" + e.name + "\"...");
      ByteBuffer image;
      int r = 2;
      if (family == kFamilyEnsoniq) {
        // Copied as stored; an instrument whose own name differs from its entry takes the entry's name, so
        // that every file of the directory arrives.
        try {
          image = ReadEnsoniqFileAsStored(v, e);
          if (e.type == kTypeInstrument && xutil::Upper(RTrim(GetEnsoniqFileName(image))) != xutil::Upper(e.name)) {
            // The name stands twice in the image, as 12 bytes in a row from 18 and in every second
            // byte from 522 to 544. Both must change together.
            TextToBytes(image, 18, 12, 1, PadEnsoniqName(e.name));
            TextToBytes(image, 522, 12, 2, PadEnsoniqName(e.name));
          }
        } catch (const Error& x) {
          // Caught here, one unreadable file leads to the question below and does not end the
          // whole walk.
          WriteLog("TranslateEnsoniqDirectory: " + e.name + ": " + x.description());
          r = 1;
        }
      } else {
        // The entry is const, so the reader is given copies of these values.
        int32_t first = e.first, size = e.size, contiguous = e.contiguous;
        r = ReadEnsoniq(*asker, GetDevicePart(device) + "\\", "", image, "", first, e.type,
                        family == kFamilyAkai ? kLoopsConvert : kLoopsKeep, size, contiguous, e.name);
      }
      if (r != 2) {
        if (!Continue(*asker)) return 1;
        continue;
      }
      // Asked between reading and writing, so a cancel at this point leaves the entry wholly
      // unwritten.
      if (CheckCancelPressed(*asker)) return 1;
      if (family == kFamilyEnsoniq) {
        SetStatusText(*asker, "Writing Ensoniq Instrument in Directory \"" + name + "\"\n\"" + e.name + "\"...");
        int32_t dir = 0, written1 = 0;
        const int32_t w =
            WriteEnsoniqFile(*asker, GetDevicePart(dest) + "\\", "", image, InnerPath(dest), 0, dir, written1);
        if (w != 2) {
          if (!Continue(*asker)) return 1;
        } else if (written) {
          written->push_back(InnerPath(dest) + "\\" + e.name);
        }
      } else if (family == kFamilyAkai) {
        SetStatusText(*asker, "Writing Ensoniq Instrument in Directory \"" + name + "\"\n\"" + e.name + "\"...");
        // The hook is known to be set, since an Akai walk without it is refused at the start.
        if (routes->ontoAkai(dest, image) != 2) {
          if (!Continue(*asker)) return 1;
        } else if (written) {
          written->push_back(dest + "\\" + e.name);
        }
      } else if (!ToPC(dest, image, e.name)) {
        return 1;
      }
      if (CheckCancelPressed(*asker)) return 1;
    }
    if (family == kFamilyPC && made) {
      std::error_code ec;
      // Runs after the sub-directories have been handled, so empty nested folders vanish from the
      // inside out. Errors are ignored: at worst an empty folder remains.
      if (fs::is_empty(dest, ec)) fs::remove(dest, ec);
    }
    return 2;
  }
};

}  // namespace

int32_t TranslateEnsoniqDirectory(const EnsoniqBulkHooks& routes, Asker& asker, const std::string& devicePath,
                                  const std::string& sourcePath, int32_t directoryBlock, int32_t family,
                                  const std::string& destPath, const std::vector<int32_t>& targets,
                                  std::vector<std::string>* written) {
  if (family == kFamilyAkai && !routes.ontoAkai) {
    asker.Message("Ensoniq directories cannot be translated onto Akai disks in this program; nothing was made.",
                  kOKOnly);
    return 1;
  }
  if (family == kFamilyPC) {
    // The whole target list is checked before the first folder is made, so one unsupported type
    // refuses the job with nothing written.
    for (int32_t t : targets)
      if (!Supported(routes, t)) {
        std::string why = routes.notSupported ? routes.notSupported(t) : std::string();
        if (why.empty()) why = "Translation of Ensoniq directories to this format is not supported; nothing was made.";
        asker.Message(why, kOKOnly);
        return 1;
      }
  } else if (family != kFamilyEnsoniq && family != kFamilyAkai) {
    return 2;  // other destinations take nothing
  }
  Walk walk;
  walk.device = devicePath;
  walk.family = family;
  walk.root = destPath;
  walk.targets = targets;
  walk.written = written;
  walk.routes = &routes;
  walk.asker = &asker;
  // Opened only after all refusals have returned; every way out below passes the closing call.
  ShowStatus(asker, 1, "Translating Ensoniq directory...", true);
  int32_t result = 1;
  try {
    result = walk.Directory(sourcePath, directoryBlock, destPath);
  } catch (const Cancelled&) {
    result = 1;
  } catch (const Error& e) {
    WriteLog("TranslateEnsoniqDirectory Error: " + e.description());
    NoteReportedError("TranslateEnsoniqDirectory: " + e.description());
    asker.Message(e.description(), kOKOnly);
    result = 1;
  }
  ShowStatus(asker, -1);
  return result;
}

}  // namespace velunor::ensoniq
