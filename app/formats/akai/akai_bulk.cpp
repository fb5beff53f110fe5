/*
 * Converts the volumes of an Akai medium to another format, saves a single Akai image as a file
 * and copies names from one Akai drive to another. BulkTranslateAkai checks the target and
 * prepares a Bulk, which goes down from partition to volume to item; an item is read into a buffer
 * and handed to the writer of the target or to the caller's translate hook. On the way back 2
 * means go on, and any other number ends the loops above it. Errors thrown below are reported in
 * one place at the top, where the status display is closed as well.
 */
#include "formats/akai/akai_bulk.h"

#include <filesystem>

#include "devices/blocks.h"
#include "formats/akai/akai_extract.h"
#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_names.h"
#include "formats/akai/akai_records.h"
#include "formats/akai/akai_volume.h"
#include "formats/akai/akai_wav.h"
#include "formats/akai/akp_convert.h"
#include "formats/akai/mesa.h"
#include "formats/akai/pulsar.h"
#include "formats/akai/akai_options.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/objectbuffers.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "foundation/text.h"
#include "samples/extract.h"

namespace velunor::akai {

namespace fs = std::filesystem;

namespace {

// The number for a run that failed or that the user did not want to go on with, as distinct from
// kAkaiCancelled.
constexpr int32_t kStopped = 1;

bool IsPulsarTarget(int32_t t) { return t == ft::kPulsarProgram || t == ft::kStsProgram; }
bool IsMesaTarget(int32_t t) { return t == ft::kMesaS3p || t == ft::kMesaPrg || t == ft::kMesaSp; }

// A plain file or folder name from a medium's name: legal characters, no leading dots, never empty.
std::string LocalName(const std::string& name, const std::string& fallback) {
  std::string legal = MakeLegalName(name);
  // For a name of nothing but dots and blanks the search gives npos, and min turns that into the
  // whole length, so everything is erased and the fallback is used.
  legal.erase(0, std::min(legal.size(), legal.find_first_not_of(" .")));
  // npos + 1 wraps to 0, so an all-blank name is emptied here as well.
  legal.erase(legal.find_last_not_of(' ') + 1);
  // A slash left in the name would make a path of two parts when it is joined to the folder.
  if (legal.find('/') != std::string::npos || legal.empty()) return fallback;
  return legal;
}

// A folder that exists already is no error, so two volumes of the same name write into the same
// one. A failure is thrown and ends the bulk run.
std::string MakeSubfolder(const std::string& parent, const std::string& name) {
  const fs::path p = fs::path(parent) / name;
  std::error_code ec;
  fs::create_directories(p, ec);
  if (ec) throw Error(err::kPathFileAccess, "cannot make the folder " + p.string() + ": " + ec.message());
  return p.string();
}

// The length is tested before byte 16 is read; an image too short for one entry gets ".ak3".
std::string ImageExtension(const ByteBuffer& image) {
  return image.Contains(0, kEntrySize) && image[16] < 129 ? ".ak1" : ".ak3";
}

// Saves through the target-file check; 2 written, 1 declined.
int32_t SaveImageChecked(Asker& asker, std::string path, const ByteBuffer& image, int32_t flags) {
  const std::string ext = GetExtension(path);
  const int32_t answer = CheckTargetFile(asker, path, ext, flags);
  // These three answers let the file be written; any other counts as declined. A failed write is
  // thrown instead, so the caller can tell it from a refusal.
  if (answer != tfc::kWrite && answer != tfc::kYesToAll && answer != tfc::kNone) return kStopped;
  if (WriteBufferWithSampleTempFile(path, image) != 2)
    throw Error(err::kDeviceIO, "cannot write " + path, "BulkTranslateAkai");
  return 2;
}

bool ContinueAfter(Asker& asker, const std::string& question) {
  return asker.Message(question + " Do you want to continue translating?", kYesNo | kQuestion) == kYes;
}

// What one bulk run shares among its steps. routes and asker are borrowed from BulkTranslateAkai's
// caller and must outlive the run.
struct Bulk {
  std::string device;
  int32_t target = 0;
  const AkaiBulkHooks* routes = nullptr;
  Asker* asker = nullptr;
  // One table for the whole run: the sample extractions of all volumes get the same one.
  SampleNameTable names{3000, 3};

