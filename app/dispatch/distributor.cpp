#include "dispatch/distributor.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include <unistd.h>

#include "devices/blocks.h"
#include "devices/detect.h"
#include "dispatch/bulk.h"
#include "dispatch/dispatch_options.h"
#include "dispatch/hwroutes.h"
#include "dispatch/matrix.h"
#include "dispatch/motifmove.h"
#include "dispatch/pcdevices.h"
#include "dispatch/pcroutes.h"
#include "formats/soft/halion_tree.h"
#include "formats/soft/sampletank_params.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/filetype_sets.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/run_notes.h"
#include "foundation/settings.h"
#include "foundation/typenames.h"
#include "roland/fantom_copy.h"
#include "roland/xv_copy.h"
#include "samples/gigstrip.h"
#include "samples/layer_options.h"
#include "translate/drivers.h"
#include "zones/driver_output.h"

namespace velunor::dispatch {

namespace fs = std::filesystem;

namespace {

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

int32_t FamilyOfDevicePath(Asker& asker, std::string_view path) {
  if (!path.empty() && path[0] >= '0' && path[0] <= '9') {
    int64_t code = 0;
    for (char c : path) {
      if (c < '0' || c > '9') break;
      code = code * 10 + (c - '0');
      if (code > 0xFFFFFF) break;
    }
    return static_cast<int32_t>((code & 0xFFC0) / 64);
  }
  if (IsVirtualDrivePath(path)) return GetDeviceType(asker, path);
  return -1;
}

// Raised by a route that this program does not have: the caller shows the message and returns 1.
struct NotSupported {};

bool IsFantomSet(int32_t t) { return InSet(t, TypeSet::kFantom); }

constexpr size_t kTargetLimit = 64;

// The number in the tag of the selected list item of this text; 0 when there is none.
int64_t SelectedItemTag(const ExplorerView& view, const std::string& text) {
  for (const ListItemInfo& item : view.items)
    if (item.selected && item.text == text) return std::strtoll(item.tag.c_str(), nullptr, 10);
  return 0;
}

}  // namespace

DispatchState& State() {
  static DispatchState state;
  return state;
}

std::string SourcePathOf(std::string_view treePath, std::string_view currentPath) {
  if (StartsWith(treePath, "SCSI-ATAPI Drives")) return std::string(treePath.size() > 18 ? treePath.substr(18) : "");
  if (StartsWith(treePath, "Virtual Drives")) return AddBackslash(currentPath);
  if (treePath == "My Computer\\Audio Cd") return std::to_string(family::kAudioCD * 64) + "\\";
  return std::string(treePath);
}

int32_t SourceFamilyOf(Asker& asker, std::string_view sourcePath) {
  const int32_t f = FamilyOfDevicePath(asker, sourcePath);
  return f >= 0 ? f : family::kPC;
}

int32_t DestFamilyOf(Asker& asker, std::string_view destPath) {
  const int32_t f = FamilyOfDevicePath(asker, destPath);
  if (f >= 0) return f;
  // A folder of this machine is an absolute path; a root node of the tree ("Virtual Drives") is none.
  return IsHostPath(destPath) ? family::kPC : 0;
}

std::vector<int32_t> ChooserTargetTypes(int32_t kind, std::string_view sourceExtension, bool folder) {
  const std::vector<int32_t> offered = OfferedTargetTypes(sourceExtension, folder);
  if (folder || sourceExtension.empty()) return offered;
  const PcRouteSettings settings = ReadPcRouteSettings();
  std::vector<int32_t> written;
  const OutputWriter writer = ProgramDriverServicesWithoutAsker().writer;
  for (int32_t t : offered) {
    const std::string routine =
        kind == 1 ? SampleFileRoutine(t, settings.gigaAdvanced) : PcFileRoutine(LowerAscii(sourceExtension), t, settings);
    // The instrument drivers ("...ToEXS") hand the object to an output object, which must write the target.
    const bool driver = routine.size() > 5 && routine.compare(routine.size() - 5, 5, "ToEXS") == 0;
    if (!routine.empty() && HasPcRoutine(routine) && (!driver || TargetHasWriter(writer, t)))
      written.push_back(t);
    else
      WriteLog("Not offered for " + std::string(sourceExtension) + ": " + FileTypeName(t) +
               " (this program has no writer for it)");
  }
  return written;
}

int32_t ChooseTargetTypes(Asker& asker, int32_t kind, std::string_view sourceExtension, bool folder,
                          int32_t defaultType, std::vector<int32_t>& types) {
  types.clear();
  const std::vector<int32_t> offered = ChooserTargetTypes(kind, sourceExtension, folder);
  if (offered.empty()) return 0;
  std::vector<std::string> names;
  int defaultIndex = 0;
  for (size_t i = 0; i < offered.size(); ++i) {
    names.push_back(FileTypeName(offered[i]));
    if (offered[i] == defaultType) defaultIndex = static_cast<int>(i);
  }
  const std::string prompt = kind == 32 || kind == 1 ? "Translate into which format?"
                                                      : "Translate the disk's objects into which format?";
  Question choose;
  choose.kind = QuestionKind::ChooseList;
  choose.title = "Choose Target Type";
  choose.text = prompt;
  choose.items = names;
  choose.defaultIndex = defaultIndex;
  const int pick = asker.Put(choose).index;
  if (pick < 0 || static_cast<size_t>(pick) >= offered.size()) return 0;
  types.push_back(offered[static_cast<size_t>(pick)]);
  return 1;
}

namespace {

// One item's drop as TDistributor routes it: what it was given, what it worked out before the route, and
// what the route leaves for the common end (the result, the read status and the device text).
struct DropRun {
  Asker& asker;  // the drop's one asker: its questions and those of its routes
  DispatchState& st;
  CDirectory& sourceDir;
  CDirectory& destDir;
  std::string& treePath;
  std::string& itemText;
  bool& singleItem;
  const DispatchServices& services;
  std::string sourcePath{};
  std::string destPath{};
  std::string deviceText{};
  int32_t itemIcon = 0;
  int64_t itemTag = 0;
  int32_t sourceFamily = family::kPC;
  int32_t destFamily = 0;
  bool gigaAdvanced = true;
  int32_t desktopTarget = 0;
  uint8_t result = dr::kNothingDone;
  int32_t readStatus = 0;
};

// The settings, paths, families and item of the drop, logged before any route starts.
void BeginDrop(DropRun& r) {
  DispatchState& st = r.st;
  // Each drop is a run of its own: silence clipping switched on by an earlier run does not carry over.
  ResetGigaStrip();
  if (CurrentOptions<DispatchOptions>().preferredInstrument == 0) SaveOption("PreferredInstrument", "1");

  r.sourcePath = SourcePathOf(r.treePath, st.CurrentPath);
  r.destPath = AddBackslash(r.destDir.Path);

  // The matching list item (selected, of the same text) gives the routes its text; its icon and tag serve
  // the routes of sampler media (the kind of an E-mu item, the locator of an object).
  for (const ListItemInfo& item : st.view.items)
    if (item.selected && item.text == r.itemText) {
      r.itemText = item.text;
      r.itemIcon = item.icon;
      r.itemTag = std::strtoll(item.tag.c_str(), nullptr, 10);
      break;
    }

  WriteLog("Entering TDistributor");
  WriteLog("  SPath: " + r.sourcePath);
  WriteLog("  DPath: " + r.destPath);
  WriteLog("  FileLoc: " + std::to_string(r.sourceDir.FileLoc));
  WriteLog("  Path: " + r.treePath);
  WriteLog("  FileType: " + std::to_string(st.DragFileType));

  const std::string& sourcePath = r.sourcePath;
  if (!sourcePath.empty() && sourcePath[0] >= '0' && sourcePath[0] <= '9') {
    r.deviceText = sourcePath.substr(0, sourcePath.find('\\'));
    r.sourceFamily = SourceFamilyOf(r.asker, sourcePath);
  } else if (IsVirtualDrivePath(sourcePath)) {
    r.deviceText = sourcePath;
    r.sourceFamily = SourceFamilyOf(r.asker, sourcePath);
  }
  r.destFamily = DestFamilyOf(r.asker, r.destPath);

  r.gigaAdvanced = CurrentOptions<DispatchOptions>().gigaAdvancedConversion;

  if (st.view.selectedNodeFullPath == "Desktop\\EXS Instruments") r.desktopTarget = ft::kExs24;
  else if (st.view.selectedNodeFullPath == "Desktop\\Giga Folder") r.desktopTarget = ft::kGig;

  DeleteTempFiles("+V+X+Q+*.tmp");
  DeleteTempFiles("#V#X#Q#*.tmp");
}

// The target types of a PC destination. Returns false when the drop is to end with the result as set.
bool BuildPcTargets(DropRun& r, int32_t kind, bool folder, bool confirm, bool limitIsFinished) {
  DispatchState& st = r.st;
  if (r.desktopTarget != 0) {
    st.TargetTypes = {r.desktopTarget};
    return true;
  }
  if (st.TargetTypesKept) return true;
  const int32_t defaultType =
      r.destDir.FileType == 0 || r.destDir.FileType == ft::kFantomArchiveRoot ? ft::kFantom : r.destDir.FileType;
  if (ChooseTargetTypes(r.asker, kind, folder ? std::string() : GetExtension(r.sourcePath), folder, defaultType,
                        st.TargetTypes) != 1 ||
      st.TargetTypes.empty()) {
    // No target chosen: nothing is done.
    r.result = dr::kNothingDone;
    return false;
  }
  PromptSampleTankTankName(r.asker, st.TargetTypes);
  if (st.TargetTypes.size() > kTargetLimit) {
    r.result = limitIsFinished ? dr::kFinished : dr::kFailed;
    return false;
  }
  if (confirm && st.TargetTypes.size() > 1) {
    std::string text = "You have chosen to translate " + r.sourcePath + " into the following types:\r\n\r\n";
    for (int32_t t : st.TargetTypes) text += FileTypeName(t) + "\r\n";
    text += "\r\n";
    if (r.asker.Message(text, kOKCancel) != kOK) {
      r.result = dr::kFinished;
      return false;
    }
  }
  // The chosen list serves the drop's further items without a second question.
  st.TargetTypesKept = true;
  return true;
}

// The dragged patch of the source card's .svd into the destination .svd.
void CopyFantomPatch(DropRun& r) {
  DispatchState& st = r.st;
  const std::string sourceSvd = RemoveBackslash(GetFolder(r.sourcePath));
  const int32_t kind = st.DragFileType >= roland::kFantomItemPerformance &&
                               st.DragFileType <= roland::kFantomItemRhythm
                           ? st.DragFileType
                           : roland::kFantomItemPatch;
  r.readStatus = 2;
  r.result = roland::CopyFantomPatchByName(sourceSvd, RemoveBackslash(r.destDir.Path), r.itemText, kind, r.asker) >= 0
                 ? dr::kFantomPatchCopied
                 : dr::kFailed;
}

// A wave block moved from one voice entry to another inside the voices' wave file.
void MoveMotifWaveBlock(DropRun& r) {
  DispatchState& st = r.st;
  const std::string w2v = RemoveBackslash(r.sourceDir.Path);
  const std::string w3v = w2v.substr(0, w2v.size() - 2) + "3v";
  const int64_t tag = SelectedItemTag(st.view, r.itemText);
  if (tag < 1) throw Error(err::kBadFormat, "no wave block chosen", "TDistributor");
  const MotifMove move = MoveMotifBlock(r.asker, w3v, r.sourceDir.FileLoc, r.destDir.FileLoc, tag - 1);
  for (ListItemInfo& item : st.view.items) {
    const int64_t t = std::strtoll(item.tag.c_str(), nullptr, 10);
    if (t > 0) item.tag = std::to_string(MovedMotifOffset(move, t - 1) + 1);
  }
  r.result = dr::kFinished;
}

// A sample or program chunk moved under another program of the same file.
void MoveHalionChunk(DropRun& r) {
  const std::string file = RemoveBackslash(r.sourceDir.Path);
  ByteBuffer image;
  if (LoadFile(r.asker, file, image) != 0 || image.size() == 0)
    throw Error(err::kFileNotFound, "cannot read " + file, "TDistributor");
  r.readStatus = 2;
  const int64_t from = SelectedItemTag(r.st.view, r.itemText);
  ByteBuffer chunk;
  soft::CutHALionChunk(image, chunk, from, true);
  if (chunk.size() == 0) throw Error(err::kBadFormat, "no HALion chunk at the dragged item", "TDistributor");
  int64_t to = r.destDir.FileLoc;
  // A program cannot go below itself; a place behind the cut has moved down by its length.
  if (to >= from && to < from + static_cast<int64_t>(chunk.size()))
    throw Error(err::kBadFormat, "a HALion program cannot be moved into itself", "TDistributor");
  if (to > from) to -= static_cast<int64_t>(chunk.size());
  soft::PasteHALionChunk(image, chunk, to);
  WriteFileReplacing(file, [&image](int fd) {
    const auto bytes = image.span();
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) throw Error(errno, "cannot write the HALion file", "TDistributor");
      done += static_cast<size_t>(n);
    }
  });
  r.result = dr::kFinished;
}

