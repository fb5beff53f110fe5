/*
 * Walks one folder of an HFS disk and its subfolders, and turns each file it takes into the wanted
 * target type. Each level lists its folder from the catalogue, then for one file at a time reads
 * it into a temporary object and translates that by target and kind. The catalogue, the set of
 * walked folders and the MachFive bank path live in a state shared by all levels. Steps report
 * numbers: 2 means go on, 3 and kDriverCancelPressed end the walk at once, and other numbers put
 * the continue question. A second entry translates one copied instrument file into several targets
 * without walking a folder.
 */
#include "dispatch/mac_folder.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "converters/samplecell_exs.h"
#include "converters/togiga/samplecell_to_giga.h"
#include "converters/togiga/soft_to_giga.h"
#include "dispatch/bulk.h"
#include "dispatch/dispatch_options.h"
#include "dispatch/pcroutes.h"
#include "dispatch/route_outcome.h"
#include "formats/machfive/machfive_bank.h"
#include "formats/samplecell/samplecell.h"
#include "foundation/chunks.h"
#include "foundation/error.h"
#include "foundation/filetype_codes.h"
#include "foundation/filetypes.h"
#include "foundation/folderpaths.h"
#include "foundation/folders.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/run_flags.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "foundation/text.h"
#include "samples/extract.h"
#include "samples/extract_util.h"
#include "samples/fileio.h"
#include "samples/samplecell.h"
#include "samples/single.h"
#include "translate/drivers.h"
#include "translate/translate_services.h"
#include "zones/driver_output.h"

