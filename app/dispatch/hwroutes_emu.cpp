// Routes of objects on E-mu disks: a bank or preset read into an image (behind its 512-byte name block)
// goes to the bank-file writers, the sample extractors and the bank drivers of each target type, onto
// another E-mu disk as a bank entry, or to the Ensoniq, Akai and SMDI writers; a whole disk or folder goes
// to the E-mu bulk translation.
#include <filesystem>

#include "devices/blocks.h"
#include "converters/ensoniq_esi.h"
#include "converters/togiga/convert.h"
#include "dispatch/bulk.h"
#include "dispatch/distributor.h"
#include "dispatch/hwroutes.h"
#include "dispatch/route_outcome.h"
#include "formats/emu/e3_bank.h"
#include "formats/emu/emu_bulk.h"
#include "formats/emu/emu_disk.h"
#include "formats/emu/emu_extract.h"
#include "formats/emu/emu_read.h"
#include "formats/emu/emu_write.h"
#include "formats/emu/esi_make.h"
#include "foundation/files.h"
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

namespace fs = std::filesystem;


// List-item icons and node types of E-mu media.
constexpr int32_t kIconE3Bank = 35, kIconEosBank = 34, kIconPreset = 29, kIconDisk = 11, kIconFolder = 50;
// This icon answers to neither IsE3Kind nor IsEosKind, so such a bank is refused by the folder,
// Akai and Ensoniq routes. ReadItem reads it as an E3 bank for the two destinations left, another
// E-mu disk or an SMDI sampler.
constexpr int32_t kIconEmaxBank = 111;

// Bits of EmuPreference: the low three the chosen bank format, 8 "write a bank in its own format".
constexpr int32_t kFormatE3 = 1, kFormatEsi3 = 3, kFormatEos = 4, kOwnFormat = 8;

// An image is this block followed by the bank data, so an offset into the bank is counted from
// byte 512. The name is taken from bytes 0 to 15 and the bank number from byte 17.
constexpr int64_t kNameBlock = 512;

// Presets of both bank families share one icon, so for a preset the type of the directory entry it
// came from decides. A bank has an icon for its own family and needs no look at the entry.
bool IsE3Kind(const HardwareRoute& r) {
  return (r.sourceDir.FileType == ft::kEmuE3Bank && r.itemIcon == kIconPreset) || r.itemIcon == kIconE3Bank;
}
bool IsEosKind(const HardwareRoute& r) {
  return (r.sourceDir.FileType == ft::kEmuEosBank && r.itemIcon == kIconPreset) || r.itemIcon == kIconEosBank;
}

bool IsForm(const ByteBuffer& image, int64_t at) {
  return image.Contains(at, 4) && image.Slice(at, 4).ToString() == "FORM";
}

std::string Name16(const ByteBuffer& image) {
  return image.Contains(0, 16) ? BytesToText(image, 0, 16) : std::string();
}
std::string FileName16(const ByteBuffer& image) {
  // The name is made legal first and trimmed of spaces at both ends afterwards. A blank name, or
  // an image shorter than 16 bytes, ends up as "Bank", so the file name is never empty.
  std::string n = MakeLegalName(Name16(image));
  while (!n.empty() && n.back() == ' ') n.pop_back();
  while (!n.empty() && n.front() == ' ') n.erase(0, 1);
  return n.empty() ? "Bank" : n;
}

// Reads the dragged bank or preset; false (readStatus set) when it did not read.
bool ReadItem(HardwareRoute& r, const HardwareCallees& c, ByteBuffer& image) {
  int32_t kind = 0;
  int64_t parent = r.sourceDir.ParentLoc;
  if (r.itemIcon == kIconE3Bank || r.itemIcon == kIconEmaxBank) kind = ft::kEmuE3Bank;
  else if (r.itemIcon == kIconEosBank) kind = ft::kEmuEosBank;
  else {
    // A preset is located from the bank that holds it, so its parent is the entry's own FileLoc,
    // while a bank's parent is the entry's ParentLoc. An entry that is not an EOS bank gives an E3
    // preset.
    kind = r.sourceDir.FileType == ft::kEmuEosBank ? ft::kEmuEosPreset : ft::kEmuE3Preset;
    parent = r.sourceDir.FileLoc;
  }
  image = ByteBuffer();
  r.readStatus = c.readEmu(*r.asker, GetDevicePart(r.sourcePath), image, r.itemTag, parent, kind);
  WriteLog("  Out of ReadEmu, in TDistributor...");
  // The logged number is the last index, not the byte count: an image of 1024 bytes logs 1023 and
  // an empty one logs -1.
  WriteLog("  EFE Size: " + std::to_string(static_cast<int64_t>(image.size()) - 1));
  WriteLog("  rtByte: " + std::to_string(r.readStatus));
  // An image of exactly 512 bytes holds a name and no bank, so it counts as not read. The steps
  // after a successful read can rely on at least one byte behind the name block.
  return r.readStatus == 2 && image.size() > static_cast<size_t>(kNameBlock);
}