// The dragged performance or patch of the source .svd into the destination .svd; the item's tag is the
// record's place in the source.
void CopyXvRecord(DropRun& r) {
  const int32_t kind = r.st.DragFileType == ft::kRolandS700Performance ? ft::kRolandS700Performance : ft::kRolandS700Patch;
  const int64_t record = SelectedItemTag(r.st.view, r.itemText);
  if (record < 1) throw Error(err::kBadFormat, "no XV-5080 record chosen", "TDistributor");
  r.readStatus = 2;
  r.result = roland::CopyXVObject(RemoveBackslash(r.sourceDir.Path), RemoveBackslash(r.destDir.Path), kind, record,
                                  roland::RolandOptions::Current(), r.asker) == 2
                 ? dr::kFinished
                 : dr::kFailed;
}

// Edits inside container files (a drop from one item of a file onto another). False when the drop is none.
bool EditInsideContainer(DropRun& r) {
  const int32_t sourceType = r.sourceDir.FileType, destType = r.destDir.FileType;
  if (IsFantomSet(sourceType) && IsFantomSet(destType)) {
    CopyFantomPatch(r);
    return true;
  }
  if (sourceType == ft::kMotifVoiceEntry && destType == ft::kMotifVoiceEntry &&
      GetExtension(RemoveBackslash(GetFolder(r.sourcePath))) == ".w2v" &&
      GetExtension(RemoveBackslash(r.destDir.Path)) == ".w2v") {
    MoveMotifWaveBlock(r);
    return true;
  }
  if (sourceType == ft::kHalionProgram || destType == ft::kHalionFolder) {
    MoveHalionChunk(r);
    return true;
  }
  if (sourceType == ft::kXv5080 && destType == ft::kXv5080) {
    CopyXvRecord(r);
    return true;
  }
  return false;
}