namespace velunor::dispatch {

namespace {

namespace fs = std::filesystem;

// The .gig converters answer done with the driver number.
static_assert(togiga::kGigaDone == 2);

// The set of walked folders already stops a loop; this bound stops a long chain of distinct nested
// folders from growing the recursion without end.
constexpr int kMaxFolderDepth = 64;
constexpr const char* kContinueQuestion = "Do you want to continue translating this Macintosh disk?";

bool IsMacSampleType(std::string_view t) { return t == "AIFF" || t == "Sd2f" || t == "WAVE" || t == "SFIL"; }
// A file of any other type never enters the list of items. MESA files are not among these types,
// so in a walk softType is only 0, kExs24 or kHalionProgram.
bool IsWalkedType(std::string_view t) {
  return IsMacSampleType(t) || t == "SCin" || t == "SCsi" || t == "MixD" || t == ".exs" || t == "AFxP";
}

// The last "\"-separated component of a tree path ("" for the volume's root "DEVICE\").
std::string LastComponent(const std::string& path) {
  const size_t cut = path.find_last_of('\\');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// A name of the disk as a file or folder name of this machine; a sample file's own extension goes.
std::string LegalObjectName(const std::string& name) {
  std::string legal = MakeLegalName(xutil::Trim(name));
  // SaveSample appends the target's extension to this name, so a sample called "Kick.aif" has to
  // lose its own first, or it would end as "Kick.aif.wav".
  if (IsSampleFile(std::string_view(legal)) && legal.find('.') != std::string::npos) legal = StripExtension(legal);
  return legal.empty() ? "Untitled" : legal;
}

// One object of the disk as it was read: a SampleCell image (a sample as an AIFF image) or the copies of an
// EXS24, HALion or MESA file, which go when the object does, however its translation ends.
struct MacObject {
  MacObject() = default;
  // The destructor removes the copied files, so two objects holding the same copies would remove
  // them while one was still in use. With no move either, the object is handed on by reference.
  MacObject(const MacObject&) = delete;
  MacObject& operator=(const MacObject&) = delete;
  ~MacObject() {
    // An exception leaving a destructor ends the program, so a failed removal is swallowed here.
    try {
      RemoveMacCopies(copies);
    } catch (...) {
    }
  }
  std::string name;
  std::string sourcePath;
  ByteBuffer image;
  int32_t softType = 0;  // the EXS, HALion or MESA type of a copied file; 0 for a SampleCell image
  MacCopies copies;
  // The length test comes first so that both slices lie inside the image: bytes 0 to 3 must be
  // "FORM" and 8 to 11 "AIFF". Bytes 4 to 7, the chunk size, are not looked at.
  bool IsAiff() const { return image.Contains(0, 12) && image.Slice(0, 4).ToString() == "FORM" && image.Slice(8, 4).ToString() == "AIFF"; }
};

// An AIFF image as a sample file of the target beside the others in dest (the target-file question first).
int32_t SaveSample(Asker& asker, ByteBuffer aiff, const std::string& dest, const std::string& name, int32_t target) {
  const std::string ext = FileTypeExtension(target);
  std::string path = SafeChildPath(dest, LegalObjectName(name) + ext);
  // Asked before converting, so a file that is not to be written costs no conversion. It still
  // returns 2, because passing over one file is no failure and the walk should go on.
  if (CheckTargetFile(asker, path, ext, 128) != tfc::kWrite) return 2;
  if (target != ft::kAif) {
    std::string source = "AIFF";
    ByteBuffer second;
    int32_t t = target;
    // The conversion works on the buffers it is given, and aiff is what gets written below. Any
    // result kind other than kInBuffers throws before the target file is touched.
    const SingleResult r = SingleSampleConvertOrThrow(asker, source, source, 2, t, aiff, second);
    if (r.kind != SingleResultKind::kInBuffers) ThrowFormat("the sample " + name + " could not be converted", "SampleCellRecur");
  }
  sfio::ReplaceFile(path, aiff.span());
  return 2;
}

// A copied file through the translation of files of this machine (the EXS24, HALion and MESA drivers).
int32_t TranslateCopy(Asker& asker, MacObject& o, int32_t target, const std::string& dest) {
  const std::string& file = o.copies.instrument;
  // The route is looked up by the extension of the copy on this machine, not by the Macintosh
  // type. When there is none, the file is logged and counts as done, so no question is put.
  const std::string routine = PcFileRoutine(RoutingExtension(file), target, ReadPcRouteSettings());
  if (routine.empty() || !HasPcRoutine(routine)) {
    WriteLog("SampleCellRecur: " + o.sourcePath + " has no translation into " + std::to_string(target) + "; left out");
    return 2;
  }
  std::vector<std::string> files{file}, catalogue;
  std::unique_ptr<OutputObject> out;
  std::string bank;
  bool single = true;
  // A local copy is handed over, so the target of the walk stays as it was for the next file,
  // whatever the call does with its argument.
  int32_t t = target;
  const int32_t r = TranslatePCFile(asker, files, file, WithSlash(dest), t, "", 0, 0, catalogue, o.copies.folder, out,
                                    bank, false, single);
  // The driver's 0 becomes 2, the walk's number for done; other numbers pass through, so a cancel
  // keeps its meaning for the caller.
  return r == 0 ? 2 : r;
}

// The target is tested first, then the kind of object: softType 0 means an image in memory,
// anything else means copies on this machine. The order matters, as the last part is reached only
// by targets that are neither samples, SampleCell nor Giga.
int32_t TranslateObject(Asker& asker, MacObject& o, int32_t target, const std::string& dest, MacWalkState& state) {
  if (IsSampleFile(target)) {
    // An EXS24 file had its samples copied along with it, so they are saved one by one under their
    // own names; HALion and MESA files go through the general route below.
    if (o.softType == ft::kExs24) {
      for (const MacCopies::Sample& s : o.copies.samples)
        SaveSample(asker, sfio::LoadWhole(s.file), dest, s.name, target);
      return 2;
    }
    if (o.softType != 0) return TranslateCopy(asker, o, target, dest);
    // The image is moved out, which uses the object up. That works because softType is 0 here, and
    // the walk makes a new object for each file.
    if (o.IsAiff()) return SaveSample(asker, std::move(o.image), dest, o.name, target);
    SampleNameTable names;
    std::string d = WithSlash(dest);
    int32_t t = target;
    ConvertSampleCellSamples(asker, o.image, 1, d, names, t);
    return 2;
  }
  if (target == ft::kSampleCell) {
    if (o.softType != 0) return TranslateCopy(asker, o, target, dest);
    std::string folder = SafeChildPath(dest, LegalObjectName(o.name));
    MakeFolder(folder, true);
    WriteSampleCellFiles(asker, folder, o.image);
    return 2;
  }
  if (target == ft::kGig) {
    togiga::GigaConversionRun run(asker);
    run.openSampleSearch = [&asker] { return OpenGigaSampleSearch(ProgramSampleSearch(), asker); };
    // A Cancel pressed in a software instrument's conversion ends the walk as a driver's does.
    if (o.softType == ft::kExs24) {
      const togiga::GigaTemporaryFiles temporary{o.copies.Files()};
      togiga::EXSToGigasampler(o.copies.instrument, dest, run, false, &temporary);
      return SoftGigaNumber(run);
    }
    if (o.softType == ft::kHalionProgram) {
      togiga::HALionToGigasampler(o.copies.instrument, dest, run, false);
      return SoftGigaNumber(run);
    }
    if (o.softType != 0) return TranslateCopy(asker, o, target, dest);
    // Returning 2 passes over the sample without a question; another number would make the walk
    // ask whether to continue.
    if (o.IsAiff()) return 2;  // a lone sample makes no instrument
    return RouteNumber(CalleeOutcome(togiga::SampleCellToGigasampler(dest, o.image, dest, run, false)));
  }
  std::string into = dest;
  // This test stands before the general instrument test because it redirects the output: the bank
  // path is kept in state, so later objects of the same walk go into the same bank. A target that
  // is neither this case nor an instrument type writes nothing and counts as done.
  if (target == ft::kMachFive && CurrentOptions<DispatchOptions>().machFiveBulkToSingleSoundBank == 1) {
    state.machFiveBank = machfive::GetMachFiveBankPath(asker, state.machFiveBank, dest, "SampleCell Bulk");
    machfive::MakeMachFiveFolders(state.machFiveBank);
    into = state.machFiveBank;
  } else if (!IsInstrumentTargetType(target)) {
    return 2;
  }
  if (o.softType != 0) return TranslateCopy(asker, o, target, into);
  into = WithSlash(into);
  int32_t location = -1;
  bool show = false;
  std::unique_ptr<OutputObject> out;
  // Despite the callee's name the target is passed along, so all remaining instrument types come
  // through here for SampleCell images. Unlike the Giga branch, this one does not turn a lone AIFF
  // image away.
  return SampleCellToEXS(ProgramDriverServices(asker), o.sourcePath, o.image, into, location, target, out, show);
}

// The continue question after a failed step: false when the user said No.
bool GoOn(Asker& asker) {
  // After Yes the cancel flag is cleared, since the walk checks for a cancel right after this call
  // and an old one would stop it in spite of the answer. After No the flag stays as it is.
  if (asker.Message(kContinueQuestion, kYesNo | kQuestion) == kNo) return false;
  SetCancelFlag(false);
  return true;
}

// The files and folders of the folder the walk takes (at most maxItems are wanted: the search shows how far
// it got), in catalogue order; each is logged with its leaf node.
std::vector<HfsRecord> ListMacFolderItems(Asker& asker, const HfsCatalogue& cat, uint32_t folderId,
                                          int64_t maxItems) {
  std::vector<HfsRecord> items;
  int64_t visited = 0;
  // The catalogue covers the whole volume, so each folder's listing goes through the leaf nodes
  // again and keeps the records whose parent is this folder. The search does not stop at maxItems;
  // Walk applies that limit.
  ForEachHfsLeafNode(cat, [&](int64_t n) {
    if (maxItems > 0 && cat.nodeCount > 0) {
      // The count is capped so the text cannot pass 100%: with maxItems 12, 3 found shows 25% and
      // 15 found shows 100%.
      const int64_t found = std::min<int64_t>(int64_t(items.size()), maxItems);
      SetExplorerStatusText(asker, "Searching nodes; " + std::to_string(visited * 100 / cat.nodeCount) +
                                       "% complete, " + std::to_string(found * 100 / maxItems) + "% objects found...");
    }
    ++visited;
    for (HfsRecord& r : HfsLeafRecords(cat.nodes, n)) {
      if (r.parent != folderId || r.name.empty()) continue;
      // Kind 1 is a folder, kept when nameLead is at most 31. Of the rest only kind 2, a file, is
      // kept, and only with a type the walk takes; other record kinds drop out.
      if (r.kind == 1 ? r.nameLead <= 31 : (r.kind != 2 || !IsWalkedType(r.type))) continue;
      WriteLog(r.name);
      WriteLog(std::to_string(n), true);
      if (IsPassedOverMacName(r.name)) continue;
      items.push_back(std::move(r));
    }
    return true;
  });

  SetExplorerStatusText(asker, "");
  return items;
}

// Reads the file r of the catalogue into o (an EXS or HALion instrument with its copies, else a SampleCell
// object): 2 read, 3 cancelled, another number when the read failed.
int32_t ReadMacObject(Asker& asker, const std::string& device, const HfsCatalogue& cat, const HfsRecord& r,
                      const std::string& itemPath, MacObject& o) {
  // The resource fork is read when the data fork is empty, and for "Sd2f" in any case: that format
  // keeps its sample parameters in the resource fork and the sound in the data fork, whose place
  // is passed separately below.
  const bool resource = r.data.length == 0 || r.type == "Sd2f";
  SampleCellSource s;
  s.device = device;
  s.treePath = itemPath;
  s.startBlock = resource ? r.resource.FirstBlock(cat.volume) : r.data.FirstBlock(cat.volume);
  o.name = r.name;
  o.sourcePath = itemPath;
  int32_t read = 1;
  if (r.type == ".exs" || r.type == "AFxP") {
    o.softType = r.type == ".exs" ? ft::kExs24 : ft::kHalionProgram;
    read = ReadEXS(asker, s, r.name, o.softType, o.image, o.copies);
  } else {
    if (r.type == "Sd2f" && r.data.length > 0) {
      s.dataBlock = r.data.FirstBlock(cat.volume);
      s.dataLength = r.data.length;
    }
    read = ReadSampleCell(asker, s, o.image, o.name);
  }
  return read;
}

// Each level has its own copy of dest, so a subfolder's changes do not reach its parent. A result
// other than 2 from a subfolder passes up through all levels without another question.
int32_t Walk(const std::string& device, int32_t& target, const std::string& rootDest, const std::string& sourcePath,
             std::string dest, uint32_t folderId, int64_t maxItems, MacWalkState& state, Asker& asker) {
  const bool bankOnly = CurrentOptions<DispatchOptions>().scInstBankOnly;
  dest = WithSlash(dest);
  const std::string shown = LastComponent(sourcePath);
  // Only the outermost call finds state closed; nested calls use the catalogue it opened. A volume
  // without a master directory block returns 1 before any folder is made.
  if (!state.open) {
    const int64_t mdb = FindHFSMasterDirectoryBlock(asker, device);
    if (mdb <= 0) return 1;
    state.catalogue = OpenHfsCatalogue(asker, device, mdb);
    state.open = true;
    const size_t slash = sourcePath.find('\\');
    // True for the volume itself, where the backslash is missing or last. With "DEVICE\", a volume
    // named "Drums" and dest "/out/", the output goes to "/out/Drums/"; for "DEVICE\A" the
    // folder's own name is added further down instead.
    if (slash == std::string::npos || slash + 1 == sourcePath.size()) {
      const std::string volume = MakeLegalName(xutil::Trim(state.catalogue.volume.name));
      if (!volume.empty()) dest = SafeChildPath(dest, volume) + "/";
    }
    ShowStatus(asker, 1, "Reading Mac Folder " + Quote(shown), true);
  } else {
    ShowStatus(asker, 1, "Checking Mac Folder " + Quote(shown), true);
  }
  const StatusCloser close{asker};
  // Replaced before the insert below, so the root is recorded under its real number and a folder
  // leading back to it is noticed.
  if (folderId == 0) folderId = kMacRootFolderId;
  // A folder number may be entered once per state, and nothing clears the set, so each walk needs
  // a fresh MacWalkState. Both tests come before this level makes its folder.
  if (state.depth > kMaxFolderDepth || !state.walked.insert(folderId).second)
    ThrowFormat("the disk's catalogue holds a folder inside itself", "SampleCellRecur");

  if (target == ft::kExs24 && CurrentOptions<DispatchOptions>().alwaysWriteExsFolder) {
    const std::string exsFolder = GetEXSInstrumentsFolder();
    // The prefix test ignores case and keeps nested levels in place: once the outer level has
    // moved dest into the EXS folder, its subfolders already begin with that path and are not sent
    // back to its top.
    if (!exsFolder.empty() && LowerAscii(dest).rfind(LowerAscii(WithSlash(exsFolder)), 0) != 0) dest = WithSlash(exsFolder);
  }
  const std::string own = MakeLegalName(xutil::Trim(shown));
  if (!own.empty()) dest = SafeChildPath(dest, own) + "/";
  std::string made = dest;
  MakeFolder(made, true);
  // A folder that receives nothing goes again, also when the walk ends with an error.
  struct RemoveIfEmpty {
    std::string folder;
    // Inner levels return first, so their empty folders are gone before the parent is tested, and
    // a whole branch that received nothing disappears from the bottom up.
    ~RemoveIfEmpty() {
      try {
        if (IsFolderEmpty(folder)) IsFolderEmpty(folder, true);
      } catch (const Error&) {
      }
    }
  } removeIfEmpty{RemoveBackslash(dest)};

  const HfsCatalogue& cat = state.catalogue;
  const std::vector<HfsRecord> items = ListMacFolderItems(asker, cat, folderId, maxItems);
  int32_t result = 2;
  int64_t handled = 0;
  for (const HfsRecord& r : items) {
    // Folders, passed-over samples and failed files all count towards the limit; 0 or less means
    // no limit. A subfolder gets the item count from its own catalogue record.
    if (maxItems > 0 && handled >= maxItems) break;
    ++handled;
    const std::string itemPath = RemoveBackslash(sourcePath) + "\\" + r.name;
    if (r.kind == 1) {
      ++state.depth;
      const int32_t sub = Walk(device, target, rootDest, itemPath, dest, r.folderId, r.items, state, asker);
      --state.depth;
      if (sub != 2) {
        result = sub;
        break;
      }
      continue;
    }
    // Passed over before reading, so a sample that is not wanted costs no disk access and cannot
    // fail.
    if (bankOnly && IsMacSampleType(r.type)) continue;
    MacObject o;
    const int32_t read = ReadMacObject(asker, device, cat, r, itemPath, o);
    if (read != 2) {
      if (!GoOn(asker)) {
        // On No, the read's own number is converted so that a cancel is still told apart from a
        // plain failure.
        result = RouteNumberKeepingCancel(CalleeOutcome(read));
        break;
      }
      if (CheckCancelPressed(asker)) {
        result = 1;
        break;
      }
      continue;
    }
    int32_t done = 1;
    try {
      done = TranslateObject(asker, o, target, dest, state);
    } catch (const Error& e) {
      // This level knows which file failed, so it logs the path and rethrows; the message box is
      // left to SampleCellRecur. Subfolders are walked outside this try, so the path is logged
      // once.
      WriteLog("SampleCellRecur: " + itemPath + ": " + e.what());
      throw;
    }
    // The Cancel button in a translation ends the walk at once, as a cancel from below does.
    if (done == 3 || done == kDriverCancelPressed) {
      result = done;
      break;
    }
    if (done != 2 && !GoOn(asker)) {
      result = 1;
      break;
    }
    if (CheckCancelPressed(asker)) {
      result = 1;
      break;
    }
  }
  return result;
}

}  // namespace

// Errors from any depth end here as one message and the result 1, after the levels in between have
// cleaned up their folders and copies. Exceptions not derived from Error pass on to the caller.
int32_t SampleCellRecur(Asker& asker, const std::string& device, int32_t& target, const std::string& rootDest,
                        const std::string& sourcePath, const std::string& destFolder, uint32_t folderId,
                        int64_t maxItems, MacWalkState& state) {
  try {
    return Walk(device, target, rootDest, sourcePath, destFolder, folderId, maxItems, state, asker);
  } catch (const Error& e) {
    WriteLog(std::string("SampleCellRecur Error; Last Error: 0  Description: ") + e.what());
    asker.Message("There was an error converting SampleCell files.\r\n\r\nError: " + std::string(e.what()),
        kOKOnly | kCritical, "Translation Error");
    return 1;
  }
}

int32_t TranslateMacSoftFile(Asker& asker, const std::string& device, const std::string& sourcePath,
                             const std::string& dest, int64_t startBlock, int32_t fileType,
                             const std::vector<int32_t>& targets) {
  SampleCellSource s;
  s.device = device;
  s.treePath = sourcePath;
  s.startBlock = startBlock;
  // One object serves all targets, so the file is read from the disk once and its copies stay
  // until this function returns.
  MacObject o;
  o.name = LastComponent(sourcePath);
  o.sourcePath = sourcePath;
  o.softType = fileType;
  if (ReadEXS(asker, s, o.name, fileType, o.image, o.copies) != 2) return 2;
  // This state is never opened, as no folder is walked; TranslateObject needs it only for the
  // MachFive bank path.
  MacWalkState state;
  int32_t result = 2;
  try {
    for (const int32_t t : targets) {
      result = TranslateObject(asker, o, t, dest, state);
      // The result returned is that of the last target tried, and 2 when the list is empty.
      if (t == ft::kGig || (!IsSampleFile(t) && t != ft::kSampleCell) || result == 3 ||
          result == kDriverCancelPressed)
        break;
    }
  } catch (const Error& e) {
    WriteLog(std::string("ReadEXS Error; Last Error: 0  Description: ") + e.what());
    asker.Message("There was an error converting " + o.name + ".\r\n\r\nError: " + std::string(e.what()),
                  kOKOnly | kCritical, "Translation Error");
    return 1;
  }
  return result;
}

}  // namespace velunor::dispatch