// What the bank becomes for one target on a PC folder.
enum class EmuStep { kEnsoniq, kEnsoniqPlaceholder, kGiga, kSamples, kEos, kEosFat, kE3File, kEsiFile, kEosToEsi, kInstrument };

// Called twice for a target. Without an image, before the read, the tests on the bank's content
// are taken as met, so a target that can never work is refused early. With the image the content
// decides. A target matched by a branch whose inner test fails does not try the later branches; it
// drops to the throw at the end. A kGig target with gigaAdvanced set skips the Giga branch and is
// tested against the later ones.
EmuStep StepFor(const HardwareRoute& r, int32_t t, const ByteBuffer* image) {
  const bool e3 = IsE3Kind(r), eos = IsEosKind(r);
  if (t == ft::kEnsoniqEfe || t == ft::kEnsoniqEfa) {
    if (e3) return EmuStep::kEnsoniq;
    if (eos) return EmuStep::kEnsoniqPlaceholder;
  } else if (t == ft::kGig && !r.gigaAdvanced) {
    if (e3 || eos) return EmuStep::kGiga;
  } else if (IsSampleFile(t)) {
    if (e3 || eos) return EmuStep::kSamples;
  } else if (t == ft::kEosFile) {
    if (!image || IsForm(*image, kNameBlock)) return EmuStep::kEos;
  } else if (t == ft::kE4Bank) {
    return EmuStep::kEosFat;
  } else if (t == ft::kE3Bank || t == ft::kE3xBank) {
    if (!image || !IsForm(*image, kNameBlock)) return EmuStep::kE3File;
  } else if (t == ft::kEsiBank) {
    if (!image || !IsForm(*image, kNameBlock)) return EmuStep::kEsiFile;
    // Reached only with an image whose bank starts with FORM. Only the low three bits count: a
    // preference of 11 is 8 + 3 and gives 3, so the bank is converted, while 12 gives 4 and the
    // target is refused.
    if ((r.emuPreference & 7) == kFormatEsi3) return EmuStep::kEosToEsi;
  } else if (IsInstrumentTargetType(t)) {
    if (e3 || eos) return EmuStep::kInstrument;
  }
  throw RouteNotSupported{};
}

// These steps are the last of a target list, and what follows them is neither checked nor run. The
// bank-file steps and the EOS to ESi conversion let the list go on. With an E3 bank target, a
// sample target and an ESi target, the ESi one is never reached.
bool EndsList(EmuStep s) {
  return s == EmuStep::kEnsoniq || s == EmuStep::kEnsoniqPlaceholder || s == EmuStep::kGiga ||
         s == EmuStep::kSamples || s == EmuStep::kInstrument;
}

void NeedStep(const HardwareCallees& c, EmuStep s) {
  switch (s) {
    case EmuStep::kEnsoniq: return Need(c.esiToEnsoniq);
    // Nothing is called for this step but a message, so there is no routine to ask for.
    case EmuStep::kEnsoniqPlaceholder: return;
    case EmuStep::kGiga: return Need(c.emuToGiga);
    case EmuStep::kSamples: return Need(c.extractEmuSamples);
    case EmuStep::kEos: case EmuStep::kEosFat: case EmuStep::kE3File: case EmuStep::kEsiFile: return Need(c.saveFile);
    case EmuStep::kEosToEsi: return Need(c.eosToESi);
    case EmuStep::kInstrument: return Need(c.emuToInstrument);
  }
}

int32_t EosPlaceholder(Asker& asker) {
  asker.Message("Translation Work in progress. Please see next version.", kOKOnly | kInformation);
  // The 1 makes both callers end the route as they do for a cancel or a failure.
  return 1;
}