// A folder of this machine: the bulk conversion into the first target type.
void ConvertPcFolder(DropRun& r) {
  DispatchState& st = r.st;
  if (!BuildPcTargets(r, 32, true, true, true)) return;
  st.BatchFolder = r.sourcePath;
  st.BulkDestination = r.destPath;
  int32_t code = st.TargetTypes.front();
  static const std::vector<std::string> kFolderExtensions = ExtensionList(TypeSet::kDistribute);
  try {
    r.result = static_cast<uint8_t>(
        r.services.RunBulkConversion(r.asker, code, kFolderExtensions, FileTypeName(code) + " format"));
  } catch (...) {
    st.BatchFolder.clear();
    st.BulkDestination.clear();
    throw;
  }
  st.BatchFolder.clear();
  st.BulkDestination.clear();
}

// A single sample: each target type by its sample route, without a confirmation. Without any sample route
// in this program the user is not asked for a target first.
void ConvertPcSample(DropRun& r) {
  DispatchState& st = r.st;
  if (!HasSampleFileRoutes()) throw NotSupported{};
  if (!BuildPcTargets(r, 1, false, false, false)) return;
  // Every route is checked before the first one writes.
  for (int32_t t : st.TargetTypes)
    if (!HasPcRoutine(SampleFileRoutine(t, r.gigaAdvanced))) throw NotSupported{};
  std::vector<std::string> fileList{r.sourcePath};
  for (int32_t t : st.TargetTypes) {
    const int32_t n =
        RunSampleFileRoutine(r.asker, t, r.gigaAdvanced, fileList, r.destPath, r.destDir.FileLoc, r.singleItem);
    // The Cancel button ends the drop as a cancel from below does.
    if (n == kDriverCancelPressed) {
      r.result = dr::kFailed;
      return;
    }
    r.result = static_cast<uint8_t>(n);
  }
}

