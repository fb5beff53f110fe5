#include "dispatch/pcdevices.h"

#include <algorithm>
#include <filesystem>

#include "converters/akai_ensoniq.h"
#include "converters/ensoniq_esi.h"
#include "converters/sf2_ensoniq.h"
#include "devices/blocks.h"
#include "devices/detect.h"
#include "devices/smdi.h"
#include "dispatch/bulk.h"
#include "dispatch/dispatch_options.h"
#include "dispatch/distributor.h"
#include "dispatch/hwroutes.h"
#include "dispatch/pcroutes.h"
#include "formats/akai/akai_volume.h"
#include "formats/akai/akp_volume.h"
#include "formats/akai/mesa.h"
#include "formats/akai/pulsar.h"
#include "formats/emu/e3_bank.h"
#include "formats/emu/emu_disk.h"
#include "formats/emu/esi_make.h"
#include "formats/emu/esi_wavs.h"
#include "formats/ensoniq/ensoniq_files.h"
#include "formats/ensoniq/ensoniq_wave.h"
#include "foundation/bytebuffer.h"
#include "foundation/files.h"
#include "foundation/filetype_codes.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/objectbuffers.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "foundation/text.h"
#include "foundation/textfields.h"
#include "platform/sgio.h"
#include "roland/cxv.h"
#include "roland/s700/s50.h"
#include "roland/s700/s700_write.h"
#include "samples/extract_util.h"
#include "samples/smdi_files.h"
#include "translate/driver_singles.h"
#include "translate/drivers.h"