  // One image (a volume or a program) into folder; 2 done, 1 failed.
  int32_t Convert(ByteBuffer& image, const std::string& folder, const std::string& name, bool wholeVolume) {
    // Besides 2 for done, -1 tells Item to end the run without a further question, while any other
    // number makes it ask the user. A whole volume is named by the name passed in, a single
    // program by the name inside its image.
    if (target == ft::kAkaiS1000Image || target == ft::kAkaiS3000Image) {
      const std::string file = (fs::path(folder) / (LocalName(wholeVolume ? name : GetAkaiName(image, 0), "Program") +
                                                    ImageExtension(image)))
                                   .string();
      return SaveImageChecked(*asker, file, image, wholeVolume ? 3 : 128) == 2 ? 2 : -1;
    }
    if (target == ft::kAkaiS5000Program) return AkaiToAKP(*asker, folder, image, false, name);
    if (IsPulsarTarget(target)) return WritePulsarFiles(*asker, folder, image);
    if (IsMesaTarget(target)) return AkaiResultNumber(WriteMESAFiles(*asker, image, folder));
    if (IsSampleFile(target)) {
      std::string dest = WithSlash(folder);
      int32_t t = target;
      return ExtractAkaiSamples(*asker, image, 1, dest, names, t, ExtractOptions::Number(0)) == 3 ? -1 : 2;
    }
    // Reached only for targets that are not the module's own. BulkTranslateAkai has refused those
    // without a translate hook, so it can be called unchecked.
    return routes->translate(*asker, image, target, folder, name);
  }

  // The result of one read: 2 go on with it, 0 skip it, 1 / 3 end the run.
  int32_t AfterRead(int32_t read) const {
    // A cancel passes straight through; for other failures the user chooses between skipping the
    // item and ending the run.
    if (read == kAkaiCancelled) return kAkaiCancelled;
    if (read != kAkaiDone) return ContinueAfter(*asker, "Error reading Akai disk.") ? 0 : kStopped;
    return 2;
  }

  // Reads one volume or program and converts it: 2 go on (also after a failure the user lets pass),
  // anything else ends the run.
  int32_t Item(const std::string& item, int64_t location, int32_t kind, const std::string& work,
               const std::string& name, bool wholeVolume) {
    ByteBuffer image;
    const int32_t read = AfterRead(AkaiResultNumber(ReadAkai(*asker, device, image, item, location, kind)));
    // A skipped item is reported as 2, because the walk is to go on with the next one.
    if (read != 2) return read == 0 ? 2 : read;
    SetStatusText(*asker, "Translating and writing " + name);
    const int32_t r = Convert(image, work, name, wholeVolume);
    // Done before the result is looked at, so the image is detached from its temp file after a
    // failed conversion too.
    DetachSampleTempFile(image);
    if (r == -1) return kStopped;
    if (r != 2 && !ContinueAfter(*asker, "Error translating Akai.")) return kStopped;
    return 2;
  }

