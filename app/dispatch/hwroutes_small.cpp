// Routes of the smaller source families: Macintosh HFS disks (folders, SampleCell objects, EXS24, HALion and
// MESA files; Pulsar programs on such disks have no reader here), MPC disks and programs, Synclavier disks and categories, SMDI samplers' samples and audio-CD
// tracks. Only PC folders take what these give (and SMDI samplers a SampleCell object's samples); a
// sampler-disk destination is not supported.
#include <algorithm>

#include "devices/blocks.h"
#include "converters/togiga/samplecell_to_giga.h"
#include "devices/detect.h"
#include "devices/smdi.h"
#include "dispatch/bulk.h"
#include "dispatch/distributor.h"
#include "dispatch/hwroutes.h"
#include "dispatch/mac_folder.h"
#include "dispatch/route_outcome.h"
#include "formats/akai/mpc_extract.h"
#include "formats/akai/mpc_read.h"
#include "formats/akai/synclavier.h"
#include "formats/samplecell/samplecell.h"
#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/status.h"
#include "platform/cdaudio.h"
#include "platform/sgio.h"
#include "samples/cdrip.h"
#include "samples/extract.h"
#include "samples/samplecell.h"
#include "samples/smdi_files.h"
#include "translate/drivers.h"
#include "zones/driver_output.h"