// Any other file: the routine of the first target type.
void ConvertPcFile(DropRun& r) {
  if (!BuildPcTargets(r, 32, false, false, true)) return;
  const std::string& sourcePath = r.sourcePath;
  std::vector<std::string> fileList{sourcePath};
  std::vector<std::string> catalogue;
  std::unique_ptr<OutputObject> out;
  std::string machFive;
  int32_t target = r.st.TargetTypes.front();
  const int32_t n = TranslatePCFile(r.asker, fileList, sourcePath, r.destPath, target, "", 0, GetFileType(sourcePath),
                                    catalogue, GetFolder(sourcePath), out, machFive,
                                    CurrentOptions<DispatchOptions>().machFiveBulkToSingleSoundBank != 0, r.singleItem);
  r.result = n == kDriverCancelPressed ? dr::kFailed : static_cast<uint8_t>(n);
}

// A source on this machine: onto a device, an edit inside a container file, a folder, a sample or a file.
void RoutePcSource(DropRun& r) {
  if (r.destFamily != family::kPC) {
    r.result = PcFileOntoDevice(r.asker, r.sourcePath, r.destPath, r.destDir, r.destFamily, r.singleItem, r.services);
    return;
  }
  if (EditInsideContainer(r)) return;
  if (r.destDir.FileType == ft::kMotifVoiceEntry) throw NotSupported{};
  std::error_code ec;
  if (fs::is_directory(RemoveBackslash(r.sourcePath), ec)) {
    ConvertPcFolder(r);
    return;
  }
  if (!fs::is_regular_file(r.sourcePath, ec))
    throw Error(err::kFileNotFound, "cannot find " + r.sourcePath, "TDistributor");
  const std::string ext = RoutingExtension(r.sourcePath);
  if (IsSampleFile(ext)) {
    ConvertPcSample(r);
    return;
  }
  if (ext == ".exs" && GetExtension(RemoveBackslash(r.destDir.Path)) == ".exs") throw NotSupported{};
  ConvertPcFile(r);
}

