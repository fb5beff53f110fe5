#include "formats/emu/emu_bulk.h"

#include <filesystem>
#include <vector>

#include "devices/blocks.h"
#include "formats/emu/e3_bank.h"
#include "formats/emu/emu_disk.h"
#include "formats/emu/emu_files.h"
#include "formats/emu/emu_read.h"
#include "formats/emu/emu_write.h"
#include "formats/emu/eos_bank.h"
#include "formats/emu/esi_make.h"
#include "formats/emu/emu_options.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/outcome.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "samples/extract.h"

namespace velunor::emu {

namespace fs = std::filesystem;

namespace {

bool IsBankFileTarget(int32_t t) { return t == 40 || t == 43 || t == 44 || IsEmuBankFileType(t); }


std::string Text16(const ByteBuffer& b, int64_t at) {
  std::string s = b.Slice(at, 16).ToString();
  for (char& c : s)
    if (c == '\0') c = ' ';
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

// A folder or file name for the PC from a name read off the disk: legal, and never one that leaves the
// folder (a name of dots only becomes the fallback).
std::string SafeName(const std::string& name, const std::string& fallback) {
  std::string legal = MakeLegalName(name);
  if (legal.find_first_not_of(". ") == std::string::npos) legal = fallback;
  return legal;
}

// The instrument targets whose whole-disk runs write into a folder of their own, as the bank files do.
bool WritesIntoFolder(int32_t t) {
  if (IsEmuBankFileType(t)) return true;
  for (int32_t k : {ft::kGig, ft::kExs24, ft::kHalionProgram, ft::kXv5080, ft::kTritonInstrument, ft::kSoundFont,
                    ft::kAkaiS1000Image, ft::kAkaiS5000Program, ft::kBatteryKit, ft::kSampleTankInstrument, ft::kKontaktInstrument,
                    ft::kSampleCell})
    if (t == k) return true;
  return false;
}

// The destination folder of a whole-disk run: a missing one is made; an existing one is merged into (Yes),
// exchanged for a new folder beside it (No, then its name; asked again while that one exists too) or the
// run ends (Cancel, or an empty name). False when the run ends.
bool PrepareDestinationFolder(Asker& asker, std::string& dest) {
  std::error_code ec;
  while (fs::exists(dest, ec)) {
    const int a = asker.Message(dest + " already exists.\r\n\r\n Click Yes if you want to merge into this directory.\r\n"
                                " Click No if you want to create a new directory.\r\n Click Cancel to, well, cancel.",
                                kYesNoCancel | kQuestion);
    if (a == kYes) return true;
    if (a != kNo) return false;
    const fs::path old(dest);
    const std::string name =
        asker.Input("Please input new directory name.", "New Directory for Emu Disk", old.filename().string())
            .value_or("");
    if (name.empty()) return false;
    dest = SafeChildPath(old.parent_path().string(), SafeName(name, "Emu Disk"));
  }
  fs::create_directories(dest, ec);
  if (ec) {
    asker.Message("The folder " + dest + " could not be made: " + ec.message(), kOKOnly);
    return false;
  }
  return true;
}

// The listing lines of one bank image (prefix included).
void ListBank(Asker& asker, const ByteBuffer& image, std::string& text) {
  if (FindEOSForm(image) == 512) {
    if (image.Contains(524, 4) && image.Slice(524, 4).ToString() == "TOC1") {
      const int64_t length = GetDWordBE(image, 528);
      for (int64_t at = 532; at + 32 <= 532 + length && image.Contains(at, 32); at += 32) {
        const std::string tag = image.Slice(at, 4).ToString();
        const std::string name = Text16(image, at + 14);
        const int32_t number = static_cast<int32_t>(GetWordBE(image, at + 12));
        if (tag == "E4Ma") continue;
        const char* kind = tag == "E4P1" ? "PRESET #" : tag == "E3S1" ? "SAMPLE #" : tag == "E3s1" ? "E3 SEQ #" : tag == "E4s1" ? "E4 SEQ #" : nullptr;
        if (!kind) {
          asker.Message("Unknown object " + tag + " in the bank's table of contents.");
          continue;
        }
        text += "\t\t\t" + std::string(kind) + std::to_string(number) + ": " + name + "\r\n";
      }
    } else {
      for (int64_t at = 524; image.Contains(at, 26) && image[at] == 'E'; at += int64_t{GetDWordBE(image, at + 4)} + 8) {
        const std::string tag = image.Slice(at, 4).ToString();
        if (tag == "E4P1" || tag == "E3S1")
          text += "\t\t\t" + std::string(tag == "E4P1" ? "PRESET: " : "SAMPLE: ") + Text16(image, at + 10) + "\r\n";
      }
    }
    return;
  }
  const EmuBankLayout l = SetE3BankLayout(image);
  for (int32_t k = 0; k < l.MaxPresets; ++k) {
    const int64_t at = GetE3ObjectOffset(image, k, 0, l);
    if (at > 0 && GetE3PresetLength(image, k, l) > 0)
      text += "\t\t\tPRESET #" + std::to_string(k) + ": " + Text16(image, at) + "\r\n";
  }
  for (int32_t k = 1; k < l.MaxSamples; ++k) {
    const int64_t at = GetE3ObjectOffset(image, k, 1, l);
    if (at > 0) text += "\t\t\tSAMPLE # " + std::to_string(k) + ": " + Text16(image, at + 1) + "\r\n";
  }
}

std::string BankExtension(int32_t target, int32_t type) {
  std::string ext = FileTypeExtension(target);
  if (!ext.empty()) return ext;
  switch (type) {
    case 4: return ".e4b";
    case 1: return ".e3b";
    case 2: return ".e3x";
    case 0: return FileTypeExtension(ft::kEmaxBank);
    default: return ".esi";
  }
}

// The copy of one bank by the copy mode: 2 done, 1 failed, 0 not taken.
int32_t CopyBank(Asker& asker, ByteBuffer& image, int32_t mode, int32_t target, const std::string& dest,
                 const std::string& bankName, int32_t number, std::string* error) {
  const int32_t type = GetEmuBankType(image);
  if (mode < 0) return 0;
  if (mode <= 4 && !(mode == type || (mode == 3 && (type == 3 || type == 4)) || (mode == 4 && type == 4))) return 0;
  const bool eos = type == 4;
  if (mode == 3 && eos) return ToBulkResult(EOSToESi(asker, dest, image, error));
  const bool emax = type == 0;
  if (IsDevicePath(dest)) {
    std::string d = dest;
    if (d.back() != '\\') d += '\\';
    return ToBulkResult(
        WriteEmuBank(asker, EmuDevicePart(dest), image, d + bankName, eos ? kKindEosBank : kKindE3Bank, error));
  }
  std::string file = bankName;
  if (target == ft::kE4Bank || target == ft::kE3Bank || target == ft::kE3xBank) {
    const std::string digits = std::to_string(1000 + (number % 1000)).substr(1);
    file = "B." + digits + "-" + file;
  }
  std::string path = SafeChildPath(dest, SafeName(file, "Bank") + BankExtension(target, type));
  int32_t answer = 0;
  const int32_t c = ClaimTargetFile(asker, path, BankExtension(target, type), 3, answer);
  if (c == tfc::kCancel || c == tfc::kSkip || c == tfc::kSkipAll) return 1;
  // An Emax II bank goes out labelled, without its prefix; the others lose the prefix as they are saved.
  if (emax) AddEmaxutilLabel(image);
  if (!SaveEmuFile(path, image, emax ? 0 : 512)) {
    if (error) *error = "could not write " + path;
    return 1;
  }
  return 2;
}

}  // namespace

int32_t BulkTranslateEmu(const EmuBulkHooks& routes, Asker& asker, const std::string& source,
                         const std::string& destination, int32_t target, std::string* listing) {
  const bool list = target == kBulkList;
  const bool hooked = routes.handles && routes.handles(target);
  if (!list && !IsBankFileTarget(target) && !hooked) {
    std::string why = routes.notSupported ? routes.notSupported(target) : std::string();
    if (why.empty()) why = "Translation of E-mu disks to this format is not supported; nothing was made.";
    asker.Message(why, kOKOnly);
    return 1;
  }
  const int32_t mode = EmuOptions::Current().emuPreference;
  const std::string device = EmuDevicePart(source);
  EmuDisk disk;
  if (std::string why = ReadEmuDisk(asker, device, disk); !why.empty()) {
    asker.Message(why, kOKOnly);
    return 1;
  }
  // One folder of the disk, or all of them.
  std::string folderName, ignored;
  SplitEmuPath(source, ignored, folderName);
  int64_t only = -1;
  if (!folderName.empty()) {
    only = FindEmuFolder(disk.folder, folderName);
    if (only < 0) {
      asker.Message("Folder " + folderName + " doesn't exist.", kOKOnly);
      return 1;
    }
  }
  std::string dest = destination;
  if (!list && IsDevicePath(dest) && (dest == EmuDevicePart(dest) || dest == EmuDevicePart(dest) + "\\")) {
    // The root of an E-mu disk: a folder is made first.
    std::string name = only >= 0 ? Text16(disk.folder, only) : asker.Input(
        "Please input name of Folder you want to create and write into.", "Emu Folder Create", "").value_or("");
    if (name.empty()) return 2;
    std::string why;
    if (AddEmuFolderWithDirectory(asker, EmuDevicePart(dest), name, &why) == 0) {
      asker.Message(why.empty() ? "The folder could not be made." : why, kOKOnly);
      return 1;
    }
    dest = EmuDevicePart(dest) + "\\" + name.substr(0, 16);
  }
  const bool pc = !list && !IsDevicePath(dest);
  if (pc && only < 0 && WritesIntoFolder(target) && !PrepareDestinationFolder(asker, dest)) return 2;
  std::string text = "EMU DISK\r\n--------\r\n";
  ShowStatus(asker, 1, "Translating Emu disk...", true);
  int32_t result = 2;
  try {
    // Set when the user stops the walk (a No, or Cancel pressed: result 3); the folder in hand is left as is.
    bool stopped = false;
    for (int64_t f = 0; !stopped && f + 32 <= static_cast<int64_t>(disk.folder.size()); f += 32) {
      if (only >= 0 && f != only) continue;
      const int32_t firstDir = GetWordLE(disk.folder, f + 18);
      const bool used = disk.folder[f + 16] == 0 && (disk.folder[f + 17] == 64 || disk.folder[f + 17] == 128);
      if (firstDir == 0 || firstDir == 0xFFFF || !used) continue;
      const std::string fname = Text16(disk.folder, f);
      text += "\tFOLDER: " + fname + "\r\n";
      SetStatusText(asker, "Translating Emu Folder \"" + fname + "\"...");
      ByteBuffer dir;
      if (std::string why = ReadEmuFolderBankDirectory(asker, device, disk, f, dir); !why.empty()) {
        WriteLog("BulkTranslateEmu: " + why);
        continue;
      }
      std::string folderDest = dest;
      bool made = false;
      if (pc && !dir.empty()) {
        folderDest = SafeChildPath(dest, SafeName(fname, "Emu Folder " + std::to_string(f / 32 + 1)));
        std::error_code ec;
        made = fs::create_directories(folderDest, ec);
      }
      for (int64_t e = 0; e + 32 <= static_cast<int64_t>(dir.size()); e += 32) {
        if (!IsUserEmuBankEntry(dir, e)) continue;
        const int32_t block = disk.info.DataStart + (GetWordLE(dir, e + 18) - 1) * disk.info.ClusterBlocks;
        const std::string bank = EmuEntryName(dir, e);
        const int32_t number = static_cast<int32_t>(GetWordBE(dir, e + 16));
        SetStatusText(asker, "Reading Emu Bank \"" + bank + "\"...");
        text += "\t\tBANK: " + bank + ", #" + std::to_string(number) + "\r\n";
        int32_t kind = 0;
        if (!IsEmuBankHeaderBlock(asker, device, block, kind)) continue;
        kind = dir.Slice(e + 28, 4).ToString() == "E4B0" ? kKindEosBank : kKindE3Bank;
        ByteBuffer image;
        std::string why;
        const int32_t r = ReadEmu(asker, device, image, block, f, dir.Slice(e, 32), kind, &why);
        if (CheckCancelPressed(asker)) {
          result = 3;
          stopped = true;
          break;
        }
        if (r != 2) {
          if (asker.Message("Reading Emu object failed or canceled. Continue?", kOKCancel) == kCancel) {
            stopped = true;
            break;
          }
          continue;
        }
        int32_t done = 2;
        if (list) {
          ListBank(asker, image, text);
        } else if (IsBankFileTarget(target)) {
          done = CopyBank(asker, image, mode, target, folderDest, bank, number, &why);
        } else {
          done = routes.translate(asker, target, folderDest, image, kind == kKindEosBank);
        }
        if (done == 1 && asker.Message("Translation/Write failed or canceled. Continue?", kYesNo) == kNo) {
          stopped = true;
          break;
        }
        if (CheckCancelPressed(asker)) {
          result = 3;
          stopped = true;
          break;
        }
      }
      if (!stopped && made) {
        std::error_code ec;
        if (fs::is_empty(folderDest, ec)) fs::remove(folderDest, ec);
      }
    }
  } catch (const Cancelled&) {
    // Cancelled by a step the walk calls.
    if (result != 3) result = 2;
  } catch (const Error& x) {
    WriteLog("BulkTranslateEmu Error: " + x.description());
    NoteReportedError("BulkTranslateEmu: " + x.description());
    asker.Message(x.description(), kOKOnly);
  }
  ShowStatus(asker, -1);
  if (list && result == 2) {
    if (listing) *listing = text;
    FileDialogRequest request;
    request.title = "Save Emu Disk Listing";
    request.fileName = (DataFolder() / "EmuDisk.txt").string();
    request.filter = "Text Files (*.txt)|*.txt";
    request.open = false;
    Question choose;
    choose.kind = QuestionKind::ChooseFile;
    choose.file = request;
    const std::string file = asker.Put(choose).text.value_or("");
    if (!file.empty()) {
      ByteBuffer out = ByteBuffer::FromString(text);
      if (!SaveEmuFile(file, out)) asker.Message("Could not write " + file + ".", kOKOnly);
    }
  }
  return result;
}

}  // namespace velunor::emu
