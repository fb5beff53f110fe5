#include "dispatch/distributor.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include <unistd.h>

#include "formats/giga/gigstrip.h"
#include "devices/detect.h"
#include "directory/dispatchhooks.h"
#include "dispatch/hwroutes.h"
#include "dispatch/matrix.h"
#include "dispatch/motifmove.h"
#include "dispatch/pcdevices.h"
#include "dispatch/pcroutes.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/run_notes.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/typenames.h"
#include "foundation/files.h"
#include "formats/soft/halion_tree.h"
#include "formats/soft/sampletank_params.h"
#include "roland/fantom_copy.h"
#include "roland/xv_copy.h"
#include "translate/driver_output.h"
#include "translate/drivers.h"

namespace velunor::dispatch {

namespace fs = std::filesystem;

namespace {

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

int32_t FamilyOfDevicePath(std::string_view path) {
  if (!path.empty() && path[0] >= '0' && path[0] <= '9') {
    int64_t code = 0;
    for (char c : path) {
      if (c < '0' || c > '9') break;
      code = code * 10 + (c - '0');
      if (code > 0xFFFFFF) break;
    }
    return static_cast<int32_t>((code & 0xFFC0) / 64);
  }
  if (IsVirtualDrivePath(path)) return GetDeviceType(path);
  return -1;
}

// Raised by a route that this program does not have: the caller shows the message and returns 1.
struct NotSupported {};

// File types of this file without a constant of their own.
constexpr int32_t kHalionFolder = 302;
constexpr int32_t kMotifVoiceEntry = 317;

bool IsFantomSet(int32_t t) { return t == ft::kFantom || t == ft::kFantomArchiveRoot || (t >= 318 && t <= 325); }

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
  if (treePath == "My Computer\\Audio Cd") return std::to_string(360 * 64) + "\\";
  return std::string(treePath);
}

int32_t SourceFamilyOf(std::string_view sourcePath) {
  const int32_t f = FamilyOfDevicePath(sourcePath);
  return f >= 0 ? f : 1;
}

int32_t DestFamilyOf(std::string_view destPath) {
  const int32_t f = FamilyOfDevicePath(destPath);
  if (f >= 0) return f;
  // A folder of this machine is an absolute path; a root node of the tree ("Virtual Drives") is none.
  return IsHostPath(destPath) ? 1 : 0;
}

std::vector<int32_t> ChooserTargetTypes(int32_t kind, std::string_view sourceExtension, bool folder) {
  const std::vector<int32_t> offered = OfferedTargetTypes(sourceExtension, folder);
  if (folder || sourceExtension.empty()) return offered;
  const PcRouteSettings settings = ReadPcRouteSettings();
  std::vector<int32_t> written;
  for (int32_t t : offered) {
    const std::string routine =
        kind == 1 ? SampleFileRoutine(t, settings.gigaAdvanced) : PcFileRoutine(LowerAscii(sourceExtension), t, settings);
    // The instrument drivers ("...ToEXS") hand the object to an output object, which must write the target.
    const bool driver = routine.size() > 5 && routine.compare(routine.size() - 5, 5, "ToEXS") == 0;
    if (!routine.empty() && HasPcRoutine(routine) && (!driver || TargetHasWriter(t)))
      written.push_back(t);
    else
      WriteLog("Not offered for " + std::string(sourceExtension) + ": " + FileTypeName(t) +
               " (this program has no writer for it)");
  }
  return written;
}

int32_t ChooseTargetTypes(int32_t kind, std::string_view sourceExtension, bool folder, int32_t defaultType,
                          std::vector<int32_t>& types) {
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
  const int pick = CurrentPrompter().ChooseFromList("Choose Target Type", prompt, names, defaultIndex);
  if (pick < 0 || static_cast<size_t>(pick) >= offered.size()) return 0;
  types.push_back(offered[static_cast<size_t>(pick)]);
  return 1;
}

uint8_t TDistributor(CDirectory sourceDir, CDirectory destDir, std::string& treePath, std::string& itemText,
                     bool& singleItem) {
  const RunNotesScope notes;  // the problems of single objects are told once, when the run ends
  DispatchState& st = State();
  uint8_t result = dr::kNothingDone;
  int32_t readStatus = 0;
  std::string deviceText;
  try {
    // Each drop is a run of its own: silence clipping switched on by an earlier run does not carry over.
    giga::ResetGigaStrip();
    if (GetOptionInt("PreferredInstrument", 1) == 0) SaveOption("PreferredInstrument", "1");

    const std::string sourcePath = SourcePathOf(treePath, st.CurrentPath);
    const std::string destPath = AddBackslash(destDir.Path);

    // The matching list item (selected, of the same text) gives the routes its text; its icon and tag serve
    // the routes of sampler media (the kind of an E-mu item, the locator of an object).
    int32_t itemIcon = 0;
    int64_t itemTag = 0;
    for (const ListItemInfo& item : st.view.items)
      if (item.selected && item.text == itemText) {
        itemText = item.text;
        itemIcon = item.icon;
        itemTag = std::strtoll(item.tag.c_str(), nullptr, 10);
        break;
      }

    WriteLog("Entering TDistributor");
    WriteLog("  SPath: " + sourcePath);
    WriteLog("  DPath: " + destPath);
    WriteLog("  FileLoc: " + std::to_string(sourceDir.FileLoc));
    WriteLog("  Path: " + treePath);
    WriteLog("  FileType: " + std::to_string(st.DragFileType));

    int32_t sourceFamily = 1;
    if (!sourcePath.empty() && sourcePath[0] >= '0' && sourcePath[0] <= '9') {
      deviceText = sourcePath.substr(0, sourcePath.find('\\'));
      sourceFamily = SourceFamilyOf(sourcePath);
    } else if (IsVirtualDrivePath(sourcePath)) {
      deviceText = sourcePath;
      sourceFamily = SourceFamilyOf(sourcePath);
    }
    const int32_t destFamily = DestFamilyOf(destPath);

    const bool gigaAdvanced = GetOptionBool("GigaAdvancedConversion", true);

    int32_t desktopTarget = 0;
    if (st.view.selectedNodeFullPath == "Desktop\\EXS Instruments") desktopTarget = ft::kExs24;
    else if (st.view.selectedNodeFullPath == "Desktop\\Giga Folder") desktopTarget = ft::kGig;

    DeleteTempFiles("+V+X+Q+*.tmp");
    DeleteTempFiles("#V#X#Q#*.tmp");

    // The target types of a PC destination. Returns false when the call is to end with result as set.
    auto buildTargets = [&](int32_t kind, bool folder, bool confirm, bool limitIsFinished) -> bool {
      if (desktopTarget != 0) {
        st.TargetTypes = {desktopTarget};
        return true;
      }
      if (st.TargetTypesKept) return true;
      const int32_t defaultType =
          destDir.FileType == 0 || destDir.FileType == ft::kFantomArchiveRoot ? ft::kFantom : destDir.FileType;
      if (ChooseTargetTypes(kind, folder ? std::string() : GetExtension(sourcePath), folder, defaultType,
                            st.TargetTypes) != 1 ||
          st.TargetTypes.empty()) {
        // No target chosen: nothing is done.
        result = dr::kNothingDone;
        return false;
      }
      PromptSampleTankTankName(st.TargetTypes);
      if (st.TargetTypes.size() > kTargetLimit) {
        result = limitIsFinished ? dr::kFinished : dr::kFailed;
        return false;
      }
      if (confirm && st.TargetTypes.size() > 1) {
        std::string text = "You have chosen to translate " + sourcePath + " into the following types:\r\n\r\n";
        for (int32_t t : st.TargetTypes) text += FileTypeName(t) + "\r\n";
        text += "\r\n";
        if (Ask(text, kOKCancel) != kOK) {
          result = dr::kFinished;
          return false;
        }
      }
      // The chosen list serves the drop's further items without a second question.
      st.TargetTypesKept = true;
      return true;
    };

    switch (sourceFamily) {
      case 1: {
        if (destFamily != 1) {
          result = PcFileOntoDevice(sourcePath, destPath, destDir, destFamily, singleItem);
          break;
        }
        // Edits inside container files.
        if (IsFantomSet(sourceDir.FileType) && IsFantomSet(destDir.FileType)) {
          // The dragged patch of the source card's .svd into the destination .svd.
          const std::string sourceSvd = RemoveBackslash(GetFolder(sourcePath));
          const int32_t kind = st.DragFileType >= roland::kFantomItemPerformance &&
                                       st.DragFileType <= roland::kFantomItemRhythm
                                   ? st.DragFileType
                                   : roland::kFantomItemPatch;
          readStatus = 2;
          result = roland::CopyFantomPatchByName(sourceSvd, RemoveBackslash(destDir.Path), itemText, kind) >= 0
                       ? dr::kFantomPatchCopied
                       : dr::kFailed;
          break;
        }
        if (sourceDir.FileType == kMotifVoiceEntry && destDir.FileType == kMotifVoiceEntry &&
            GetExtension(RemoveBackslash(GetFolder(sourcePath))) == ".w2v" &&
            GetExtension(RemoveBackslash(destDir.Path)) == ".w2v") {
          // A wave block moved from one voice entry to another inside the voices' wave file.
          const std::string w2v = RemoveBackslash(sourceDir.Path);
          const std::string w3v = w2v.substr(0, w2v.size() - 2) + "3v";
          const int64_t tag = SelectedItemTag(st.view, itemText);
          if (tag < 1) throw Error(err::kBadFormat, "no wave block chosen", "TDistributor");
          const MotifMove move = MoveMotifBlock(w3v, sourceDir.FileLoc, destDir.FileLoc, tag - 1);
          for (ListItemInfo& item : st.view.items) {
            const int64_t t = std::strtoll(item.tag.c_str(), nullptr, 10);
            if (t > 0) item.tag = std::to_string(MovedMotifOffset(move, t - 1) + 1);
          }
          result = dr::kFinished;
          break;
        }
        if (sourceDir.FileType == ft::kHalionProgram || destDir.FileType == kHalionFolder) {
          // A sample or program chunk moved under another program of the same file.
          const std::string file = RemoveBackslash(sourceDir.Path);
          ByteBuffer image;
          if (LoadFile(file, image) != 0 || image.size() == 0)
            throw Error(err::kFileNotFound, "cannot read " + file, "TDistributor");
          readStatus = 2;
          const int64_t from = SelectedItemTag(st.view, itemText);
          ByteBuffer chunk;
          soft::CutHALionChunk(image, chunk, from, true);
          if (chunk.size() == 0) throw Error(err::kBadFormat, "no HALion chunk at the dragged item", "TDistributor");
          int64_t to = destDir.FileLoc;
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
          result = dr::kFinished;
          break;
        }
        if (sourceDir.FileType == ft::kXv5080 && destDir.FileType == ft::kXv5080) {
          // The dragged performance or patch of the source .svd into the destination .svd; the item's tag is
          // the record's place in the source.
          const int32_t kind = st.DragFileType == 61 ? 61 : 62;
          const int64_t record = SelectedItemTag(st.view, itemText);
          if (record < 1) throw Error(err::kBadFormat, "no XV-5080 record chosen", "TDistributor");
          readStatus = 2;
          result = roland::CopyXVObject(RemoveBackslash(sourceDir.Path), RemoveBackslash(destDir.Path), kind, record) == 2
                       ? dr::kFinished
                       : dr::kFailed;
          break;
        }
        if (destDir.FileType == kMotifVoiceEntry) throw NotSupported{};
        std::error_code ec;
        if (fs::is_directory(RemoveBackslash(sourcePath), ec)) {
          if (!buildTargets(32, true, true, true)) break;
          st.BatchFolder = sourcePath;
          st.BulkDestination = destPath;
          int32_t code = st.TargetTypes.front();
          static const std::vector<std::string> kFolderExtensions = {
              ".ak1", ".ak3", ".akp", ".akm", ".p",   ".sts", ".prg", ".s3p", ".efe", ".efa", ".eos", ".e4b",
              ".e3b", ".e3x", ".esi", ".krz", ".k25", ".k26", ".rol", ".gig", ".exs", ".fxp", ".nki", ".sxt",
              ".kit", ".m5m", ".m5p", ".sf2", ".sfz", ".scg", ".wav", ".aif", ".s",   ".snd", ".ksf"};
          try {
            result = static_cast<uint8_t>(RunBulkConversion(code, kFolderExtensions, FileTypeName(code) + " format"));
          } catch (...) {
            st.BatchFolder.clear();
            st.BulkDestination.clear();
            throw;
          }
          st.BatchFolder.clear();
          st.BulkDestination.clear();
          break;
        }
        if (!fs::is_regular_file(sourcePath, ec)) throw Error(err::kFileNotFound, "cannot find " + sourcePath, "TDistributor");
        const std::string ext = RoutingExtension(sourcePath);
        if (IsSampleFile(ext)) {
          // A single sample: each target type by its sample route, without a confirmation. Without any sample
          // route in this program the user is not asked for a target first.
          if (!HasSampleFileRoutes()) throw NotSupported{};
          if (!buildTargets(1, false, false, false)) break;
          // Every route is checked before the first one writes.
          for (int32_t t : st.TargetTypes)
            if (!HasPcRoutine(SampleFileRoutine(t, gigaAdvanced))) throw NotSupported{};
          std::vector<std::string> fileList{sourcePath};
          for (int32_t t : st.TargetTypes)
            result = static_cast<uint8_t>(
                RunSampleFileRoutine(t, gigaAdvanced, fileList, destPath, destDir.FileLoc, singleItem));
          break;
        }
        if (ext == ".exs" && GetExtension(RemoveBackslash(destDir.Path)) == ".exs") throw NotSupported{};
        // Any other file: the bulk routine for the first target type.
        if (!buildTargets(32, false, false, true)) break;
        std::vector<std::string> fileList{sourcePath};
        std::vector<std::string> catalogue;
        std::unique_ptr<OutputObject> out;
        std::string machFive;
        int32_t target = st.TargetTypes.front();
        result = static_cast<uint8_t>(TranslatePCFile(fileList, sourcePath, destPath, target, "", 0,
                                                      GetFileType(sourcePath), catalogue, GetFolder(sourcePath), out,
                                                      machFive, GetOptionBool("MachFiveBulkToSingleSoundBank", true),
                                                      singleItem));
        break;
      }
      case 10: case 11: case 12: case 13: case 14: case 26:
      case 15: case 8: case 9: case 17: case 19: case 20: case 360: {
        HardwareRoute route;
        route.sourcePath = sourcePath;
        route.destPath = destPath;
        route.deviceText = deviceText;
        route.itemText = itemText;
        route.sourceDir = sourceDir;
        route.destDir = destDir;
        route.destFamily = destFamily;
        route.itemKind = st.DragFileType;
        route.singleItem = singleItem;
        route.gigaAdvanced = gigaAdvanced;
        route.emuPreference = static_cast<int32_t>(GetOptionInt("EmuPreference", 12));
        route.sourceFamily = sourceFamily;
        route.itemIcon = itemIcon;
        route.itemTag = itemTag;
        const bool samplesOnly = sourceFamily == 9 || sourceFamily == 360;
        if (destFamily == 1 && samplesOnly && desktopTarget == 0 && !st.TargetTypesKept) {
          // Synclavier sounds and CD tracks become sample files only: the user picks the kind.
          if (ChooseTargetTypes(1, ".wav", false, ft::kWav, st.TargetTypes) != 1 || st.TargetTypes.empty()) {
            result = dr::kNothingDone;  // no target chosen
            break;
          }
          PromptSampleTankTankName(st.TargetTypes);
          st.TargetTypesKept = sourceFamily != 360;
        } else if (destFamily == 1) {
          // The drop node's own type, or the card's for a folder; a kept list or a desktop target wins.
          if (desktopTarget != 0) st.TargetTypes = {desktopTarget};
          else if (!st.TargetTypesKept)
            st.TargetTypes = {destDir.FileType == 0 || destDir.FileType == ft::kFantomArchiveRoot ? ft::kFantom
                                                                                                  : destDir.FileType};
          st.TargetTypesKept = true;
        }
        try {
          switch (sourceFamily) {
            case 10: result = AkaiSourceRoute(route, st.TargetTypes); break;
            case 11: result = EmuSourceRoute(route, st.TargetTypes); break;
            case 12: result = EnsoniqSourceRoute(route, st.TargetTypes); break;
            case 13: result = KurzweilSourceRoute(route, st.TargetTypes); break;
            case 14: case 26: result = RolandSourceRoute(route, st.TargetTypes); break;
            default: result = SmallSourceRoute(route, st.TargetTypes); break;
          }
        } catch (...) {
          readStatus = route.readStatus;
          throw;
        }
        readStatus = route.readStatus;
        break;
      }
      default:
        result = dr::kFinished;
        break;
    }
  } catch (const NotSupported&) {
    Ask(kNotSupportedText, kOKOnly);
    return dr::kFailed;
  } catch (const RouteNotSupported&) {
    Ask(kNotSupportedText, kOKOnly);
    return dr::kFailed;
  } catch (const Cancelled&) {
    result = dr::kFailed;
  } catch (const ScriptedPrompter::UnexpectedPrompt&) {
    throw;  // a test's script did not expect the question: the test fails, not the translation
  } catch (const Error& e) {
    WriteLog("TDistributor Error: " + e.description());
    result = dr::kFailed;
  } catch (const std::exception& e) {
    WriteLog(std::string("TDistributor Error: ") + e.what());
    result = dr::kFailed;
  }
  // Common end. The failed-read lines stand only where a read happened and did not succeed.
  int64_t code = 0;
  try {
    code = deviceText.empty() ? 0 : std::stoll(deviceText);
  } catch (const std::exception&) {
    code = 0;
  }
  const std::string ha = std::to_string((code & 0x38) / 8), id = std::to_string(code & 7);
  if (readStatus != 0 && readStatus != 2) {
    WriteLog("TDistributor Read or Write Failed; HA: " + ha + "; ID: " + id);
    WriteLog("   Fail Byte: " + std::to_string(result));
  }
  if (result == dr::kFailed)
    WriteLog("TDistributor Errored, HA: " + ha + "; ID: " + id + "; Last Error: " + std::to_string(errno) +
             "  Description: " + std::strerror(errno));
  return result;
}

}  // namespace velunor::dispatch