// A source on a sampler medium, an SMDI device or an audio CD: the target types of a PC destination, then
// the family's route.
void RouteHardwareSource(DropRun& r) {
  DispatchState& st = r.st;
  const int32_t sourceFamily = r.sourceFamily, destFamily = r.destFamily;
  // The route's questions and its routines' go to the drop's asker.
  HardwareRoute route(r.asker);
  route.sourcePath = r.sourcePath;
  route.destPath = r.destPath;
  route.deviceText = r.deviceText;
  route.itemText = r.itemText;
  route.sourceDir = r.sourceDir;
  route.destDir = r.destDir;
  route.destFamily = destFamily;
  route.itemKind = st.DragFileType;
  route.singleItem = r.singleItem;
  route.gigaAdvanced = r.gigaAdvanced;
  route.emuPreference = CurrentOptions<DispatchOptions>().emuPreference;
  route.sourceFamily = sourceFamily;
  route.itemIcon = r.itemIcon;
  route.itemTag = r.itemTag;
  route.smdiCaption = r.services.smdiCaption;
  const bool samplesOnly = sourceFamily == family::kSynclavier || sourceFamily == family::kAudioCD;
  if (destFamily == family::kPC && samplesOnly && r.desktopTarget == 0 && !st.TargetTypesKept) {
    // Synclavier sounds and CD tracks become sample files only: the user picks the kind.
    if (ChooseTargetTypes(r.asker, 1, ".wav", false, ft::kWav, st.TargetTypes) != 1 || st.TargetTypes.empty()) {
      r.result = dr::kNothingDone;  // no target chosen
      return;
    }
    PromptSampleTankTankName(r.asker, st.TargetTypes);
    st.TargetTypesKept = sourceFamily != family::kAudioCD;
  } else if (destFamily == family::kPC) {
    // The drop node's own type, or the card's for a folder; a kept list or a desktop target wins.
    if (r.desktopTarget != 0) st.TargetTypes = {r.desktopTarget};
    else if (!st.TargetTypesKept)
      st.TargetTypes = {r.destDir.FileType == 0 || r.destDir.FileType == ft::kFantomArchiveRoot ? ft::kFantom
                                                                                                : r.destDir.FileType};
    st.TargetTypesKept = true;
  }
  try {
    switch (sourceFamily) {
      case family::kAkai: r.result = AkaiSourceRoute(route, st.TargetTypes); break;
      case family::kEmu: r.result = EmuSourceRoute(route, st.TargetTypes); break;
      case family::kEnsoniq: r.result = EnsoniqSourceRoute(route, st.TargetTypes); break;
      case family::kKurzweil: r.result = KurzweilSourceRoute(route, st.TargetTypes); break;
      case family::kRoland: case family::kRolandS50: r.result = RolandSourceRoute(route, st.TargetTypes); break;
      default: r.result = SmallSourceRoute(route, st.TargetTypes); break;
    }
  } catch (...) {
    r.readStatus = route.readStatus;
    throw;
  }
  r.readStatus = route.readStatus;
}