// Writes one bank file, by the file question: 2 written, 0 not asked to write, 1 cancelled or failed.
int32_t WriteBankFile(const HardwareRoute& r, const HardwareCallees& c, std::string file, const std::string& ext,
                      const ByteBuffer& bytes, const std::string& name16) {
  WriteLog("  FileName 0: " + r.destPath);
  WriteLog("  FileName 1: " + file);
  const int32_t answer = CheckTargetFile(*r.asker, file, ext, 3);
  if (answer == tfc::kCancel) return 1;
  // Only a write answer writes; Skip, Same and no answer leave the file as it is.
  if (answer != tfc::kWrite && answer != tfc::kYesToAll) return 0;
  WriteLog("  FileName 2: " + file);
  if (!c.saveFile(*r.asker, file, bytes)) return 1;
  WriteLog("  After SaveFile");
  // Only a single dragged item is confirmed by a message; with several items the log is the only
  // trace of a written file.
  if (r.singleItem) r.asker->Message("Written " + Quote(name16) + " to " + file + ".", kOKOnly | kInformation);
  return 2;
}

ByteBuffer WithoutNameBlock(const ByteBuffer& image) {
  return image.size() > static_cast<size_t>(kNameBlock)
             ? image.Slice(kNameBlock, static_cast<int64_t>(image.size()) - kNameBlock)
             : ByteBuffer();
}

// The target list is walked twice: first to see that the routines are there, then, after one read,
// to do the work on the same image. Codes 1 and 3 from a step end the route at once. An empty list
// gives 0. A whole disk or folder skips all this and uses only the first target.
uint8_t EmuOntoFolder(HardwareRoute& r, const std::vector<int32_t>& targets, const HardwareCallees& c) {
  if (targets.empty()) return 0;
  const int32_t t0 = targets.front();
  if (r.itemIcon == kIconDisk || r.itemIcon == kIconFolder) {
    if (!IsInstrumentTargetType(t0)) throw RouteNotSupported{};
    Need(c.bulkEmu);
    // A whole disk goes into a folder named after the list item; a folder into the drop folder.
    std::string source = GetDevicePart(r.sourcePath);
    std::string dest = r.destPath;
    if (r.itemIcon == kIconDisk) {
      // The name is joined on without a separator, so destPath has to arrive ending in a
      // backslash: "C:\Out\" with the item "Disk 1" gives the folder "C:\Out\Disk 1\". The bank
      // file names below are built the same way.
      dest = WithSlash(r.destPath + MakeLegalName(r.itemText));
    } else {
      source = RemoveBackslash(r.sourcePath);
    }
    const int32_t code = c.bulkEmu(*r.asker, source, dest, t0);
    return RouteByteKeepingCancel(CalleeOutcome(code));
  }
  if (r.itemIcon != kIconE3Bank && r.itemIcon != kIconEosBank && r.itemIcon != kIconPreset)
    throw RouteNotSupported{};
  // Every routine the list can reach is checked before anything is read (the bank-file rows whose
  // condition depends on the bank are checked again after the read).
  for (int32_t t : targets) {
    const EmuStep s = StepFor(r, t, nullptr);
    NeedStep(c, s);
    // Must match the return in the loop that does the work; otherwise a target that would never be
    // run could refuse the whole drop.
    if (EndsList(s)) break;
  }
  Need(c.readEmu);
  ByteBuffer image;
  if (!ReadItem(r, c, image)) return 1;
  const std::string name16 = Name16(image);
  const std::string file16 = FileName16(image);
  const bool eos = IsEosKind(r);
  uint8_t result = 2;
  for (int32_t t : targets) {
    WriteLog("  TT: " + std::to_string(t));
    // With the content known this can still throw, for instance for an E3 bank target when the
    // bank starts with FORM. Files written for earlier targets of the list then stay on the disk.
    const EmuStep s = StepFor(r, t, &image);
    // Asked again because the EOS to ESi step shows up only with the image; the first pass saw the
    // plain ESi file step in its place.
    NeedStep(c, s);
    int32_t code = 2;
    switch (s) {
      case EmuStep::kEnsoniq: code = c.esiToEnsoniq(*r.asker, r.destPath, image, r.singleItem); break;
      case EmuStep::kEnsoniqPlaceholder: code = EosPlaceholder(*r.asker); break;
      case EmuStep::kGiga: code = c.emuToGiga(*r.asker, r.destPath, image, eos); break;
      case EmuStep::kSamples: code = c.extractEmuSamples(*r.asker, image, r.destPath, t, eos); break;
      case EmuStep::kEos:
        // StepFor has found FORM at byte 512, so these four bytes exist. The .eos file, like the
        // .esi one, is the whole image with its name block; the .e4b and E3 files start behind it.
        WriteLog("  Tag: " + image.Slice(kNameBlock, 4).ToString());
        code = WriteBankFile(r, c, r.destPath + file16 + ".eos", ".eos", image, name16);
        break;
      case EmuStep::kEosFat: {
        // Zeros in front and a cut to the last three characters give a fixed width: 7 becomes
        // "0007" and then "007", 123 becomes "000123" and then "123". A byte reaches 255 at most,
        // so no digit is lost.
        const std::string number = "000" + std::to_string(image.Contains(17, 1) ? image[17] : 0);
        const std::string file = r.destPath + "B." + number.substr(number.size() - 3) + "-" + file16 + ".e4b";
        const ByteBuffer bank = WithoutNameBlock(image);
        WriteLog("  Tag: " + (bank.Contains(0, 4) ? bank.Slice(0, 4).ToString() : std::string()));
        // A bank without FORM is passed over: code keeps its 2 and the loop moves on to the next
        // target.
        if (IsForm(bank, 0)) code = WriteBankFile(r, c, file, ".e4b", bank, name16);
        break;
      }
      case EmuStep::kE3File: {
        // Two target types share this step, so the extension comes from the type and not from a
        // constant.
        const std::string ext = FileTypeExtension(t);
        code = WriteBankFile(r, c, r.destPath + file16 + ext, ext, WithoutNameBlock(image), name16);
        break;
      }
      case EmuStep::kEsiFile: code = WriteBankFile(r, c, r.destPath + file16 + ".esi", ".esi", image, name16); break;
      case EmuStep::kEosToEsi: code = c.eosToESi(*r.asker, r.destPath, image); break;
      case EmuStep::kInstrument: code = c.emuToInstrument(*r.asker, r.destPath, image, t, r.singleItem, eos); break;
    }
    // A 0, for a file the user chose not to write, does not stop the list, and the route still
    // ends with 2.
    if (code == 1 || code == 3) return static_cast<uint8_t>(code);
    if (EndsList(s)) return 2;
  }
  return result;
}