namespace velunor::dispatch {

namespace fs = std::filesystem;

namespace {

// The sample files among a drop's files, in their order, each typed by the extension extensionOf gives it.
template <class Extension>
std::vector<std::string> SampleFilesAmong(const std::vector<std::string>& files, Extension extensionOf) {
  std::vector<std::string> list;
  for (const std::string& f : files)
    if (IsSampleFile(extensionOf(f))) list.push_back(f);
  return list;
}

std::string LastFour(const std::string& file) {
  std::string name = fs::path(file).filename().string();
  std::string e4 = name.size() > 4 ? name.substr(name.size() - 4) : name;
  std::transform(e4.begin(), e4.end(), e4.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return e4;
}

uint8_t NotSupportedHere(Asker& asker) {
  asker.Message(kNotSupportedText, kOKOnly);
  return dr::kFailed;
}

// Each file onto an SMDI sampler: samples as they are, other objects by their samples.
uint8_t SendToSmdi(Asker& asker, const std::vector<std::string>& files, const std::string& destPath, bool singleItem,
                   const SmdiCaption& caption) {
  const std::string dev = destPath.empty() ? destPath : destPath.substr(0, destPath.size() - 1);
  int32_t number = -1;
  int32_t kind = 1;
  SampleLayerSmdiFiles smdiFiles;
  for (const std::string& file : files) {
    const std::string e4 = LastFour(file);
    const int32_t code = FileTypeFromExtension(e4);
    if (IsSampleFile(fs::path(file).filename().string())) {
      if (SendSmdiSample(asker, SystemScsi(), smdiFiles, dev, file, code, number, code, singleItem, {}, {},
                         caption) != 2)
        return dr::kFailed;
      continue;
    }
    ByteBuffer image;
    if (e4 == ".gig" || e4 == ".bnk") {
      SendSamplesToSmdi(asker, SystemScsi(), smdiFiles, dev, image, e4 == ".gig" ? ft::kGig : ft::kRealityPatch,
                        singleItem, file, caption);
      continue;
    }
    if (e4 == ".out" || e4 == ".sdk") {
      WriteLog("SMDI: no S-50 image conversion for " + file);
      continue;
    }
    if (LoadFile(asker, file, image) != 0 || image.size() == 0) {
      // An unread object is never handed on.
      WriteLog("SMDI: cannot read " + file);
      return dr::kFailed;
    }
    kind = SmdiObjectKind(e4, kind);
    if (kind == ft::kKurzweilKrz) {
      ByteBuffer withHead(512);
      withHead.append(image);
      image = std::move(withHead);
    }
    SendSamplesToSmdi(asker, SystemScsi(), smdiFiles, dev, image, kind, singleItem, file, caption);
  }
  return dr::kFinished;
}

// Files onto a Roland S-700 disk: object images as they are (S-50/S-550 images widened first), SFZ
// instruments, SoundFont banks and sample files through their drivers into S-700 objects, which the
// output object writes onto the disk. Any other file is left out, and as the last file it ends the drop
// with the not-supported message.
uint8_t WriteOntoRolandDisk(Asker& asker, const std::vector<std::string>& files, const std::string& sourcePath,
                            const std::string& destPath, const CDirectory& destDir, bool singleItem) {
  ShowStatus(asker, 1, "Writing to Roland...");
  const StatusCloser closeStatus{asker};
  std::string device = GetDevicePart(destPath);
  std::unique_ptr<OutputObject> out;
  int32_t result = dr::kFinished;
  bool samplesMapped = false;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& file = files[i];
    const std::string e4 = LastFour(file);
    const std::string ext = GetExtension(file);
    int32_t loc = static_cast<int32_t>(destDir.FileLoc);
    int32_t r = dr::kFinished;
    if (IsListedExtension(e4, TypeSet::kPcRoland)) {
      ByteBuffer image, aux;
      if (e4 == ".rol") {
        if (LoadFile(asker, file, image) != 0) image.clear();
      } else {
        std::string source = file;
        roland::ConvertS50Image(source, StripPath(sourcePath, 100000), aux, image);
      }
      r = !image.empty() && roland::WriteRoland(device, image, asker) ? dr::kFinished : dr::kFailed;
    } else if (ext == ".sfz") {
      std::vector<std::string> selection{file};
      r = SFZToEXS(ProgramDriverServices(asker), file, device, selection, loc, roland::kCxvS700, nullptr, out,
                   singleItem);
    } else if (ext == ".sf2") {
      r = SoundFontToEXS(ProgramDriverServices(asker), file, device, loc, 0, roland::kCxvS700, out, singleItem);
    } else if (IsSampleFile(ext)) {
      // The sample files of the drop (one file, or all of a folder's) map once, as one instrument.
      if (samplesMapped) continue;
      samplesMapped = true;
      const std::vector<std::string> list =
          SampleFilesAmong(files, [](const std::string& f) { return GetExtension(f); });
      r = MapSingleSamples(ProgramDriverServices(asker), device, list, StripExtension(StripPath(file, 100000)),
                           roland::kCxvS700, out, singleItem);
    } else {
      if (i + 1 == files.size()) return NotSupportedHere(asker);
      continue;
    }
    // The Cancel button ends the drop as a cancel from below does.
    if (r == dr::kFailed || r == kDriverCancelPressed) return dr::kFailed;
    result = r;
  }
  return static_cast<uint8_t>(result == dr::kFailed ? dr::kFailed : dr::kFinished);
}

// An Akai-family file as a volume image to write as it is; false when it is no such file (ok tells whether
// its reader succeeded, the reader said why when not).
bool ReadAkaiObjectFile(Asker& asker, const std::string& file, const std::string& ext, ByteBuffer& image, bool& ok) {
  if (ext == ".ak1" || ext == ".ak3") {
    ok = LoadFile(asker, file, image) == 0 && !image.empty();
  } else if (ext == ".s3p" || ext == ".prg" || ext == ".mlt") {
    ok = akai::ReadMESAFile(asker, file, image, ft::kMesaS3p) == Outcome::Done;
  } else if (ext == ".sts" || ext == ".p" || ext == ".s") {
    ok = akai::ReadPulsar(asker, file, image, akai::kPulsarPreference) == Outcome::Done;
  } else if (ext == ".akp") {
    std::string sampleFile;
    std::vector<std::string> list{file};
    ok = akai::S5000ToAkai(asker, file, image, akai::kS5000ImportAkai, sampleFile, list, true) == 2;
  } else {
    return false;
  }
  return true;
}

// Files onto an Akai partition or volume: Akai images, MESA, Pulsar and S5000 programs written as volume
// objects; the drop's sample files mapped into one program; every other instrument file through its
// driver into programs of the preferred type. On a partition the files go into a new volume named after
// the source (images alone each make their own). A file that fails asks whether to go on.
uint8_t WriteOntoAkaiDisk(Asker& asker, const std::vector<std::string>& files, const std::string& sourcePath,
                          const std::string& destPath, bool singleItem) {
  std::string dest = RemoveBackslash(destPath);
  akai::AkaiItemPath item;
  if (!akai::ParseAkaiItemPath(dest, item)) return NotSupportedHere(asker);
  akai::AkaiItemPlace place = akai::LocateAkaiItem(asker, item);
  if (place.fileType != ft::kAkaiPartition && place.fileType != ft::kAkaiVolume) return NotSupportedHere(asker);
  const bool onlyImages = std::all_of(files.begin(), files.end(), [](const std::string& f) {
    return IsListedExtension(RoutingExtension(f), TypeSet::kPcAkaiImage);
  });
  if (place.fileType == ft::kAkaiPartition && !onlyImages) {
    std::error_code ec;
    const bool folder = fs::is_directory(RemoveBackslash(sourcePath), ec);
    std::string name = folder ? StripPath(RemoveBackslash(sourcePath), 100000)
                              : StripExtension(StripPath(sourcePath, 100000));
    ByteBuffer header;
    int64_t directory = 0;
    if (akai::CreateAkaiVolume(asker, dest, -1, header, name, directory) != 2) return dr::kFailed;
    dest += "\\" + name;
    place.fileType = ft::kAkaiVolume;
    place.directoryBlock = directory;
  }
  ShowStatus(asker, 1, "Translating " + sourcePath + " to Akai...");
  const StatusCloser closeStatus{asker};
  const int32_t target = AkaiProgramTarget();
  std::unique_ptr<OutputObject> out;
  bool samplesMapped = false;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& file = files[i];
    const std::string ext = RoutingExtension(file);
    bool single = singleItem && i + 1 == files.size();
    int32_t r = dr::kFinished;
    ByteBuffer image;
    bool read = false;
    if (ReadAkaiObjectFile(asker, file, ext, image, read)) {
      int64_t location = place.fileType == ft::kAkaiVolume ? place.directoryBlock : place.partition.start;
      // An image written onto the partition makes a volume named after its file.
      const std::string volume =
          place.fileType == ft::kAkaiPartition ? StripExtension(StripPath(file, 100000)) : std::string();
      r = read && akai::WriteAkai(asker, item.device, {}, image, dest, location, place.fileType, volume) ==
                      Outcome::Done
              ? dr::kFinished
              : dr::kFailed;
    } else if (IsSampleFile(ext)) {
      // The sample files of the drop map once, as one program.
      if (samplesMapped) continue;
      samplesMapped = true;
      const std::vector<std::string> list = SampleFilesAmong(files, RoutingExtension);
      r = MapSingleSamples(ProgramDriverServices(asker), dest, list, StripExtension(StripPath(file, 100000)), target,
                           out, single);
    } else {
      std::vector<std::string> list{file}, catalogue;
      std::string bank;
      int32_t t = target;
      r = TranslatePCFile(asker, list, file, dest + "\\", t, "", 0, 0, catalogue, GetFolder(file), out, bank, false,
                          single);
      if (r == dr::kNothingDone) {
        if (i + 1 == files.size()) return NotSupportedHere(asker);
        continue;
      }
    }
    if (r == kDriverCancelPressed) return dr::kFailed;  // the Cancel button: the drop ends, without the question
    if ((r == dr::kFailed || r == dr::kCancelled) &&
        asker.Message("Writing to Akai canceled or failed. Continue?", kYesNo | kQuestion) != kYes)
      return dr::kFailed;
  }
  return dr::kFinished;
}

constexpr int32_t kEmuNewBank = 43;

bool IsEmuBankFile(const std::string& ext) { return IsListedExtension(ext, TypeSet::kPcEmuBank); }

// A bank file as the bank writer takes it: behind its 512-byte name block (the name, the bank number of a
// "B.nnn-" file name at byte 16, byte 33 set for such a number). Files stored with the block keep theirs.
ByteBuffer EmuBankWithNameBlock(const std::string& file, const std::string& ext, ByteBuffer image) {
  if (ext == ".em1") {
    // A text line (up to its line feed, within the first 512 bytes) stands in front of the bank.
    int64_t skip = 0;
    while (skip < std::min<int64_t>(512, static_cast<int64_t>(image.size())) && image[skip] != '\n') ++skip;
    if (skip < static_cast<int64_t>(image.size()) && image[skip] == '\n') ++skip;
    else skip = 0;
    image = image.Slice(skip, static_cast<int64_t>(image.size()) - skip);
  }
  ByteBuffer probe(512);
  probe.append(image);
  if (emu::GetEmuBankType(image) != 12 || emu::GetEmuBankType(probe) == 12) return image;
  std::string name = StripExtension(StripPath(file, 100000));
  int32_t number = 0;
  const bool numbered = ext != ".eos" && ext != ".esi" && emu::ParseEmuBankName(name, true, number);
  if ((ext == ".e3b" || ext == ".e3x") && image.Contains(16, 16)) name = xutil::Trim(BytesToText(image, 16, 16));
  InsertNameBlock(image, name.substr(0, std::min<size_t>(name.size(), 16)));
  for (size_t i = name.size(); i < 16; ++i) image[static_cast<int64_t>(i)] = ' ';
  if (numbered) {
    image[16] = static_cast<uint8_t>((number >> 8) & 0xFF);
    image[17] = static_cast<uint8_t>(number & 0xFF);
    image[33] = 1;
  }
  return image;
}

// What an E-mu bank of one type becomes under the E-mu preference: the entry kind it is written as, 0 for
// the EOS-to-ESi conversion, or the message that it is not translated (the drop then ends).
struct EmuBankStep {
  int32_t kind = -1;  // -1: nothing is written
  std::string message;
};

EmuBankStep EmuBankStepFor(int32_t type, int32_t preference) {
  const std::string change = "please change the Emu disk preference in Options, under the Emu tab.";
  const std::string a1 = "If you wish to simply write this E3 Bank to Emu disk, " + change;
  const std::string a2 = "If you wish to simply write this E3x/ESi 2.1 Bank to Emu disk, " + change;
  const std::string a3 = "If you wish to simply write this ESi version 3 Bank to Emu disk, " + change;
  const auto refuse = [](const std::string& what, const std::string& advice) {
    return EmuBankStep{-1, "Translating " + what + " is not supported yet.\r\n\r\n" + advice};
  };
  const std::string eosAdvice = "If you wished to translate to ESi v3 format, or simply write the EOS bank to Emu "
                                "disk, please modify for Emu settings in Options.";
  switch (type) {
    case 4:
      if (preference == 1) return EmuBankStep{-1, "Translating EOS banks to Emulator E3 format is not supported yet. " + eosAdvice};
      if (preference == 2)
        return EmuBankStep{-1, "Translating EOS banks to Emulator E3x/ESiv2.1 format is not supported yet. " + eosAdvice};
      if (preference == 3) return EmuBankStep{0, {}};
      return EmuBankStep{ft::kEmuEosBank, {}};
    case 1:
      if (preference == 2) return refuse("E3 banks to E3x/ESi 2.1 format", a1);
      if (preference == 3) return refuse("E3 banks to ESi version 3 format", a1);
      if (preference == 4) return refuse("E3 banks to EOS format", a1);
      return EmuBankStep{ft::kEmuE3Bank, {}};
    case 2:
      if (preference == 1) return refuse("E3x/ESi 2.1 banks to Emulator E3 format", a2);
      if (preference == 3) return refuse("E3x/ESi 2.1 banks to ESi version 3 format", a2);
      if (preference == 4) return refuse("E3x/ESi 2.1 banks to EOS format", a2);
      return EmuBankStep{ft::kEmuE3Bank, {}};
    case 3:
      if (preference == 1)
        return refuse("ESi version 3 banks to Emulator E3 format",
                      "If you wish to simply write this ESi version 3 bank to Emu disk, " + change);
      if (preference == 2) return refuse("ESi version 3 banks to E3x/ESi 2.1 format", a3);
      if (preference == 4) return refuse("ESi version 3 to EOS format", a3);
      return EmuBankStep{ft::kEmuE3Bank, {}};
    case 0: return EmuBankStep{ft::kEmaxIIBank, {}};
    default: return EmuBankStep{};
  }
}

// Files onto an E-mu disk or folder: bank files written as banks by the E-mu preference, WAV files into a
// new ESi bank (ESi version 3 preference), every other file through its translation into the bank type the
// preference names. A bank the preference does not take ends the drop with its message.
uint8_t WriteOntoEmuDisk(Asker& asker, const std::vector<std::string>& files, const std::string& destPath,
                         bool singleItem) {
  const std::string folder = EmuDestinationFolder(asker, destPath);
  const int32_t preference = CurrentOptions<DispatchOptions>().emuPreference;
  const HardwareCallees& c = Callees();
  uint8_t result = dr::kNothingDone;
  std::unique_ptr<OutputObject> out;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& file = files[i];
    const std::string ext = RoutingExtension(file);
    bool single = singleItem && i + 1 == files.size();
    WriteLog("  EmuSrcType: " + std::to_string(preference & 7) + "  Ext: " + ext);
    int32_t r = dr::kNothingDone;
    if (IsEmuBankFile(ext)) {
      ByteBuffer loaded;
      if (LoadFile(asker, file, loaded) != 0 || loaded.empty()) {
        asker.Message("Cannot read " + file + ".", kOKOnly);
        return dr::kFailed;
      }
      ByteBuffer image = EmuBankWithNameBlock(file, ext, std::move(loaded));
      const EmuBankStep step = EmuBankStepFor(emu::GetEmuBankType(image), preference);
      if (!step.message.empty()) {
        asker.Message(step.message, kOKOnly);
        return result;
      }
      if (step.kind == 0) {
        r = c.eosToESi(asker, folder, image);
      } else if (step.kind > 0) {
        std::string name = xutil::Trim(BytesToText(image, 0, 16));
        r = c.writeEmuBank(asker, folder, image, name, step.kind);
      }
    } else if (IsSampleFile(ext) && (preference & 7) == 3) {
      const std::vector<std::string> list = SampleFilesAmong(files, RoutingExtension);
      int64_t bankEntry = -1;
      int32_t kind = kEmuNewBank;
      return emu::WriteWavsToESiBank(asker, folder, list, bankEntry, kind, single) == 2 ? dr::kFinished : dr::kFailed;
    } else {
      // The bank type the preference names: E3/ESi for 1 to 3, EOS for 4, the Emax II's otherwise.
      const int32_t type = preference & 7;
      int32_t t = type >= 1 && type <= 3 ? ft::kEsiBank : type == 4 ? ft::kEosFile : ft::kEmaxBank;
      std::vector<std::string> list{file}, catalogue;
      std::string bank;
      r = TranslatePCFile(asker, list, file, AddBackslash(folder), t, "", 0, 0, catalogue, GetFolder(file), out, bank,
                          false, single);
      if (r == dr::kNothingDone) {
        if (i + 1 == files.size()) return NotSupportedHere(asker);
        continue;
      }
    }
    if (r == kDriverCancelPressed) return dr::kFailed;  // the Cancel button ends the drop as a cancel from below does
    if (r == dr::kFailed || r == dr::kCancelled) return static_cast<uint8_t>(r);
    result = dr::kFinished;
  }
  return dr::kFinished;
}

