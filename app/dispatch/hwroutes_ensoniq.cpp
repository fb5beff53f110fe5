// Routes of objects on Ensoniq EPS/ASR volumes: an instrument read into an EFE image goes to the file
// writers, the sample extraction and the instrument drivers of each target type, or onto another volume,
// an E-mu disk or an SMDI sampler; a directory goes to the directory translation; a wavesample item with a
// sample target becomes a WAV file.
#include "devices/blocks.h"
#include "converters/ensoniq_bulk.h"
#include "converters/ensoniq_esi.h"
#include "converters/ensoniq_to_reality.h"
#include "converters/reaktor_convert.h"
#include "converters/togiga/convert.h"
#include "devices/detect.h"
#include "dispatch/bulk.h"
#include "dispatch/distributor.h"
#include "dispatch/hwroutes.h"
#include "dispatch/route_outcome.h"
#include "formats/ensoniq/ensoniq_asrx.h"
#include "formats/ensoniq/ensoniq_extract.h"
#include "formats/ensoniq/ensoniq_files.h"
#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/text.h"
#include "foundation/textfields.h"
#include "samples/extract.h"
#include "translate/bulk_routes.h"
#include "translate/drivers.h"

namespace velunor::dispatch {

namespace {

constexpr int32_t kLoopsAsStored = 1, kLoopsConverted = 2;

// Loops stay as stored for the targets that keep Ensoniq data, and are converted for the others.
int32_t ReadMode(int32_t firstTarget) {
  // The instrument is read once for the whole list, so the first target settles the loops for the
  // later ones too. With an EFE target followed by a sample target, the samples are also extracted
  // from loops as stored.
  switch (firstTarget) {
    case ft::kEnsoniqEfe: case ft::kEnsoniqEfa: case ft::kAsrxSound: case ft::kGig: case ft::kXv5080:
    case ft::kKontaktInstrument: case ft::kReasonPatch:
      return kLoopsAsStored;
    default: return kLoopsConverted;
  }
}

// Gives the item's path inside its volume, without the device part and without backslashes at the
// front. If the device part is "D0", then "D0\DIR\PIANO\" loses its last backslash, then the first
// two characters, then the leading backslash, and leaves "DIR\PIANO".
std::string ItemPath(const HardwareRoute& r) {
  const std::string device = GetDevicePart(r.sourcePath);
  std::string item = RemoveBackslash(r.sourcePath).substr(std::min(device.size(), r.sourcePath.size()));
  while (!item.empty() && item.front() == '\\') item.erase(0, 1);
  return item;
}

bool Read(HardwareRoute& r, const HardwareCallees& c, ByteBuffer& image, int32_t loops) {
  // Emptied first, so that bytes from an earlier use cannot pass the test for a non-empty image
  // below.
  image = ByteBuffer();
  r.readStatus = c.readEnsoniq(*r.asker, GetDevicePart(r.sourcePath), image, ItemPath(r), loops);
  return r.readStatus == 2 && !image.empty();
}

// The instrument's 12-character name: one character in every second byte from byte 522.
std::string InstrumentName(const ByteBuffer& image) {
  // The 24 bytes are taken in steps of two, at 522, 524 and so on up to 544, which gives 12
  // characters. An image that ends before byte 546 has no name here and, like a blank one, is
  // called "Instrument".
  std::string n = image.Contains(522, 24) ? BytesToText(image, 522, 24, 2) : std::string();
  n = StripSpaces(MakeLegalName(n));
  return n.empty() ? "Instrument" : n;
}

enum class EnsStep { kGiga, kReality, kReaktor, kSamples, kEfa, kEfe, kAsrx, kInstrument };

// The choice rests on the target type and the gigaAdvanced setting alone, so the check before the
// read and the loop after it agree. Tests for one type stand before the general instrument test,
// so a type that answers to both takes its own converter. A kGig target with gigaAdvanced set
// falls through to the later tests.
EnsStep StepFor(const HardwareRoute& r, int32_t t) {
  if (t == ft::kGig && !r.gigaAdvanced) return EnsStep::kGiga;
  if (t == ft::kRealityPatch) return EnsStep::kReality;
  if (t == ft::kReaktorMap) return EnsStep::kReaktor;
  if (IsSampleFile(t)) return EnsStep::kSamples;
  if (t == ft::kEnsoniqEfa) return EnsStep::kEfa;
  if (t == ft::kEnsoniqEfe) return EnsStep::kEfe;
  if (t == ft::kAsrxSound) return EnsStep::kAsrx;
  if (IsInstrumentTargetType(t)) return EnsStep::kInstrument;
  throw RouteNotSupported{};
}

void NeedStep(const HardwareCallees& c, EnsStep s) {
  switch (s) {
    case EnsStep::kGiga: return Need(c.ensoniqToGiga);
    case EnsStep::kReality: return Need(c.ensoniqToReality);
    case EnsStep::kReaktor: return Need(c.ensoniqToReaktorMap);
    case EnsStep::kSamples: return Need(c.extractEnsoniqSamples);
    case EnsStep::kEfa: case EnsStep::kEfe: return Need(c.saveFile);
    case EnsStep::kAsrx: return Need(c.writeASRX);
    case EnsStep::kInstrument: return Need(c.ensoniqToInstrument);
  }
}

// The instrument as a file by the file question: 2 written, 0 declined, 1 cancelled or failed.
int32_t SaveInstrument(const HardwareRoute& r, const HardwareCallees& c, const ByteBuffer& image, const std::string& ext) {
  // destPath is joined to the name without a separator and so has to end in one. The name comes
  // from the image, not from the list item.
  std::string file = r.destPath + InstrumentName(image) + ext;
  const int32_t answer = CheckTargetFile(*r.asker, file, ext, 3);
  if (answer == tfc::kCancel) return 1;
  // Declining is not a failure: the 0 lets the target loop go on, while the 1 for a cancel ends
  // it.
  if (answer != tfc::kWrite && answer != tfc::kYesToAll) return 0;
  return c.saveFile(*r.asker, file, image) ? 2 : 1;
}

// Handles three kinds of item. A wavesample and a directory use only the first target, an
// instrument goes through them all. One image, read once, serves the whole list, and unlike on the
// E-mu side no step ends the list early.
uint8_t EnsoniqOntoFolder(HardwareRoute& r, const std::vector<int32_t>& targets, const HardwareCallees& c) {
  if (targets.empty()) return 0;
  if (r.itemKind == ft::kEnsoniqWavesample) {
    // One wavesample of an instrument: a WAV file for a sample target.
    if (!IsSampleFile(targets.front())) throw RouteNotSupported{};
    Need(c.ensoniqWavesampleToWav);
    r.readStatus = c.ensoniqWavesampleToWav(*r.asker, GetDevicePart(r.sourcePath), ItemPath(r), r.destPath);
    return RouteByte(CalleeOutcome(r.readStatus));
  }
  // Kind 0 is taken as a directory here, but not in EnsoniqOntoDisk, which refuses it.
  if (r.itemKind == ft::kEnsoniqDirectory || r.itemKind == 0) {
    Need(c.ensoniqDirectory);
    const int32_t code = c.ensoniqDirectory(*r.asker, GetDevicePart(r.sourcePath), RemoveBackslash(r.sourcePath),
                                            family::kPC, r.destPath, {targets.front()});
    // Only a 1 is passed on; other codes of the directory translation count as done.
    return static_cast<uint8_t>(code == 1 ? 1 : 2);
  }
  if (r.itemKind != ft::kEnsoniqInstrumentEntry) throw RouteNotSupported{};
  // The whole list is checked before the read, so one unsupported target refuses the drop before
  // anything is written.
  for (int32_t t : targets) NeedStep(c, StepFor(r, t));
  Need(c.readEnsoniq);
  ByteBuffer image;
  // The same failed read returns 1 in EnsoniqOntoDisk, so the two routes report it differently.
  if (!Read(r, c, image, ReadMode(targets.front()))) return 0;  // nothing done
  WriteLog("  TTAMt: " + std::to_string(static_cast<int64_t>(targets.size()) - 1));
  for (int32_t t : targets) {
    int32_t code = 2;
    switch (StepFor(r, t)) {
      case EnsStep::kGiga: code = c.ensoniqToGiga(*r.asker, r.destPath, image); break;
      case EnsStep::kReality: code = c.ensoniqToReality(*r.asker, r.destPath, image, r.singleItem); break;
      case EnsStep::kReaktor: code = c.ensoniqToReaktorMap(*r.asker, r.destPath, image); break;
      case EnsStep::kSamples: code = c.extractEnsoniqSamples(*r.asker, image, r.destPath, t); break;
      case EnsStep::kEfa: code = SaveInstrument(r, c, image, ".efa"); break;
      case EnsStep::kEfe:
        // An instrument whose byte 573 is 254 is an .efa whatever the target says.
        code = SaveInstrument(r, c, image, image.Contains(573, 1) && image[573] == 254 ? ".efa" : ".efe");
        break;
      case EnsStep::kAsrx: code = c.writeASRX(*r.asker, r.destPath, image); break;
      case EnsStep::kInstrument: code = c.ensoniqToInstrument(*r.asker, r.destPath, image, t, r.singleItem); break;
    }
    // Files made for earlier targets stay where they are when a later one is cancelled or fails.
    if (code == 1 || code == 3) return static_cast<uint8_t>(code);
  }
  return 2;
}

// The switch refuses what the destination cannot take, checks its routine and stores the call in
// step; then come a single read and a single call. No disk is read for a drop that is refused. The
// stored calls hold r and c by reference, which is sound because step is used before this function
// returns.
uint8_t EnsoniqOntoDisk(HardwareRoute& r, const HardwareCallees& c) {
  if (r.itemKind == ft::kEnsoniqDirectory) {
    Need(c.ensoniqDirectory);
    const int32_t code =
        c.ensoniqDirectory(*r.asker, GetDevicePart(r.sourcePath), RemoveBackslash(r.sourcePath), r.destFamily,
                           r.destPath + MakeLegalName(StripPath(RemoveBackslash(r.sourcePath))), {});
    return static_cast<uint8_t>(code == 1 ? 1 : 2);
  }
  if (r.itemKind != ft::kEnsoniqInstrumentEntry) throw RouteNotSupported{};
  // Only the copy onto another Ensoniq volume changes this; the other destinations get converted
  // loops.
  int32_t loops = kLoopsConverted;
  std::function<int32_t(const std::string&, ByteBuffer&)> step;
  switch (r.destFamily) {
    case family::kAkai:
      Need(c.ensoniqToAkai);
      step = [&](const std::string& d, ByteBuffer& img) { return c.ensoniqToAkai(*r.asker, d, img); };
      break;
    case family::kEmu: {
      if (r.destDir.FileType != ft::kEmuFolder) throw RouteNotSupported{};
      // The flag 8 of the preference plays no part for an Ensoniq source: 12 and 4 both give
      // format 4. Formats 2 and 3 share the ESi routine, and what remains, such as 0 or 1, is
      // refused.
      const int32_t format = r.emuPreference & 7;
      if (format == 4) {
        Need(c.ensoniqToEos);
        step = [&](const std::string& d, ByteBuffer& img) { return c.ensoniqToEos(*r.asker, d, img); };
      } else if (format == 2 || format == 3) {
        Need(c.ensoniqToESi);
        step = [&](const std::string& d, ByteBuffer& img) { return c.ensoniqToESi(*r.asker, d, img, r.singleItem); };
      } else {
        throw RouteNotSupported{};
      }
      break;
    }
    case family::kEnsoniq:
      // An entry with type 0 is accepted as well as a device or a directory.
      if (r.destDir.FileType != ft::kEnsoniqDevice && r.destDir.FileType != ft::kEnsoniqDirectory &&
          r.destDir.FileType != 0)
        throw RouteNotSupported{};
      Need(c.writeEnsoniqFile);
      loops = kLoopsAsStored;
      step = [&](const std::string& d, ByteBuffer& img) { return c.writeEnsoniqFile(*r.asker, d, img); };
      break;
    default:
      // Families without a case of their own arrive here, and those below the first SMDI number
      // are refused.
      if (r.destFamily < kFirstSmdiFamily) throw RouteNotSupported{};
      Need(c.sendSmdi);
      step = [&](const std::string& d, ByteBuffer& img) {
        return c.sendSmdi(*r.asker, d, img, family::kEnsoniq, r.smdiCaption);
      };
      break;
  }
  Need(c.readEnsoniq);
  ByteBuffer image;
  if (!Read(r, c, image, loops)) return 1;
  return RouteByte(CalleeOutcome(step(r.destPath, image)));
}

}  // namespace

// Counterpart of FillEmuCallees for this source. Locations, sizes and output objects that the
// routines hand back stay local to the lambdas, so the routes see only a result code and the
// image.
void FillEnsoniqCallees(HardwareCallees& c) {
  c.ensoniqToReality = [](Asker& asker, const std::string& folder, const ByteBuffer& image, bool singleItem) {
    // A new run object for each call, so nothing is carried over from one instrument to the next.
    reality::RealityRun run;
    return reality::EnsoniqToReality(asker, image, WithSlash(RemoveBackslash(folder)), run, singleItem);
  };
  c.ensoniqToGiga = [](Asker& asker, const std::string& folder, const ByteBuffer& image) {
    // The converter works on a copy, so the later targets of the list still get the image as it
    // was read.
    ByteBuffer instrument = image;
    return togiga::ConvertImageToGiga(asker, ".efe", "Ensoniq instrument", instrument,
                                      WithSlash(RemoveBackslash(folder)), true);
  };
  c.readEnsoniq = [](Asker& asker, const std::string& device, ByteBuffer& image, const std::string& itemPath,
                     int32_t loops) {
    int32_t block = 0, size = 0, contiguous = 0;
    // The kind is fixed to an instrument entry, so this slot serves instruments only; wavesamples
    // and directories have slots of their own.
    return static_cast<int32_t>(ensoniq::ReadEnsoniq(asker, AddBackslash(device), "", image, itemPath, block,
                                                     ft::kEnsoniqInstrumentEntry, loops, size, contiguous,
                                                     StripPath(itemPath)));
  };
  c.extractEnsoniqSamples = [](Asker& asker, const ByteBuffer& image, const std::string& folder, int32_t target) {
    return ExtractImageSamples(asker, ensoniq::ExtractEnsoniqSamples, image, folder, target);
  };
  c.ensoniqWavesampleToWav = [](Asker& asker, const std::string& device, const std::string& itemPath,
                                const std::string& folder) {
    // The wavesample is first taken from the volume into memory and then written as a WAV file;
    // the result code is that of the second step.
    const ByteBuffer wavesample = ensoniq::ExtractEnsoniqWavesample(asker, AddBackslash(device), "", itemPath);
    return ensoniq::ConvertEnsoniqWavesampleToWAV(asker, folder, wavesample);
  };
  c.writeASRX = [](Asker& asker, const std::string& folder, const ByteBuffer& image) {
    return static_cast<int32_t>(ensoniq::WriteASRXSound(asker, folder, image, true, folder));
  };
  c.ensoniqToReaktorMap = [](Asker& asker, const std::string& folder, const ByteBuffer& image) {
    return reaktor::EnsoniqToReaktorMap(asker, RemoveBackslash(folder), image, true);
  };
  c.ensoniqToInstrument = [](Asker& asker, const std::string& folder, const ByteBuffer& image, int32_t target,
                             bool singleItem) {
    std::string source = folder;
    // A folder on the PC is given location 0, while the disk destinations served by onto below
    // pass -1.
    int32_t location = 0;
    std::unique_ptr<OutputObject> out;
    return EnsoniqToEXS(ProgramDriverServices(asker), source, folder, image, location, target, out, singleItem);
  };
  c.writeEnsoniqFile = [](Asker& asker, const std::string& dest, ByteBuffer& image) {
    const std::string device = GetDevicePart(dest);
    // Splits the destination as ItemPath splits the source: the device part is what gets opened,
    // and the rest, without leading backslashes, names the directory on it.
    std::string folder = RemoveBackslash(dest).substr(std::min(device.size(), dest.size()));
    while (!folder.empty() && folder.front() == '\\') folder.erase(0, 1);
    int32_t directory = 0, first = 0;
    return ensoniq::WriteEnsoniqFile(asker, AddBackslash(device), "", image, folder, 0, directory, first);
  };
  // Onto an Akai partition or volume, or into an E-mu folder: the driver's output object writes there.
  auto onto = [](int32_t target) {
    // The inner lambda holds the target by value because it lives on in the table after onto has
    // returned.
    return [target](Asker& asker, const std::string& dest, const ByteBuffer& image) {
      std::string source = RemoveBackslash(dest);
      int32_t location = -1;
      std::unique_ptr<OutputObject> out;
      // A target of 0 stands for the Akai program type, which is asked for at each call and not
      // when the table is filled. This works only as long as 0 is not a file type someone passes
      // to onto.
      return EnsoniqToEXS(ProgramDriverServices(asker), source, RemoveBackslash(dest), image, location,
                          target ? target : AkaiProgramTarget(), out, false);
    };
  };
  c.ensoniqToAkai = onto(0);
  // A directory walk takes the program's bulk routes; onto an Akai partition each instrument goes into the
  // volume made for its directory.
  c.ensoniqDirectory = [onto](Asker& asker, const std::string& device, const std::string& sourcePath,
                              int32_t destFamily, const std::string& dest, const std::vector<int32_t>& targets) {
    ensoniq::EnsoniqBulkHooks routes = BuildBulkRoutes(ProgramDriverServices(asker)).ensoniq;
    // Replaces the Akai hook of the routes just built with the same writer that single instruments
    // use, called with the volume the walk supplies. The hook refers to asker, which outlives it
    // because routes ends with this call.
    routes.ontoAkai = [&asker, toAkai = onto(0)](const std::string& volume, const ByteBuffer& image) {
      return toAkai(asker, volume, image);
    };
    return ensoniq::TranslateEnsoniqDirectory(routes, asker, AddBackslash(device), sourcePath, 0, destFamily, dest,
                                              targets);
  };
  c.ensoniqToEos = onto(ft::kEosFile);
  c.ensoniqToESi = [](Asker& asker, const std::string& dest, const ByteBuffer& image, bool singleItem) {
    return ensoniq::EnsoniqtoESi(asker, dest, image, singleItem);
  };
}

uint8_t EnsoniqSourceRoute(HardwareRoute& r, const std::vector<int32_t>& targets) {
  const HardwareCallees& c = Callees();
  // As on the E-mu side, the targets count only for a PC folder; a disk destination goes by its
  // family.
  if (r.destFamily == family::kPC) return EnsoniqOntoFolder(r, targets, c);
  return EnsoniqOntoDisk(r, c);
}

}  // namespace velunor::dispatch