// The bank onto an E-mu disk by its own type and the chosen format.
uint8_t EmuBankOntoEmu(HardwareRoute& r, const HardwareCallees& c, ByteBuffer& image) {
  // The preference splits into a format and a flag: 11 means format 3 with the flag set, 3 means
  // the same format without it. With the flag set the bank is written in its own format, whatever
  // the low bits say.
  const int32_t format = r.emuPreference & 7;
  const bool own = (r.emuPreference & kOwnFormat) != 0;
  const int32_t type = emu::GetEmuBankType(image);  // reads behind the name block
  std::string name = Name16(image);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  auto write = [&](int32_t kind) -> uint8_t {
    Need(c.writeEmuBank);
    // From here readStatus holds the result of the write and no longer that of the read.
    r.readStatus = c.writeEmuBank(*r.asker, r.destPath, image, name, kind);
    return RouteByte(CalleeOutcome(r.readStatus));
  };
  if (type == 4) {
    if (own || format == kFormatEos) return write(ft::kEmuEosBank);
    // Formats 2 and 3 both lead to the same conversion, after a question; an answer other than yes
    // returns 0 with nothing written.
    if (format != 2 && format != kFormatEsi3) throw RouteNotSupported{};
    Need(c.eosToESi);
    if (r.asker->Message("Do you want to convert this EOS Bank to E3/ESi format?", kYesNoCancel | kQuestion) != kYes)
      return 0;
    const int32_t code = c.eosToESi(*r.asker, r.destPath, image);
    return static_cast<uint8_t>(code == 1 || code == 3 ? code : 2);
  }
  if (type == 0) {
    if (!own && format != 0) throw RouteNotSupported{};
    return write(ft::kEmaxIIBank);
  }
  // E3 and ESi types go out under one kind. Without the flag, the low three bits of the type have
  // to equal the chosen format; a mismatch is only logged, and the 2 below lets the caller carry
  // on as after a finished item.
  if (own || format == (type & 7)) return write(ft::kEmuE3Bank);
  WriteLog("The bank's format (" + std::to_string(type) + ") is not the chosen one (" + std::to_string(format) +
           "); nothing was written");
  return 2;
}