namespace velunor::dispatch {

namespace {

constexpr int32_t kMacDisk = 0, kMpcDisk = 0, kSynclavierDisk = 0;

uint8_t Code(int32_t code) { return RouteByteKeepingCancel(CalleeOutcome(code)); }

uint8_t MacRoute(HardwareRoute& r, const std::vector<int32_t>& targets, const HardwareCallees& c) {
  if (r.destFamily >= kFirstSmdiFamily) {
    // An SMDI sampler takes the samples of a SampleCell object; the other kinds have no samples of that form.
    if (r.itemKind == kMacDisk || r.itemKind == ft::kObjectFolder || r.itemKind == ft::kExs24 ||
        r.itemKind == ft::kHalionProgram || r.itemKind == ft::kPulsarProgram || r.itemKind == ft::kMesaSp)
      throw RouteNotSupported{};
    Need(c.readMac);
    Need(c.sendSmdi);
    ByteBuffer image;
    r.readStatus = c.readMac(r, image);
    if (r.readStatus == 2) c.sendSmdi(*r.asker, r.destPath, image, family::kMacHFS, r.smdiCaption);
    return 2;
  }
  if (r.destFamily != family::kPC || targets.empty()) throw RouteNotSupported{};
  if (r.itemKind == kMacDisk || r.itemKind == ft::kObjectFolder) {
    Need(c.macFolder);
    return Code(c.macFolder(r, targets.front()));
  }
  if (r.itemKind == ft::kPulsarProgram) throw RouteNotSupported{};
  if (r.itemKind == ft::kExs24 || r.itemKind == ft::kHalionProgram || r.itemKind == ft::kMesaSp) {
    Need(c.macSoftFile);
    return Code(c.macSoftFile(r, targets));
  }
  // A SampleCell object serves every target: sample files, SampleCell files, Giga files and, through the
  // translation, every instrument target.
  Need(c.readMac);
  ByteBuffer image;
  r.readStatus = c.readMac(r, image);
  if (r.readStatus != 2) return 2;
  for (const int32_t t : targets) {
    if (IsSampleFile(t)) {
      Need(c.extractSampleCellSamples);
      c.extractSampleCellSamples(*r.asker, image, r.destPath, t);
    } else if (t == ft::kSampleCell) {
      Need(c.writeSampleCell);
      c.writeSampleCell(*r.asker, r.destPath, image);
    } else if (t == ft::kGig) {
      Need(c.sampleCellToGiga);
      c.sampleCellToGiga(*r.asker, r.destPath, image);
    } else {
      Need(c.sampleCellToInstrument);
      c.sampleCellToInstrument(r, image, t);
    }
  }
  return 2;
}

uint8_t MpcRoute(HardwareRoute& r, const std::vector<int32_t>& targets, const HardwareCallees& c) {
  if (r.destFamily != family::kPC || targets.empty()) throw RouteNotSupported{};
  const int32_t t0 = targets.front();
  if (r.itemKind == kMpcDisk || r.itemKind == ft::kAkaiMpcPartition) {
    if (!IsSampleFile(t0)) throw RouteNotSupported{};
    Need(c.mpcDisk);
    return Code(c.mpcDisk(r, t0));
  }
  if (r.itemKind != ft::kAkaiMpcProgram) throw RouteNotSupported{};
  // There is no direct Giga converter for MPC programs: nothing is done.
  if (t0 == ft::kGig && !r.gigaAdvanced) return 0;
  if (IsSampleFile(t0)) Need(c.extractMpcSamples);
  else if (IsInstrumentTargetType(t0)) Need(c.mpcToInstrument);
  else throw RouteNotSupported{};
  Need(c.readMpcProgram);
  ByteBuffer image;
  r.readStatus = c.readMpcProgram(r, image);
  if (r.readStatus != 2 || image.empty()) return 1;
  return Code(IsSampleFile(t0) ? c.extractMpcSamples(*r.asker, image, r.destPath, t0)
                               : c.mpcToInstrument(*r.asker, r.destPath, image, t0));
}

uint8_t SynclavierRoute(HardwareRoute& r, const std::vector<int32_t>& targets, const HardwareCallees& c) {
  if (r.destFamily != family::kPC || targets.empty()) throw RouteNotSupported{};
  const int32_t t0 = targets.front();
  if (!IsSampleFile(t0)) throw RouteNotSupported{};
  // The disk and a category go to the disk translation, which takes the category from the item path's last
  // part (the list text alone would name no category, and the whole disk would be written); a single sound
  // file has no step of its own.
  std::string item;
  if (r.itemKind == ft::kSynclavierCategory) item = r.sourcePath;
  else if (r.itemKind != kSynclavierDisk && r.itemKind != ft::kSynclavierDevice) throw RouteNotSupported{};
  Need(c.synclavierDisk);
  return Code(c.synclavierDisk(*r.asker, GetDevicePart(r.sourcePath), r.destPath, item, t0));
}

uint8_t SmdiRoute(HardwareRoute& r, const HardwareCallees& c) {
  // The sample becomes a WAV file, which only a folder of this machine can take.
  if (r.destFamily != family::kPC) throw RouteNotSupported{};
  Need(c.receiveSmdi);
  r.readStatus = c.receiveSmdi(*r.asker, GetDevicePart(r.sourcePath), r.destPath, r.itemTag, r.itemText);
  return RouteNumber(CalleeOutcome(r.readStatus));
}

uint8_t CdRoute(HardwareRoute& r, const std::vector<int32_t>& targets, const HardwareCallees& c) {
  if (r.destFamily != family::kPC || targets.empty()) throw RouteNotSupported{};
  Need(c.ripCd);
  // The drive: a CD image stands for its own drive; anything else is the machine's first drive.
  const std::string drive = IsCdImagePath(RemoveBackslash(r.sourceDir.Path)) ? RemoveBackslash(r.sourceDir.Path) : "";
  std::string track = r.itemText;
  if (track.empty() || r.itemKind == ft::kAudioCd || r.itemText == "Audio Cd") {
    r.asker->Message("Got Audio Disk", kOKOnly | kInformation);
    return Code(c.ripCd(*r.asker, r.destPath, drive, targets.front()));
  }
  if (track.rfind("Track ", 0) != 0) throw RouteNotSupported{};
  return Code(c.ripCd(*r.asker, r.destPath, drive + "\\" + track, targets.front()));
}

std::string MacDevice(const HardwareRoute& r) { return r.deviceText.empty() ? GetDevicePart(r.sourcePath) : r.deviceText; }

}  // namespace

void FillSmallCallees(HardwareCallees& c) {
  c.macFolder = [](const HardwareRoute& r, int32_t target) {
    MacWalkState state;
    int32_t t = target;
    const uint32_t folder = r.itemKind == ft::kObjectFolder ? static_cast<uint32_t>(r.itemTag) : 0;
    return SampleCellRecur(*r.asker, MacDevice(r), t, r.destPath, r.sourcePath, r.destPath, folder, 65535, state);
  };
  c.macSoftFile = [](const HardwareRoute& r, const std::vector<int32_t>& targets) {
    return TranslateMacSoftFile(*r.asker, MacDevice(r), r.sourcePath, r.destPath, r.itemTag, r.itemKind, targets);
  };
  c.readMac = [](const HardwareRoute& r, ByteBuffer& image) {
    SampleCellSource s;
    s.device = MacDevice(r);
    s.treePath = StripPath(r.sourcePath);
    s.startBlock = r.itemTag;
    std::string name = StripPath(r.sourcePath);
    Asker& asker = *r.asker;
    const int32_t code = ReadSampleCell(asker, s, image, name);
    // A sound file alone reaches the sample converters as a one-sample image.
    if (code == 2) image = SampleCellImageOfLoneSample(image, name);
    return code;
  };
  c.writeSampleCell = [](Asker& asker, const std::string& folder, ByteBuffer& image) {
    return WriteSampleCellFiles(asker, folder, image);
  };
  c.sampleCellToGiga = [](Asker& asker, const std::string& folder, ByteBuffer& image) {
    togiga::GigaConversionRun run(asker);
    return togiga::SampleCellToGigasampler(folder, image, folder, run, false);
  };
  c.extractSampleCellSamples = [](Asker& asker, const ByteBuffer& image, const std::string& folder, int32_t target) {
    SampleNameTable names;
    std::string dest = folder;
    int32_t t = target;
    return ConvertSampleCellSamples(asker, image, 1, dest, names, t);
  };
  c.sampleCellToInstrument = [](const HardwareRoute& r, ByteBuffer& image, int32_t target) {
    std::string dest = r.destPath;
    int32_t location = -1;
    bool show = true;
    std::unique_ptr<OutputObject> out;
    return SampleCellToEXS(ProgramDriverServices(*r.asker), r.sourcePath, image, dest, location, target, out, show);
  };
  c.mpcDisk = [](const HardwareRoute& r, int32_t target) {
    std::string dest = r.destPath;
    const akai::MPCTranslateResult result = akai::TranslateMPCDisk(
        *r.asker, GetDevicePart(r.sourcePath), dest, r.itemKind == ft::kAkaiMpcPartition ? r.itemText : std::string(),
        [target, &asker = *r.asker](const ByteBuffer& image, const std::string& folder,
                                    const std::string& name) -> bool {
          SampleNameTable names;
          names.Set(0, 0, name);
          std::string d = folder;
          int32_t t = target;
          akai::ExtractMPCSamples(asker, image, 1, d, names, t, ExtractOptions::Number(0));
          return !CheckCancelPressed(asker);
        });
    // The Cancel button before a program ends the drop as failed, without the failures' lines.
    if (result.cancelled) return 1;
    for (const std::string& f : result.failures) WriteLog("MPC: " + f);
    return result.failures.empty() ? 2 : 1;
  };
  c.readMpcProgram = [](const HardwareRoute& r, ByteBuffer& image) {
    // A program node carries its own first block and its partition's; a list item its tag.
    const bool node = r.sourceDir.FileType == ft::kAkaiMpcProgram;
    const int64_t partition = node ? r.sourceDir.ParentLoc : r.sourceDir.FileLoc;
    const int64_t program = node ? r.sourceDir.FileLoc : r.itemTag;
    akai::ReadMPCProgram(*r.asker, GetDevicePart(r.sourcePath), image, partition, program);
    return image.empty() ? 1 : 2;
  };
  c.extractMpcSamples = [](Asker& asker, const ByteBuffer& image, const std::string& folder, int32_t target) {
    return ExtractImageSamples(asker, akai::ExtractMPCSamples, image, folder, target);
  };
  c.mpcToInstrument = [](Asker& asker, const std::string& folder, const ByteBuffer& image, int32_t target) {
    // The program image the read gathered (its samples follow it); the driver names the object after it.
    ByteBuffer program = image;
    std::string dest = folder;
    std::unique_ptr<OutputObject> out;
    return MPCToEXS(ProgramDriverServices(asker), std::string(), program, dest, -1, target, out, true);
  };
  c.synclavierDisk = [](Asker& asker, const std::string& device, const std::string& dest, const std::string& item,
                        int32_t target) {
    const akai::SynclavierResult result = akai::TranslateSynclavierDisk(asker, device, dest, item, target);
    // Cancel at an overwrite question ends the drop as failed, without the failures' lines.
    if (result.cancelled) return 1;
    for (const std::string& f : result.failures) WriteLog("Synclavier: " + f);
    return RouteNumber(CalleeOutcome(result.code));
  };
  c.receiveSmdi = [](Asker& asker, const std::string& device, const std::string& folder, int64_t sample,
                     const std::string& name) {
    SampleLayerSmdiFiles files;
    return static_cast<int32_t>(
        ReceiveSmdiSample(asker, SystemScsi(), files, device, 2, folder, static_cast<int32_t>(sample), name));
  };
  c.ripCd = [](Asker& asker, const std::string& folder, const std::string& source, int32_t target) {
    return RipAudioCD(asker, folder, source, target);
  };
}

uint8_t SmallSourceRoute(HardwareRoute& r, const std::vector<int32_t>& targets) {
  const HardwareCallees& c = Callees();
  switch (r.sourceFamily) {
    case family::kMacHFS: return MacRoute(r, targets, c);
    case family::kMPC: return MpcRoute(r, targets, c);
    case family::kSynclavier: return SynclavierRoute(r, targets, c);
    case family::kAudioCD: return CdRoute(r, targets, c);
    default: return SmdiRoute(r, c);
  }
}

}  // namespace velunor::dispatch