// Common end. The failed-read lines stand only where a read happened and did not succeed.
void LogDropEnd(const DropRun& r) {
  int64_t code = 0;
  try {
    code = r.deviceText.empty() ? 0 : std::stoll(r.deviceText);
  } catch (const std::exception&) {
    code = 0;
  }
  const std::string ha = std::to_string((code & 0x38) / 8), id = std::to_string(code & 7);
  if (r.readStatus != 0 && r.readStatus != 2) {
    WriteLog("TDistributor Read or Write Failed; HA: " + ha + "; ID: " + id);
    WriteLog("   Fail Byte: " + std::to_string(r.result));
  }
  if (r.result == dr::kFailed)
    WriteLog("TDistributor Errored, HA: " + ha + "; ID: " + id + "; Last Error: " + std::to_string(errno) +
             "  Description: " + std::strerror(errno));
}

}  // namespace

uint8_t TDistributor(Asker& asker, CDirectory sourceDir, CDirectory destDir, std::string& treePath,
                     std::string& itemText, bool& singleItem, const DispatchServices& services) {
  const RunNotesScope notes(asker);  // the problems of single objects are told once, when the run ends
  const RunLayerOptions options;
  const RunDispatchOptions dispatchOptions;
  DropRun r{asker, State(), sourceDir, destDir, treePath, itemText, singleItem, services};
  try {
    BeginDrop(r);
    switch (r.sourceFamily) {
      case family::kPC:
        RoutePcSource(r);
        break;
      case family::kAkai: case family::kEmu: case family::kEnsoniq: case family::kKurzweil: case family::kRoland:
      case family::kRolandS50: case family::kMacHFS: case family::kMPC: case family::kSynclavier:
      case kSmdiAsrx: case kSmdiEmulatorIV: case kSmdiEsi: case family::kAudioCD:
        RouteHardwareSource(r);
        break;
      default:
        r.result = dr::kFinished;
        break;
    }
  } catch (const NotSupported&) {
    asker.Message(kNotSupportedText, kOKOnly);
    return dr::kFailed;
  } catch (const RouteNotSupported&) {
    asker.Message(kNotSupportedText, kOKOnly);
    return dr::kFailed;
  } catch (const Cancelled&) {
    r.result = dr::kFailed;
  } catch (const ScriptedPrompter::UnexpectedPrompt&) {
    throw;  // a test's script did not expect the question: the test fails, not the translation
  } catch (const Error& e) {
    WriteLog("TDistributor Error: " + e.description());
    r.result = dr::kFailed;
  } catch (const std::exception& e) {
    WriteLog(std::string("TDistributor Error: ") + e.what());
    r.result = dr::kFailed;
  }
  LogDropEnd(r);
  return r.result;
}

}  // namespace velunor::dispatch