  // A slot record in the partition header is 16 bytes long: the name first, the type word at 12,
  // the directory's first cluster at 14. Slot 2 thus begins at kSlotBase + 32.
  int32_t Volume(const AkaiPartition& part, const ByteBuffer& header, int slot, const std::string& folder,
                 const std::string& itemBase) {
    const int64_t at = kSlotBase + 16 * slot;
    const std::string name = GetAkaiName(header, at);
    const int32_t type = GetWordLE(header, at + 12);
    const std::string item = itemBase + "\\" + name;
    const bool combine = AkaiOptions::Current().akaiCombine;
    // These two targets are converted program by program when combining is on; other targets then
    // get the whole volume as one image.
    const bool perProgram = combine && (target == ft::kGig || target == ft::kAkaiS1000Image);
    std::string work = folder;
    // A combined volume goes straight into the folder given. The program-by-program case still
    // gets a subfolder, as one volume can give several files. The fallback name counts from 1:
    // slot 0 is "Volume 1".
    if (!combine || perProgram) work = MakeSubfolder(folder, LocalName(name, "Volume " + std::to_string(slot + 1)));

    // The volume directory: a volume without programs or samples is passed over without a word.
    const int64_t dirBlock = part.start + int64_t{GetWordLE(header, at + 14)} * kBlocksPerCluster;
    // The size is in bytes and is rounded up to whole blocks for the read: 512 bytes take one
    // block, 513 take two.
    const int32_t dirSize = GetAkaiVolumeDirSize(header, slot);
    ByteBuffer dir;
    if (ReadSCSIBlocks(*asker, device, static_cast<int32_t>(dirBlock), (dirSize + 511) / 512, dir,
                       kNoStatusDisplay) != kDone)
      return ContinueAfter(*asker, "Error reading Akai disk.") ? 2 : kStopped;
    int32_t entries = type;
    // Cancel is looked at here too, so a long row of empty volumes can be broken off.
    if (!AkaiVolumeHasObjects(dir, entries)) return CheckCancelPressed(*asker) ? kStopped : 2;

    if (perProgram) {
      // The bound leaves out an incomplete entry at the end of the directory.
      for (int64_t e = 0; e + kEntrySize <= dirSize; e += kEntrySize) {
        if (!IsAkaiDirEntry(dir, e) || !IsAkaiProgramType(dir[e + 16])) continue;
        const std::string program = GetAkaiName(dir, e);
        // The type byte of the entry tells the two program generations apart, and ReadAkai is
        // given the matching kind.
        const int32_t kind = dir[e + 16] == kTypeS1000Program ? ft::kAkaiS1000Program : ft::kAkaiS3000Program;
        // A program is read with the block of its volume's directory as location, whereas the
        // whole volume below is read with the start of the partition.
        const int32_t r = Item(item + "\\" + program, dirBlock, kind, work, program, false);
        if (r != 2) return r;
      }
      return 2;
    }
    const int32_t r = Item(item, part.start, ft::kAkaiVolume, work, name, true);
    if (r != 2) return r;
    return CheckCancelPressed(*asker) ? kStopped : 2;
  }