// Files onto an Ensoniq disk or directory: instrument files as they are; ESi banks, SoundFont presets and
// Akai volumes and programs translated into instruments; the sample files of the drop mapped into
// instruments at once. Any other file is left out, and as the last file it ends the drop with the
// not-supported message; a failed file ends the drop.
uint8_t WriteOntoEnsoniqDisk(Asker& asker, const std::vector<std::string>& files, const std::string& destPath,
                             const CDirectory& destDir, bool singleItem) {
  ShowStatus(asker, 1, "Writing to Ensoniq...");
  const StatusCloser closeStatus{asker};
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& file = files[i];
    const std::string ext = RoutingExtension(file);
    const bool single = singleItem && i + 1 == files.size();
    int32_t folderBlock = static_cast<int32_t>(destDir.FileLoc);
    ShowProgressPercent(asker, static_cast<double>(i), static_cast<double>(files.size()));
    int32_t r = dr::kFinished;
    ByteBuffer image;
    if (IsSampleFile(ext)) {
      // The whole drop's sample files at once.
      std::vector<std::string> list = SampleFilesAmong(files, RoutingExtension);
      ByteBuffer instrument;
      return ensoniq::WaveToEnsoniq(asker, destPath, instrument, list, "", 0, -1, -1) == 2 ? dr::kFinished
                                                                                            : dr::kFailed;
    }
    const bool known = IsListedExtension(ext, TypeSet::kPcOntoEnsoniq);
    if (!known) {
      if (i + 1 == files.size()) return NotSupportedHere(asker);
      continue;
    }
    if (ext == ".sf2") {
      r = giga::SoundFontToEnsoniq(asker, IsOnCdRom, destPath, file, folderBlock, single);
    } else if (ext == ".akp") {
      std::string sampleFile;
      std::vector<std::string> list{file};
      r = akai::S5000ToAkai(asker, file, image, akai::kS5000ImportAkai, sampleFile, list, true) == 2
              ? ensoniq::AkaiToEnsoniq(asker, destPath, image, folderBlock, single)
              : dr::kFailed;
    } else if (LoadFile(asker, file, image) != 0 || image.empty()) {
      WriteLog("Ensoniq: cannot read " + file);
      r = dr::kFailed;
    } else if (ext == ".esi") {
      r = ensoniq::ESiToEnsoniq(asker, destPath, emu::WithESiPrefix(image, StripExtension(StripPath(file, 100000))),
                                folderBlock, single);
    } else if (ext == ".ak1" || ext == ".ak3") {
      r = ensoniq::AkaiToEnsoniq(asker, destPath, image, folderBlock, single);
    } else {
      SetStatusText(asker, "Writing to Ensoniq: " + Quote(BytesToText(image, 18, 12)));
      r = ensoniq::SaveEnsoniqInstrument(asker, destPath, image);
    }
    if (r != dr::kFinished) return dr::kFailed;
  }
  return dr::kFinished;
}

}  // namespace