// Folders and disks go to the bulk translation before any bank is looked at. For a bank or preset,
// the routines known to be needed are checked before the read, and the destination family then
// picks the writer.
uint8_t EmuOntoDisk(HardwareRoute& r, const HardwareCallees& c) {
  const int32_t f = r.destFamily;
  if (f != family::kAkai && f != family::kEmu && f != family::kEnsoniq && f != family::kRoland && f < kFirstSmdiFamily)
    throw RouteNotSupported{};
  if (r.itemKind == ft::kEmuFolder || r.itemIcon == kIconFolder) {
    // An item that is a folder only by its icon needs an E-mu folder as its destination; one whose
    // kind is kEmuFolder does not.
    if (r.itemIcon == kIconFolder && r.destDir.FileType != ft::kEmuFolder && r.itemKind != ft::kEmuFolder)
      throw RouteNotSupported{};
    Need(c.bulkEmu);
    // The folder by its device path, not by the tree's path.
    const int32_t code = c.bulkEmu(*r.asker, RemoveBackslash(r.sourcePath), r.destPath, ft::kEmuFolder);
    // Here a 1 from the bulk translation is turned into an unsupported route, while the disk case
    // below passes the 1 on.
    if (code == 1) throw RouteNotSupported{};
    return 2;
  }
  if (r.itemIcon == kIconDisk) {
    Need(c.bulkEmu);
    const int32_t code = c.bulkEmu(*r.asker, GetDevicePart(r.sourcePath), r.destPath, ft::kEmuEosBank);
    return static_cast<uint8_t>(code == 1 ? 1 : 2);
  }
  const bool e3 = IsE3Kind(r), eos = IsEosKind(r);
  // What each destination needs, before anything is read.
  switch (f) {
    case family::kAkai:
      if (!e3 && !eos) throw RouteNotSupported{};
      Need(c.emuToAkai);
      break;
    case family::kEnsoniq:
      if (e3) Need(c.esiToEnsoniq);
      else if (!eos) throw RouteNotSupported{};
      break;
    // Roland passes the family test at the top, so folders and disks can go there, but a single
    // bank or preset is refused here.
    case family::kRoland: throw RouteNotSupported{};
    // Which writer is needed depends on the bank's type, known only after the read, so
    // EmuBankOntoEmu does the check itself.
    case family::kEmu: break;
    default: Need(c.sendSmdi); break;
  }
  Need(c.readEmu);
  ByteBuffer image;
  if (!ReadItem(r, c, image)) return 1;
  // The destination is settled only once the read has succeeded, and before EmuBankOntoEmu passes
  // it to a writer.
  if (f == family::kEmu) r.destPath = EmuDestinationFolder(*r.asker, r.destPath);
  switch (f) {
    case family::kAkai: return RouteByte(CalleeOutcome(c.emuToAkai(*r.asker, r.destPath, image, eos)));
    case family::kEnsoniq:
      if (eos) return static_cast<uint8_t>(EosPlaceholder(*r.asker));
      return RouteByte(CalleeOutcome(c.esiToEnsoniq(*r.asker, r.destPath, image, r.singleItem)));
    case family::kEmu: return EmuBankOntoEmu(r, c, image);
    default: return RouteByte(CalleeOutcome(c.sendSmdi(*r.asker, r.destPath, image, family::kEmu, r.smdiCaption)));
  }
}

}  // namespace