  int32_t Partition(const AkaiPartition& part, const std::string& folder, const std::string& itemBase) {
    const ByteBuffer header = ReadAkaiPartitionHeader(*asker, device, part);
    for (int slot = 0; slot < kSlotCount; ++slot) {
      // Dividing by 99 makes the last of 100 slots show 100 percent; slot 50 gives 50.
      SetStatusPercent(*asker, slot * 100 / 99);
      const int64_t at = kSlotBase + 16 * slot;
      // A slot needs both a directory size and a first cluster; without either there is no volume
      // to read.
      if (GetAkaiVolumeDirSize(header, slot) <= 0 || GetWordLE(header, at + 14) <= 0) continue;
      const int32_t r = Volume(part, header, slot, folder, itemBase);
      if (r != 2) return r;
    }
    return 2;
  }
};

}  // namespace

// Must agree with the branches of Bulk::Convert: a target listed here but not handled there would
// reach the translate hook, which may be empty.
bool IsAkaiBulkOwnTarget(int32_t target) {
  return target == ft::kAkaiS3000Image || target == ft::kAkaiS1000Image || target == ft::kAkaiS5000Program ||
         IsPulsarTarget(target) || IsMesaTarget(target) || IsSampleFile(target);
}

int32_t BulkTranslateAkai(const AkaiBulkHooks& routes, Asker& asker, const std::string& devicePath,
                          std::string& destination, const std::string& sourcePath, int32_t target) {
  // Refused before any folder is made or status shown. A missing handles hook means that translate
  // takes every target that is not the module's own.
  if (!IsAkaiBulkOwnTarget(target) && (!routes.translate || (routes.handles && !routes.handles(target)))) {
    asker.Message(routes.notSupported ? routes.notSupported(target)
                                      : "Translating Akai disks to this format is not supported.",
                  kOKOnly | kExclamation);
    return kStopped;
  }
  Bulk run;
  run.device = devicePath;
  run.target = target;
  run.routes = &routes;
  run.asker = &asker;
  std::string root = RemoveBackslash(destination);
  // The E-mu targets write onto a device when given one; a PC destination is a folder as for the others.
  if (!((target == 10 || target == kBulkOntoEmu) && IsDevicePath(root))) {
    std::error_code ec;
    // Runs before the try block and the status display, so a failure gives its own message and
    // returns directly.
    fs::create_directories(root, ec);
    if (ec) {
      asker.Message("Cannot make the folder " + root + ": " + ec.message(), kOKOnly | kCritical);
      return kStopped;
    }
  }
  // The caller gets the path back without its trailing backslash, but only once the folder is in
  // place.
  destination = root;
  ShowStatus(asker, 1, "Translating Akai...", true);
  int32_t result = 2;
  try {
    const AkaiPartitionTable table = ReadAkaiPartitionTable(asker, devicePath);
    // The item path names the drive, or one of its partitions as its last component.
    AkaiItemPath item;
    // Holds only when the path ends at a partition; otherwise all partitions are walked.
    const bool onePartition = ParseAkaiItemPath(sourcePath, item) && item.volume.empty() && item.partition >= 0;
    const std::string device = devicePath;
    std::string skipped;
    int32_t used = 0;
    for (const AkaiPartition& part : table.partitions) {
      // Comes before the check for the medium's end, so a partition that was not asked for is not
      // named among the skipped ones either.
      if (onePartition && part.index != item.partition) continue;
      if (part.pastEnd) {
        WriteLog("Akai partition " + std::string(1, static_cast<char>('A' + part.index)) +
                 " runs past the end of the medium; skipped");
        skipped += (skipped.empty() ? "" : ", ") + std::string(1, static_cast<char>('A' + part.index));
        continue;
      }
      // Counts the partitions really walked. With A and B walked and C cut off the run keeps its
      // result and C is only mentioned; with used at 0 the run fails.
      ++used;
      const std::string letter(1, static_cast<char>('A' + part.index));
      // A single partition needs no folder of its own, and for kBulkOntoEnsoniq the root is passed
      // on unchanged. Otherwise index 0 writes into "Partition A".
      const std::string folder = onePartition || target == kBulkOntoEnsoniq ? root : MakeSubfolder(root, "Partition " + letter);
      result = run.Partition(part, folder, device + "\\Partition " + letter);
      if (result != 2) break;
    }
    // A truncated disk or image: the partitions it cuts off are named, and a run that had none left fails.
    if (!skipped.empty() && used == 0) {
      const std::string text = "Nothing was converted from " + devicePath + ": the Akai partitions (" + skipped +
                               ") run past the end of the medium; the disk or image is cut short.";
      NoteReportedError(text);
      asker.Message(text, kOKOnly | kCritical, "Translation Error");
      result = kStopped;
    } else if (!skipped.empty() && result == 2) {
      // The letters are joined by ", ", so a comma means more than one and selects the plural
      // wording.
      const bool several = skipped.find(',') != std::string::npos;
      asker.Message(std::string(several ? "The Akai partitions " : "The Akai partition ") + skipped +
                        (several ? " run" : " runs") + " past the end of the medium and " +
                        (several ? "were" : "was") + " left out.",
                    kOKOnly | kExclamation);
    }
  } catch (const Cancelled&) {
    // The user ended the run himself, so no message follows.
    result = kAkaiCancelled;
  } catch (const Error& e) {
    WriteLog("BulkTranslateAkai Error: " + e.description());
    asker.Message("Error translating Akai: " + e.description(), kOKOnly | kCritical);
    result = kStopped;
  }
  // Both catch blocks fall through to here, so the display opened above is also closed after an
  // error.
  ShowStatus(asker, -1);
  return result;
}

// path may be an .ak1 or .ak3 file, which is then loaded into image and replaces its content, or
// the folder or file that tells where an image already in the buffer goes. Returns 2 written, 0
// declined, 1 failed; an image file that cannot be read is thrown.
int32_t WriteAkaiImageFile(Asker& asker, const std::string& path, ByteBuffer& image, int32_t target) {
  const std::string ext = target == ft::kAkaiS1000Image   ? ".ak1"
                          : target == ft::kAkaiS3000Image ? ".ak3"
                          : target == ft::kPulsarProgram  ? ".p"
                                                          : ".sts";
  // Compared in lower case, so "PIANO.AK3" counts as an image file too.
  const std::string lower = LowerAscii(path);
  const bool imageFile = lower.ends_with(".ak1") || lower.ends_with(".ak3");
  if (imageFile && LoadFile(asker, path, image) != 0)
    throw Error(err::kPathNotFound, "cannot read " + path, "WriteAkaiImageFile");
  std::error_code ec;
  if (IsPulsarTarget(target)) {
    // The Pulsar writer wants a folder: for an image file that is the one it lies in, otherwise
    // the path itself.
    const std::string folder = imageFile ? fs::path(path).parent_path().string() : path;
    if (WritePulsarFiles(asker, folder, image) != 2) return kStopped;
    asker.Message("Finished converting " + path + " to Pulsar files.", kOKOnly);
    return 2;
  }
  // An image too short to hold an entry has no name to read and is called "Akai".
  const std::string first = LocalName(image.Contains(0, kEntrySize) ? GetAkaiName(image, 0) : "", "Akai");
  std::string out;
  // A folder gets a file named after the image's first entry, a file path has its last four
  // characters replaced ("PIANO.ak3" becomes "PIANO.ak1"), and an empty path means the current
  // folder. A path under four characters leaves nothing but the extension.
  if (!path.empty() && fs::is_directory(path, ec)) out = (fs::path(path) / (first + ext)).string();
  else if (!path.empty()) out = path.substr(0, path.size() >= 4 ? path.size() - 4 : 0) + ext;
  else out = (fs::current_path(ec) / (first + ext)).string();
  int32_t answer = CheckTargetFile(asker, out, ext, 3);
  if (answer != tfc::kWrite && answer != tfc::kYesToAll && answer != tfc::kNone) return 0;
  if (WriteBufferWithSampleTempFile(out, image) != 2) {
    asker.Message(LastReportedError(), kOKOnly | kCritical, "Translation Error");
    return kStopped;
  }
  asker.Message("Finished converting \"" + first + "\" to Akai Image " + out + ".", kOKOnly);
  return 2;
}

// Writes to devicePath and only reads secondPath. Partitions, slots and directory entries are
// paired purely by position, so both media need the same layout for the names to fit. Blocks are
// written along the way, so after an error the names copied until then stay on the medium.
int32_t CopyAkaiNamesFromDrive(Asker& asker, const std::string& devicePath, const std::string& secondPath,
                               const BlockRoutes& routes) {
  ShowStatus(asker, 1, "Copying Akai names...");
  int32_t result = 2;
  try {
    const AkaiPartitionTable to = ReadAkaiPartitionTable(asker, devicePath, routes),
                             from = ReadAkaiPartitionTable(asker, secondPath, routes);
    const size_t count = std::min(to.partitions.size(), from.partitions.size());
    for (size_t p = 0; p < count; ++p) {
      const AkaiPartition &tp = to.partitions[p], &fp = from.partitions[p];
      if (tp.pastEnd || fp.pastEnd) continue;
      ByteBuffer th = ReadAkaiPartitionHeader(asker, devicePath, tp, routes);
      const ByteBuffer fh = ReadAkaiPartitionHeader(asker, secondPath, fp, routes);
      bool headerChanged = false;
      for (int slot = 0; slot < kSlotCount; ++slot) {
        SetStatusPercent(asker, slot * 100 / 99);
        const int64_t at = kSlotBase + 16 * slot;
        const int32_t tSize = GetAkaiVolumeDirSize(th, slot), fSize = GetAkaiVolumeDirSize(fh, slot);
        // Both sides need a volume in this slot; a volume without a partner keeps its name.
        if (tSize <= 0 || fSize <= 0) continue;
        // Replaces the name alone: type, cluster and size stay those of the written medium, which
        // its own data depends on.
        th.Write(at, fh.View(at, kAkaiNameLength));
        headerChanged = true;
        const int64_t tDir = tp.start + int64_t{GetWordLE(th, at + 14)} * kBlocksPerCluster;
        const int64_t fDir = fp.start + int64_t{GetWordLE(fh, at + 14)} * kBlocksPerCluster;
        ByteBuffer td, fd;
        const int32_t tBlocks = (tSize + 511) / 512, fBlocks = (fSize + 511) / 512;
        if (ReadSCSIBlocks(routes, asker, devicePath, static_cast<int32_t>(tDir), tBlocks, td, kNoStatusDisplay) !=
                kDone ||
            ReadSCSIBlocks(routes, asker, secondPath, static_cast<int32_t>(fDir), fBlocks, fd, kNoStatusDisplay) !=
                kDone)
          throw Error(err::kDeviceIO, "cannot read a volume directory");
        // Only entries present on both sides are paired: directories of 10 and 7 entries give 7,
        // and the last three stay as they are.
        const int64_t entries = std::min<int64_t>(tSize, fSize) / kEntrySize;
        for (int64_t e = 0; e < entries; ++e) {
          const int64_t o = e * kEntrySize;
          // Both entries must be programs; samples and mixed pairs are left untouched.
          if (!IsAkaiProgramType(td[o + 16]) || !IsAkaiProgramType(fd[o + 16])) continue;
          td.Write(o, fd.View(o, kAkaiNameLength));
          // The program header's own name, in its first block.
          const int64_t tBlock = tp.start + int64_t{GetWordLE(td, o + 20)} * kBlocksPerCluster;
          const int64_t fBlock = fp.start + int64_t{GetWordLE(fd, o + 20)} * kBlocksPerCluster;
          ByteBuffer tb, fb;
          // A first block beyond its partition is not touched. The name in the directory has been
          // replaced by then; just the copy in the program header is passed over.
          if (tBlock + 1 > tp.start + tp.blocks || fBlock + 1 > fp.start + fp.blocks) continue;
          if (ReadSCSIBlocks(routes, asker, devicePath, static_cast<int32_t>(tBlock), 1, tb, kNoStatusDisplay) !=
                  kDone ||
              ReadSCSIBlocks(routes, asker, secondPath, static_cast<int32_t>(fBlock), 1, fb, kNoStatusDisplay) != kDone)
            throw Error(err::kDeviceIO, "cannot read a program");
          // The block was read whole from the written medium and goes back whole, so its other
          // bytes are preserved.
          tb.Write(3, fb.View(3, kAkaiNameLength));
          if (WriteSCSIBlocks(routes, asker, devicePath, static_cast<int32_t>(tBlock), 1, tb, kNoStatusDisplay) !=
              kDone)
            throw Error(err::kDeviceIO, "cannot write a program");
        }
        // Written after all its entries are done, so one write covers the whole directory.
        if (WriteSCSIBlocks(routes, asker, devicePath, static_cast<int32_t>(tDir), tBlocks, td, kNoStatusDisplay) !=
            kDone)
          throw Error(err::kDeviceIO, "cannot write a volume directory");
      }
      // Four blocks of 512 bytes are the 2048 bytes cut from the header. They go out once per
      // partition, after its volumes, and not at all when no slot was paired.
      if (headerChanged && WriteSCSIBlocks(routes, asker, devicePath, static_cast<int32_t>(tp.start), 4,
                                           th.Slice(0, 2048), kNoStatusDisplay) != kDone)
        throw Error(err::kDeviceIO, "cannot write a partition header");
    }
    asker.Message("DONE    ", kOKOnly);
  } catch (const Error& e) {
    asker.Message("Copying Akai names failed: " + e.description(), kOKOnly | kCritical);
    result = kStopped;
  }
  ShowStatus(asker, -1);
  return result;
}

}  // namespace velunor::akai