int32_t SmdiObjectKind(std::string_view e4, int32_t previous) {
  if (e4 == ".ak1" || e4 == ".ak3" || e4 == ".akp") return ft::kAkaiS1000Image;
  if (e4 == ".efe" || e4 == ".efa") return ft::kEnsoniqEfe;
  if (e4 == ".eos") return ft::kEosFile;
  if (e4 == ".esi") return ft::kEsiBank;
  if (e4 == ".e4b") return ft::kE4Bank;
  if (e4 == ".e3x") return ft::kE3xBank;
  if (e4 == ".e3b") return ft::kE3Bank;
  if (e4 == ".rol") return ft::kRolandImage;
  if (e4 == ".krz" || e4 == ".k25" || e4 == ".k26") return ft::kKurzweilKrz;
  return previous;
}

uint8_t PcFileOntoDevice(Asker& asker, const std::string& sourcePath, const std::string& destPath,
                         const CDirectory& destDir, int32_t destFamily, bool singleItem,
                         const DispatchServices& services) {
  switch (destFamily) {
    case kSmdiAsrx: case kSmdiEmulatorIV: case kSmdiEsi: {
      std::vector<std::string> files;
      std::error_code ec;
      if (fs::is_directory(RemoveBackslash(sourcePath), ec)) {
        bool unused = false;
        CollectBulkFiles(asker, sourcePath, TranslatableExtensions(), files, unused);
        if (services.ConfirmBulkFileList(asker, files) == 0) return dr::kFinished;
      } else {
        files.push_back(sourcePath);
      }
      return SendToSmdi(asker, files, destPath, singleItem, services.smdiCaption);
    }
    case family::kAkai: case family::kEmu: case family::kEnsoniq: case family::kRoland: {
      std::vector<std::string> files;
      std::error_code ec;
      if (fs::is_directory(RemoveBackslash(sourcePath), ec)) {
        CollectTranslatableFiles(asker, sourcePath, files);
        if (services.ConfirmBulkFileList(asker, files) == 0) return dr::kFinished;
      } else {
        files.push_back(sourcePath);
      }
      switch (destFamily) {
        case family::kAkai: return WriteOntoAkaiDisk(asker, files, sourcePath, destPath, singleItem);
        case family::kEmu: return WriteOntoEmuDisk(asker, files, destPath, singleItem);
        case family::kEnsoniq: return WriteOntoEnsoniqDisk(asker, files, destPath, destDir, singleItem);
        default: return WriteOntoRolandDisk(asker, files, sourcePath, destPath, destDir, singleItem);
      }
    }
    // The other families take no files.
    case family::kMPC: case family::kSynclavier: case family::kYamaha: case family::kFairlight: case family::kPeavey:
    case family::kEmulator2: case family::kWaveFrame:
      return NotSupportedHere(asker);
    default:
      if (destDir.FileType == ft::kVirtualDriveGroup) {
        asker.Message("Please initiate any translations by dropping onto the Virtual Drive itself.",
                      kOKOnly | kInformation);
        return dr::kFinished;
      }
      return NotSupportedHere(asker);
  }
}

}  // namespace velunor::dispatch