// Puts the working routines into the table the routes call through. The lambdas fit each routine
// to the slot's signature and keep the extra results it hands back to themselves.
void FillEmuCallees(HardwareCallees& c) {
  c.emuToGiga = [](Asker& asker, const std::string& folder, const ByteBuffer& image, bool eos) {
    ByteBuffer bank = image;
    const std::string kind = eos ? ".eos" : ".esi";
    return togiga::ConvertImageToGiga(asker, kind, FileName16(image) + kind, bank, WithSlash(RemoveBackslash(folder)),
                                      true);
  };
  c.readEmu = [](Asker& asker, const std::string& device, ByteBuffer& image, int64_t location, int64_t parent,
                 int32_t kind) {
    // ReadEmu gets a copy of the kind, so a change it makes to it does not reach the route. The
    // reason for a failed read goes only to the log, whereas writeEmuBank below shows its reason
    // to the user.
    int32_t k = kind;
    std::string why;
    const int32_t code = emu::ReadEmu(asker, device, image, location, parent, ByteBuffer(), k, &why);
    if (code != 2 && !why.empty()) WriteLog("ReadEmu: " + why);
    return code;
  };
  c.bulkEmu = [](Asker& asker, const std::string& source, const std::string& dest, int32_t target) {
    return emu::BulkTranslateEmu(BuildBulkRoutes(ProgramDriverServices(asker)).emu, asker, source, dest, target);
  };
  c.writeEmuBank = [](Asker& asker, const std::string& dest, ByteBuffer& image, const std::string& name, int32_t kind) {
    std::string why;
    const int32_t code =
        emu::WriteEmuBank(asker, GetDevicePart(dest), image, RemoveBackslash(dest) + "\\" + name, kind, &why);
    if (code != 2) asker.Message("The bank was not written: " + why, kOKOnly | kExclamation);
    return code;
  };
  c.eosToESi = [](Asker& asker, const std::string& dest, const ByteBuffer& image) {
    return emu::EOSToESi(asker, dest, image);
  };
  c.esiToEnsoniq = [](Asker& asker, const std::string& dest, const ByteBuffer& image, bool singleItem) {
    int32_t folderBlock = 0;
    return ensoniq::ESiToEnsoniq(asker, dest, image, folderBlock, singleItem);
  };
  c.extractEmuSamples = [](Asker& asker, const ByteBuffer& image, const std::string& folder, int32_t target, bool eos) {
    SampleNameTable names(1, 4);
    std::string dest = folder;
    int32_t t = target;
    const int32_t code = eos ? emu::ExtractEOSSamples(asker, image, 1, dest, names, t, ExtractOptions::Number(0))
                             : emu::ExtractESiSamples(asker, image, 1, dest, names, t, ExtractOptions::Number(0));
    // The extractors count their results in another way than the drivers; the translation gives
    // the loop in EmuOntoFolder the numbers it tests for.
    return DriverResultNumber(FromExtractResult(code));
  };
  c.emuToInstrument = [](Asker& asker, const std::string& folder, ByteBuffer& image, int32_t target,
                         bool singleItem, bool eos) {
    std::string dest = folder;
    // The lambda owns what the driver leaves here, and it is destroyed on return, before the route
    // goes on.
    std::unique_ptr<OutputObject> out;
    const std::string source = RemoveBackslash(folder);
    return eos ? EOStoEXS(ProgramDriverServices(asker), source, dest, image, 0, target, out, singleItem)
               : ESitoEXS(ProgramDriverServices(asker), source, dest, image, 0, target, out, singleItem);
  };
  // Onto an Akai partition or volume: the driver's output object writes the programs there.
  c.emuToAkai = [](Asker& asker, const std::string& dest, const ByteBuffer& image, bool eos) {
    std::string d = RemoveBackslash(dest);
    ByteBuffer bank = image;
    std::unique_ptr<OutputObject> out;
    const int32_t target = AkaiProgramTarget();
    return eos ? EOStoEXS(ProgramDriverServices(asker), d, d, bank, -1, target, out, false)
               : ESitoEXS(ProgramDriverServices(asker), d, d, bank, -1, target, out, false);
  };
  c.saveFile = [](Asker& asker, const std::string& file, const ByteBuffer& bytes) {
    // The lambda returns true whenever it returns, so a false answer can come only from another
    // routine put into this slot.
    WriteFileReplacing(file, [&](int fd) { WriteInNumberedPasses(asker, fd, bytes, 0, file, true); });
    return true;
  };
}

uint8_t EmuSourceRoute(HardwareRoute& r, const std::vector<int32_t>& targets) {
  const HardwareCallees& c = Callees();
  // A single E-mu sample goes nowhere.
  if (r.itemKind == ft::kEmuE3Sample) throw RouteNotSupported{};
  // The target list matters only here; onto a disk, the destination family and the E-mu preference
  // decide.
  if (r.destFamily == family::kPC) return EmuOntoFolder(r, targets, c);
  return EmuOntoDisk(r, c);
}

}  // namespace velunor::dispatch
