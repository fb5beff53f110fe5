#include "devices/blocks.h"
#include "devices/detect.h"
#include "dispatch/bulk.h"
#include "dispatch/dispatch_options.h"
#include "dispatch/distributor.h"
#include "dispatch/hwroutes.h"
#include "dispatch/route_outcome.h"

#include "converters/akai_ensoniq.h"
#include "converters/akai_esi.h"
#include "converters/akai_to_reality.h"
#include "converters/reaktor_convert.h"
#include "converters/togiga/akai_to_giga.h"
#include "devices/smdi.h"
#include "formats/akai/akai_bulk.h"
#include "formats/akai/akai_extract.h"
#include "formats/akai/akai_volume.h"
#include "formats/akai/akp_convert.h"
#include "formats/akai/mesa.h"
#include "formats/akai/pulsar.h"
#include "formats/emu/emu_disk.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "foundation/text.h"
#include "platform/sgio.h"
#include "samples/extract.h"
#include "samples/smdi_files.h"
#include "translate/bulk_routes.h"
#include "translate/drivers.h"

namespace velunor::dispatch {

namespace {

using namespace velunor::akai;

// Where an item lies, located through its path; throws a format error when the path names no Akai place.
AkaiItemPlace PlaceOf(Asker& asker, const std::string& path) {
  AkaiItemPath item;
  if (!ParseAkaiItemPath(RemoveBackslash(path), item)) throw Error(err::kBadFormat, "not an Akai item: " + path, "TDistributor");
  return LocateAkaiItem(asker, item);
}

HardwareCallees ProgramCallees() {
  HardwareCallees c;
  c.readAkai = [](Asker& asker, const std::string& device, ByteBuffer& image, const std::string& itemPath,
                  int32_t kind) {
    const AkaiItemPlace place = PlaceOf(asker, itemPath);
    const int64_t location = kind == ft::kAkaiVolume ? place.partition.start : place.directoryBlock;
    return AkaiResultNumber(ReadAkai(asker, device, image, RemoveBackslash(itemPath), location, kind));
  };
  c.writeAkai = [](Asker& asker, const std::string& destPath, ByteBuffer& image, int32_t destKind,
                   const std::string& name) {
    AkaiItemPath item;
    const std::string path = RemoveBackslash(destPath);
    if (!ParseAkaiItemPath(path, item)) throw Error(err::kBadFormat, "not an Akai item: " + destPath, "TDistributor");
    const AkaiItemPlace place = LocateAkaiItem(asker, item);
    int64_t location = destKind == ft::kAkaiPartition ? place.partition.start : place.directoryBlock;
    return AkaiResultNumber(WriteAkai(asker, item.device, {}, image, path, location, destKind, name, true));
  };
  c.bulkAkai = [](Asker& asker, const std::string& device, std::string& folder, const std::string& sourcePath,
                  int32_t target) {
    return BulkTranslateAkai(BuildBulkRoutes(ProgramDriverServices(asker)).akai, asker, device, folder,
                             RemoveBackslash(sourcePath), target);
  };
  c.akaiToESi = [](Asker& asker, const std::string& dest, const ByteBuffer& image, const std::string& name) {
    return emu::AkaiToESi(asker, dest, image, name);
  };
  c.writePulsar = [](Asker& asker, const std::string& folder, const ByteBuffer& image) {
    return WritePulsarFiles(asker, folder, image);
  };
  c.akaiToAkp = [](Asker& asker, const std::string& folder, const ByteBuffer& image, bool singleItem) {
    return AkaiToAKP(asker, folder, image, singleItem);
  };
  c.writeAkaiImage = [](Asker& asker, const std::string& folder, ByteBuffer& image, int32_t target) {
    return WriteAkaiImageFile(asker, folder, image, target);
  };
  c.writeMesa = [](Asker& asker, const ByteBuffer& image, const std::string& folder) {
    return AkaiResultNumber(WriteMESAFiles(asker, image, folder));
  };
  c.akaiToEnsoniq = [](Asker& asker, const std::string& dest, const ByteBuffer& image) {
    int32_t folderBlock = 0;
    return ensoniq::AkaiToEnsoniq(asker, dest, image, folderBlock);
  };
  c.extractAkaiSamples = [](Asker& asker, const ByteBuffer& image, const std::string& folder, int32_t target) {
    SampleNameTable names;
    std::string dest = folder;
    int32_t t = target;
    return ExtractAkaiSamples(asker, image, 1, dest, names, t, ExtractOptions::Number(0));
  };
  c.akaiToInstrument = [](Asker& asker, const std::string& folder, const ByteBuffer& image, int32_t target,
                          bool singleItem, const std::string& name) {
    std::string dest = folder;
    ByteBuffer volume = image;
    std::unique_ptr<OutputObject> out;
    return AkaiToEXS(ProgramDriverServices(asker), RemoveBackslash(folder), dest, volume, 0, target, out, name,
                     singleItem);
  };
  c.akaiToGiga = [](Asker& asker, const std::string& folder, const ByteBuffer& image, bool, const std::string& name) {
    togiga::GigaConversionRun run(asker);
    return togiga::AkaiToGigasampler(image, WithSlash(RemoveBackslash(folder)), name, run, true);
  };
  c.akaiToReality = [](Asker& asker, const std::string& folder, const ByteBuffer& image, bool singleItem) {
    reality::RealityRun run;
    return reality::AkaiImageToReality(asker, image, WithSlash(RemoveBackslash(folder)), run, singleItem);
  };
  c.akaiToReaktorMap = [](Asker& asker, const std::string& folder, const ByteBuffer& image, bool) {
    return reaktor::AkaiToReaktorMap(asker, RemoveBackslash(folder), image, true);
  };
  c.sendSmdi = [](Asker& asker, const std::string& dest, ByteBuffer& image, int32_t sourceFamily,
                  const SmdiCaption& caption) {
    SampleLayerSmdiFiles files;
    return SendSamplesToSmdi(asker, SystemScsi(), files, GetDevicePart(dest), image, sourceFamily, 0, {}, caption);
  };
  FillEmuCallees(c);
  FillEnsoniqCallees(c);
  FillRolandCallees(c);
  FillKurzweilCallees(c);
  FillSmallCallees(c);
  return c;
}

// The components after the device part ("\\" separated; empty ones do not count).
size_t ComponentsAfterDevice(const std::string& path) {
  const std::string device = GetDevicePart(path);
  size_t n = 0;
  bool inPart = false;
  for (size_t i = device.size(); i < path.size(); ++i) {
    if (path[i] == '\\') inPart = false;
    else if (!inPart) {
      inPart = true;
      ++n;
    }
  }
  return n;
}

bool IsProgramItem(int32_t kind) { return kind == ft::kAkaiS3000Program || kind == ft::kAkaiS1000Program; }

// What an Akai object becomes for one target on a PC folder.
enum class AkaiStep { kBulk, kEsi, kPulsar, kAkp, kImage, kMesa, kReality, kReaktor, kEnsoniq, kSamples, kInstrument, kGiga };

AkaiStep StepFor(const HardwareRoute& r, int32_t t, bool wholeDisk) {
  if (wholeDisk) return AkaiStep::kBulk;
  if (t == ft::kEsiBank) return AkaiStep::kEsi;
  if (t == ft::kPulsarSample || IsPulsarOrStsFile(t)) return AkaiStep::kPulsar;
  if (t == ft::kAkaiS5000Program) return AkaiStep::kAkp;
  if (t == ft::kAkaiS1000Image) return AkaiStep::kImage;
  if (IsMesaFile(t)) return AkaiStep::kMesa;
  const bool driverType = IsInstrumentTargetType(t) || IsSampleFile(t) || IsFantomFile(t);
  if (!driverType) {
    if (t == ft::kRealityPatch) return AkaiStep::kReality;
    if (t == ft::kReaktorMap) return AkaiStep::kReaktor;
    if (t == ft::kEnsoniqEfe) return AkaiStep::kEnsoniq;
    throw RouteNotSupported{};
  }
  if (t == ft::kGig && !r.gigaAdvanced) return AkaiStep::kGiga;
  return IsSampleFile(t) ? AkaiStep::kSamples : AkaiStep::kInstrument;
}

// Steps that end the list of targets.
bool EndsList(AkaiStep s) {
  return s == AkaiStep::kBulk || s == AkaiStep::kEsi || s == AkaiStep::kReality || s == AkaiStep::kReaktor ||
         s == AkaiStep::kEnsoniq || s == AkaiStep::kSamples || s == AkaiStep::kInstrument || s == AkaiStep::kGiga;
}

void NeedStep(const HardwareCallees& c, AkaiStep s) {
  switch (s) {
    case AkaiStep::kBulk: return Need(c.bulkAkai);
    case AkaiStep::kEsi: return Need(c.akaiToESi);
    case AkaiStep::kPulsar: return Need(c.writePulsar);
    case AkaiStep::kAkp: return Need(c.akaiToAkp);
    case AkaiStep::kImage: return Need(c.writeAkaiImage);
    case AkaiStep::kMesa: return Need(c.writeMesa);
    case AkaiStep::kReality: return Need(c.akaiToReality);
    case AkaiStep::kReaktor: return Need(c.akaiToReaktorMap);
    case AkaiStep::kEnsoniq: return Need(c.akaiToEnsoniq);
    case AkaiStep::kSamples: return Need(c.extractAkaiSamples);
    case AkaiStep::kInstrument: return Need(c.akaiToInstrument);
    case AkaiStep::kGiga: return Need(c.akaiToGiga);
  }
}

// Reads the dragged object; false (result 1 set) when it did not read.
bool Read(HardwareRoute& r, const HardwareCallees& c, ByteBuffer& image) {
  image = ByteBuffer();
  r.readStatus = c.readAkai(*r.asker, GetDevicePart(r.sourcePath), image, r.sourcePath, r.itemKind);
  return r.readStatus == 2;
}

std::string VolumeName(const HardwareRoute& r) {
  return r.itemKind == ft::kAkaiVolume ? StripPath(RemoveBackslash(r.sourcePath)) : std::string();
}

// The folder a volume's files go into: its own, named after the list item, for a volume item.
std::string OwnFolder(const HardwareRoute& r) {
  if (r.itemKind != ft::kAkaiVolume) return r.destPath;
  std::string folder = WithSlash(r.destPath + MakeLegalName(r.itemText));
  MakeFolder(folder);
  return folder;
}

uint8_t AkaiOntoFolder(HardwareRoute& r, const std::vector<int32_t>& targets, const HardwareCallees& c) {
  const bool wholeDisk = IsWholeDiskPath(r.sourcePath);
  // Every routine the list reaches is checked before anything is read.
  for (int32_t t : targets) {
    const AkaiStep s = StepFor(r, t, wholeDisk);
    NeedStep(c, s);
    if (EndsList(s)) break;
  }
  uint8_t result = 2;
  ByteBuffer image;
  for (int32_t t : targets) {
    WriteLog("  TT Type: " + std::to_string(t));
    const AkaiStep s = StepFor(r, t, wholeDisk);
    if (s == AkaiStep::kBulk) {
      std::string folder = IsFantomFile(t) ? r.destPath : r.destPath + MakeLegalName(r.itemText);
      return static_cast<uint8_t>(c.bulkAkai(*r.asker, GetDevicePart(r.sourcePath), folder, r.sourcePath, t));
    }
    if (!Read(r, c, image)) return 1;
    int32_t code = 2;
    switch (s) {
      case AkaiStep::kEsi:
        ShowStatus(*r.asker, 1, "Translating Akai to Emu E3/ESi...");
        code = c.akaiToESi(*r.asker, r.destPath, image, VolumeName(r));
        ShowStatus(*r.asker, -1);
        break;
      case AkaiStep::kPulsar: code = c.writePulsar(*r.asker, OwnFolder(r), image); break;
      case AkaiStep::kAkp: code = c.akaiToAkp(*r.asker, OwnFolder(r), image, r.singleItem); break;
      case AkaiStep::kImage: {
        // The object's type byte tells the S3000 image from the S1000 one.
        const uint8_t type = image.size() > 16 ? image.span()[16] : 0;
        if (type >= 0xF0) code = c.writeAkaiImage(*r.asker, r.destPath, image, ft::kAkaiS3000Image);
        else if (type >= 0x70 && type <= 0x7F)
          code = c.writeAkaiImage(*r.asker, r.destPath, image, ft::kAkaiS1000Image);
        break;
      }
      case AkaiStep::kMesa: code = c.writeMesa(*r.asker, image, r.destPath); break;
      case AkaiStep::kReality:
        ShowStatus(*r.asker, 1, "Translating Akai to Reality...");
        code = c.akaiToReality(*r.asker, r.destPath, image, r.singleItem);
        ShowStatus(*r.asker, -1);
        break;
      case AkaiStep::kReaktor: code = c.akaiToReaktorMap(*r.asker, r.destPath, image, r.singleItem); break;
      case AkaiStep::kEnsoniq:
        ShowStatus(*r.asker, 1, "Translating Akai to Ensoniq...");
        code = c.akaiToEnsoniq(*r.asker, r.destPath, image);
        ShowStatus(*r.asker, -1);
        break;
      case AkaiStep::kSamples: code = c.extractAkaiSamples(*r.asker, image, r.destPath, t); break;
      case AkaiStep::kInstrument:
        code = c.akaiToInstrument(*r.asker, r.destPath, image, t, r.singleItem, StripSpaces(VolumeName(r)));
        break;
      case AkaiStep::kGiga: code = c.akaiToGiga(*r.asker, r.destPath, image, r.singleItem, VolumeName(r)); break;
      case AkaiStep::kBulk: break;
    }
    // A failed writer keeps its code.
    if (code == 1 || code == 3) result = static_cast<uint8_t>(code);
    if (EndsList(s)) return code == 1 || code == 3 ? static_cast<uint8_t>(code) : 2;
  }
  return result;
}

uint8_t AkaiOntoDisk(HardwareRoute& r, const HardwareCallees& c) {
  if (IsWholeDiskPath(r.sourcePath)) {
    // A whole disk or partition is bulk-translated onto Ensoniq and E-mu disks only.
    int32_t target = 0;
    if (r.destFamily == family::kEnsoniq) target = kBulkOntoEnsoniq;
    else if (r.destFamily == family::kEmu) target = kBulkOntoEmu;
    else throw RouteNotSupported{};
    Need(c.bulkAkai);
    std::string dest = r.destPath;
    r.readStatus = c.bulkAkai(*r.asker, GetDevicePart(r.sourcePath), dest, r.sourcePath, target);
    return RouteByte(CalleeOutcome(r.readStatus));
  }
  ByteBuffer image;
  auto write = [&](auto& slot, auto&&... args) -> uint8_t {
    Need(slot);
    if (!Read(r, c, image)) return 1;
    return static_cast<uint8_t>(slot(std::forward<decltype(args)>(args)...) == 1 ? 1 : 2);
  };
  switch (r.destFamily) {
    case family::kAkai:
      if (IsProgramItem(r.itemKind))
        return write(c.writeAkai, *r.asker, r.destPath, image, ft::kAkaiVolume, std::string());
      if (r.itemKind == ft::kAkaiVolume && r.destDir.FileType == ft::kAkaiPartition)
        return write(c.writeAkai, *r.asker, r.destPath, image, ft::kAkaiPartition, r.itemText);
      throw RouteNotSupported{};
    case family::kEnsoniq: return write(c.akaiToEnsoniq, *r.asker, r.destPath, image);
    case family::kEmu: {
      switch (r.emuPreference & 7) {
        case 1:
          r.asker->Message(
              "This translation method, to Emu E3, is not supported yet. (If you wish to convert to E3X/ESi "
              "format, select the correct format in the Emu Format Options dialog.)",
              kOKOnly);
          return 1;
        case 4:
          return write(c.akaiToInstrument, *r.asker, EmuDestinationFolder(*r.asker, r.destPath), image,
                       ft::kEosFile, r.singleItem, std::string());
        default: return write(c.akaiToESi, *r.asker, EmuDestinationFolder(*r.asker, r.destPath), image, VolumeName(r));
      }
    }
    default:
      if (r.destFamily >= kFirstSmdiFamily &&
          (r.itemKind == ft::kAkaiVolume || IsProgramItem(r.itemKind)))
        return write(c.sendSmdi, *r.asker, r.destPath, image, family::kAkai, r.smdiCaption);
      throw RouteNotSupported{};
  }
}

}  // namespace

HardwareCallees& Callees() {
  static HardwareCallees callees = ProgramCallees();
  return callees;
}

void RestoreHardwareCallees() { Callees() = ProgramCallees(); }

int32_t ExtractImageSamples(Asker& asker, ImageSampleExtractor extract, const ByteBuffer& image,
                            const std::string& folder, int32_t target) {
  SampleNameTable names;
  std::string dest = folder;
  return extract(asker, image, 1, dest, names, target, ExtractOptions::Number(0));
}

int32_t AkaiProgramTarget() {
  return CurrentOptions<DispatchOptions>().akaiPreference == ft::kAkaiS3000Program ? ft::kAkaiS3000Program
                                                                                        : ft::kAkaiS1000Program;
}

bool IsWholeDiskPath(const std::string& sourcePath) { return ComponentsAfterDevice(sourcePath) <= 1; }

std::string EmuDestinationFolder(Asker& asker, const std::string& destPath) {
  const std::string folder = emu::GetEmuDefaultFolderPath(asker, destPath);
  if (folder.empty())
    throw Error(err::kFileNotFound, "the E-mu disk " + destPath + " has no folder to write into", "TDistributor");
  return folder;
}

uint8_t AkaiSourceRoute(HardwareRoute& r, const std::vector<int32_t>& targets) {
  const HardwareCallees& c = Callees();
  if (r.destFamily == 1) return AkaiOntoFolder(r, targets, c);
  return AkaiOntoDisk(r, c);
}

}  // namespace velunor::dispatch
