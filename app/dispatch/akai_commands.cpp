/*
 * Carries out commands on Akai drives, volumes and programs, and puts their questions, results and
 * errors to the user through the asker. Drive scans and rebuilds go through the functions of an
 * AkaiDriveServices, which the commands test before calling. The program commands and the
 * combining of a volume run inside OnAkaiItem, which locates the path first and turns a thrown
 * Error into a message and kCmdFailed. Copy, combine and expand build an image in memory and hand
 * it to WriteAkai, while compress writes the program back over its own clusters.
 */
#include "dispatch/akai_commands.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "devices/akaifat.h"
#include "devices/blocks.h"
#include "devices/vdrives.h"
#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_names.h"
#include "formats/akai/akai_volume.h"
#include "foundation/dialogs.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/numbers.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "formats/akai/akai_programs.h"
#include "formats/akai/akai_records.h"
#include "samples/extract_util.h"

namespace velunor::akai {

namespace fs = std::filesystem;

// Tries the suffixes 1 to 100 and returns the first name not taken, or an empty string when none
// is free.
std::string AkaiCopyName(std::string_view nameView, const std::vector<std::string>& taken) {
  std::string name(nameView);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  for (int i = 1; i <= 100; ++i) {
    const std::string n = std::to_string(i);
    std::string candidate = name + " " + n;
    // Names hold 12 characters, so a long one loses its end and the space: "STRINGS" gives
    // "STRINGS 1", while "GRAND PIANO1" first gives itself and, if that is taken, "GRAND PIANO2".
    if (candidate.size() > 12) candidate = name.substr(0, 12 - n.size()) + n;
    bool used = false;
    for (const auto& t : taken) {
      // Stored names can end in spaces; without the trim a taken name would not match and could be
      // given twice.
      std::string u = t;
      while (!u.empty() && u.back() == ' ') u.pop_back();
      if (EqualNoCase(u, candidate)) used = true;
    }
    if (!used) return candidate;
  }
  return {};
}

// ---- Volume and drive commands ------------------------------------------------------------------------------

int32_t DeleteAkaiVolumeCommand(Asker& asker, std::string_view volumePath) {
  AkaiItemPath item;
  // The path must name a volume and no object inside it; other paths end here before a question is
  // asked.
  if (!ParseAkaiItemPath(volumePath, item) || item.volume.empty() || !item.object.empty()) return kCmdNothing;
  if (asker.Message("Do you want to delete this Akai Volume?", kOKCancel | kQuestion) != kOK) return kCmdNothing;
  try {
    const AkaiItemPlace place = LocateAkaiItem(asker, item);
    return DeleteAkaiVolume(asker, item.device, place.partition, place.directoryBlock) == 0 ? kCmdDone : kCmdFailed;
  } catch (const Error& e) {
    asker.Message(e.description(), kOKOnly | kExclamation, "Akai");
    return kCmdFailed;
  }
}

// Returns how many partitions were handed to DefragmentPartition: all of them for a drive root,
// one for a partition path, none for a path that names a volume. An error is logged rather than
// shown, and the passes made before it still count.
int DefragmentAkaiCommand(Asker& asker, std::string_view path, bool driveRoot) {
  AkaiItemPath item;
  const std::string device = GetDevicePart(path);
  int calls = 0;
  try {
    const AkaiPartitionTable table = ReadAkaiPartitionTable(asker, device);
    if (driveRoot) {
      for (size_t i = 0; i < table.partitions.size(); ++i) {
        const AkaiPartition& p = table.partitions[i];
        // Partitions are lettered from A, so index 2 is "Partition C"; the last argument is true
        // just for the final one.
        DefragmentPartition(device, static_cast<int32_t>(p.start + 3), 2,
                            "Partition " + std::string(1, static_cast<char>('A' + i)), i + 1 == table.partitions.size());
        ++calls;
      }
    } else if (ParseAkaiItemPath(path, item) && item.volume.empty() &&
               item.partition < static_cast<int>(table.partitions.size())) {
      const AkaiPartition& p = table.partitions[static_cast<size_t>(item.partition)];
      DefragmentPartition(device, static_cast<int32_t>(p.start + 3), 2,
                          "Partition " + std::string(1, static_cast<char>('A' + item.partition)), true);
      ++calls;
    }
  } catch (const Error& e) {
    WriteLog("Defragment " + std::string(path) + ": " + e.description());
  }
  return calls;
}

void EraseAkaiEditParameters(Asker& asker) {
  if (asker.Message("Delete all saved Akai Parameter settings?", kOKCancel | kQuestion) != kOK) return;
  DeleteSettingsSection(SettingsRoot(), "AkaiEdit");
}

// Builds the working set of services: scan returns a command result, or 3 when the user stopped
// it, and rebuild returns the image path, or an empty string when none was made.
AkaiDriveServices DefaultAkaiDriveServices() {
  AkaiDriveServices s;
  s.scan = [](Asker& asker, std::string_view device, AkaiScanMode mode, std::string_view recordFolder,
              std::string& log) {
    AkaiScanRequest request;
    request.mode = mode;
    request.recordParent = std::string(recordFolder);
    // Strip mode is marked as confirmed without a question here, so the caller must have asked
    // first, as StripAkaiDriveCommand does.
    request.stripConfirmed = mode == AkaiScanMode::kStrip;
    if (mode == AkaiScanMode::kLog && !AskAkaiScanQuestions(asker, request)) return 3;
    try {
      const AkaiScanResult r = ScanAkaiDrive(asker, device, request);
      if (r.cancelled) return 3;
      for (const std::string& p : r.problems) WriteLog("Akai drive scan: " + p);
      log = r.logText;
      return r.code == 2 ? kCmdDone : kCmdNothing;
    } catch (const Error& e) {
      asker.Message("The Akai drive could not be scanned: " + e.description(), kOKOnly | kExclamation, "Akai");
      return kCmdFailed;
    }
  };
  s.rebuild = [](Asker& asker, std::string_view recordFolder) -> std::string {
    AkaiRebuildRequest request;
    request.recordFolder = std::string(recordFolder);
    request.imagePath = ChooseFile(asker, recordFolder, "*.img;*.nrg;*.iso",
                                   "Virtual Drives|*.img;*.nrg;*.iso|All Files (*.*)|*.*", false, false,
                                   "Save File As");
    if (request.imagePath.empty()) return {};
    // Cancelling this dialog does not stop the rebuild, unlike the one above: the result is passed
    // on untested.
    request.samplesFolder = ChooseFolder(
        asker, recordFolder,
        "Please choose the folder where your .s files are; Click cancel if you have no corresponding .s files.");
    try {
      const AkaiRebuildResult r = RebuildAkaiDrive(asker, request);
      if (r.cancelled) return std::string();
      for (const std::string& w : r.warnings) asker.Message(w, kOKOnly | kExclamation, "Akai");
      if (const std::string summary = AkaiRebuildSummary(r); !summary.empty())
        asker.Message(summary, kOKOnly | kInformation);
      return r.imagePath;
    } catch (const Error& e) {
      asker.Message("The Akai drive image was not built: " + e.description(), kOKOnly | kExclamation, "Akai");
      return {};
    }
  };
  return s;
}

namespace {

// scan can be an empty function; testing it first keeps the drive commands from calling it.
bool ScanAvailable(Asker& asker, const AkaiDriveServices& services) {
  if (services.scan) return true;
  asker.Message("The Akai drive scan is not available in this build.", kOKOnly | kInformation, "Akai");
  return false;
}

}  // namespace

// Runs the scan in log mode and saves its text to the chosen file. The scan also gets the folder
// of that file as its record folder.
int32_t LogAkaiDriveCommand(Asker& asker, std::string_view device, const AkaiDriveServices& services) {
  const std::string file = ChooseFile(asker, "", "Akai Drive.txt", "Text Files (*.txt)|*.txt", false);
  if (file.empty()) return kCmdNothing;
  if (!ScanAvailable(asker, services)) return kCmdNothing;
  std::string log;
  const int32_t r = services.scan(asker, device, AkaiScanMode::kLog, fs::path(file).parent_path().string(), log);
  if (r != kCmdDone) return kCmdFailed;
  // The new log replaces the whole file: written beside it, then renamed over it.
  const std::string tmp = file + ".part";
  ByteBuffer text(log.size());
  std::copy(log.begin(), log.end(), text.data());
  std::error_code ec;
  // A .part file left by an earlier run is removed first; the error code is not tested, since the
  // file need not exist.
  fs::remove(tmp, ec);
  if (!SaveFile(asker, std::string_view(tmp), text, 0, true)) return kCmdFailed;
  fs::rename(tmp, file, ec);
  if (ec) {
    fs::remove(tmp, ec);
    asker.Message("The log could not be written to " + file + ".", kOKOnly | kExclamation);
    return kCmdFailed;
  }
  asker.Message("Finished logging Akai Drive.", kOKOnly | kInformation);
  return kCmdDone;
}

int32_t StripAkaiDriveCommand(Asker& asker, std::string_view device, const AkaiDriveServices& services) {
  if (!ScanAvailable(asker, services)) return kCmdNothing;
  // The second button, Cancel, is the default, so pressing Enter by habit does not start the
  // overwrite.
  if (asker.Message(
          "Strip Akai Drive: the audio of every sample on " + std::string(device) +
              " is overwritten, and so are the free clusters; only the directories, programs and sample headers "
              "are kept. This cannot be undone. Do you want to continue?",
          kOKCancel | kExclamation | kDefaultButton2) != kOK) {
    asker.Message("Strip cancelled; nothing was changed.", kOKOnly | kInformation);
    return kCmdNothing;
  }
  std::string log;
  const int32_t r = services.scan(asker, device, AkaiScanMode::kStrip, {}, log);
  // 3 means the scan was cancelled rather than failed. Unlike the message above, this one does not
  // say that nothing was changed.
  if (r == 3) {
    asker.Message("Strip cancelled.", kOKOnly | kInformation);
    return kCmdNothing;
  }
  asker.Message(r == kCmdDone ? "DONE!" : "Stripping the Akai drive failed.",
                kOKOnly | (r == kCmdDone ? kInformation : kCritical));
  return r == kCmdDone ? kCmdDone : kCmdFailed;
}

int32_t EditAkaiProgramCommand(Asker& asker, std::string_view path, const AkaiDriveServices& services) {
  // No edit parameters are stored by this program, so a pass has nothing to apply.
  if (!services.scan) return kCmdNothing;
  std::string log;
  int passes = 0;
  // Each pass that reports kCmdDone leads to another, up to 1000 scans; the limit ends the loop if
  // the scan keeps reporting that.
  while (services.scan(asker, GetDevicePart(path), AkaiScanMode::kEdit, {}, log) == kCmdDone && ++passes < 1000) {
  }
  return kCmdNothing;
}

std::string RebuildAkaiDriveCommand(Asker& asker, const AkaiDriveServices& services, VirtualDriveTree* tree) {
  const std::string folder = ChooseFolder(asker, "", "Choose Folder with .rdt files");
  if (folder.empty()) return {};
  if (!services.rebuild) {
    asker.Message("The Akai drive rebuild is not available in this build.", kOKOnly | kInformation, "Akai");
    return {};
  }
  const std::string image = services.rebuild(asker, folder);
  // An empty path means the rebuild was cancelled or failed, and then no virtual drive is added.
  if (!image.empty()) {
    AddVirtualDrive(asker, image, 1, family::kAkai, tree);
  }
  return image;
}

// ---- Program commands ------------------------------------------------------------------------------------

namespace {

// A program with this channel value belongs to all 16 channels when programs are grouped in
// CombineAkaiPrograms.
constexpr uint8_t kOmniChannel = 255;

struct ProgramPlace {
  AkaiItemPath item;
  AkaiItemPlace place;
  std::string volumePath;
};

// The located program (or volume) of a path; false after a message when it is not one.
bool LocateProgram(Asker& asker, std::string_view path, ProgramPlace& out, bool volume) {
  // The volume flag decides which shape is valid: a volume path must have no object part, a
  // program path must have one.
  if (!ParseAkaiItemPath(path, out.item) || out.item.volume.empty() || out.item.object.empty() == !volume) return false;
  out.place = LocateAkaiItem(asker, out.item);
  if (!volume && out.place.fileType != ft::kAkaiS3000Program && out.place.fileType != ft::kAkaiS1000Program) {
    asker.Message("This command works on Akai programs only.", kOKOnly | kExclamation, "Akai");
    return false;
  }
  out.volumePath = volume ? std::string(path) : std::string(path.substr(0, path.find_last_of('\\')));
  return true;
}

// The first program entry of an image.
const AkaiImageEntry* FirstProgram(const std::vector<AkaiImageEntry>& entries) {
  // The pointer leads into the given vector, so that vector must outlive it and stay unchanged.
  for (const auto& e : entries)
    if (IsAkaiProgramType(e.type)) return &e;
  return nullptr;
}

// The size of one record in a program. The header fills one block too, so keygroup k, counted from
// 1, starts at program + k * block.
int BlockOf(Asker& asker, const ByteBuffer& image, int64_t program) {
  return GetAkaiProgramType(asker, image, program) == kTypeS1000Program ? kS1000Block : kS3000Block;
}

// Writes the links of a program's header and keygroups in the layout of its block size.
void RelinkProgram(ByteBuffer& image, int64_t program, int block) {
  // Record 0 is the header, hence the inclusive loop: a program with 3 keygroups gets 4 links.
  const int32_t count = image[program + kProgramKeygroupCount];
  for (int32_t i = 0; i <= count; ++i)
    SetAkaiKeygroupLink(image, program + int64_t{i} * block, i, block == kS1000Block ? kTypeS1000Program : kTypeS3000Program);
}

// Mono: a right-hand zone ("-R" or " R") whose left-hand partner (the same name ending "-L" or " L") plays
// earlier in the same keygroup is emptied and the partner centred.
void MakeProgramMono(ByteBuffer& image, int64_t program, int block) {
  auto trimmed = [&](int64_t at) {
    std::string n = GetAkaiName(image, at);
    while (!n.empty() && n.back() == ' ') n.pop_back();
    return n;
  };
  auto side = [](const std::string& n, char s) {
    // The separator is required, so a name such as "BELL" is not taken for a left-hand side.
    return n.size() >= 2 && (n[n.size() - 2] == '-' || n[n.size() - 2] == ' ') && n.back() == s;
  };
  const int32_t count = image[program + kProgramKeygroupCount];
  for (int32_t k = 1; k <= count; ++k) {
    const int64_t kg = program + int64_t{k} * block;
    if (!image.Contains(kg, block)) break;
    for (int z = 1; z < 4; ++z) {
      const int64_t zr = kg + kKeygroupZone + int64_t{z} * kZoneSize;
      const std::string right = trimmed(zr);
      if (!side(right, 'R')) continue;
      for (int l = 0; l < z; ++l) {
        const int64_t zl = kg + kKeygroupZone + int64_t{l} * kZoneSize;
        const std::string left = trimmed(zl);
        // Just the final letter is dropped, so the separators must agree: "PIANO-R" pairs with
        // "PIANO-L" but not with "PIANO L".
        if (!side(left, 'L') || left.substr(0, left.size() - 1) != right.substr(0, right.size() - 1)) continue;
        PutAkaiName(image, zr, "");
        image[zl + 18] = 0;
        break;
      }
    }
  }
}

std::vector<std::string> DirectoryNames(const ByteBuffer& dir, int32_t entries) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < entries; ++i)
    if (IsAkaiDirEntry(dir, int64_t{i} * kEntrySize)) names.push_back(GetAkaiName(dir, int64_t{i} * kEntrySize));
  return names;
}

// Returns the byte offset of the entry, not its index, or -1 when no used slot has the name.
// Trailing spaces and case are ignored.
int64_t FindEntry(const ByteBuffer& dir, int32_t entries, std::string_view name) {
  for (int32_t i = 0; i < entries; ++i) {
    const int64_t e = int64_t{i} * kEntrySize;
    if (!IsAkaiDirEntry(dir, e)) continue;
    std::string n = GetAkaiName(dir, e);
    while (!n.empty() && n.back() == ' ') n.pop_back();
    std::string want(name);
    while (!want.empty() && want.back() == ' ') want.pop_back();
    if (EqualNoCase(n, want)) return e;
  }
  return -1;
}

// Writes the full buffer back from the directory's first block. Its size must be a multiple of
// kBlockSize, since the division drops a remainder. A failed write throws, which OnAkaiItem turns
// into a message.
void WriteDirectory(Asker& asker, const ProgramPlace& pp, const ByteBuffer& dir) {
  if (WriteSCSIBlocks(asker, pp.item.device, static_cast<int32_t>(pp.place.directoryBlock),
                      static_cast<int32_t>(dir.size() / kBlockSize), dir, kNoStatusDisplay) != kDone)
    ThrowFormat("the volume directory could not be written", "Akai");
}

// Programs first in the volume's directory.
void SortVolumeDirectory(Asker& asker, const ProgramPlace& pp) {
  int32_t entries = 0;
  // The directory is read again, because the write just before this call has added entries to it.
  ByteBuffer dir = ReadAkaiVolumeDirectory(asker, pp.item.device, pp.place, entries);
  SortAkaiDirectory(dir);
  WriteDirectory(asker, pp, dir);
}

int32_t Failed(Asker& asker, const Error& e) {
  asker.Message(e.description(), kOKOnly | kExclamation, "Akai");
  return kCmdFailed;
}

// Runs a command on a located program or volume; a format error is shown and fails the command. The body
// gets the command's one asker.
template <class Body>
int32_t OnAkaiItem(Asker& asker, std::string_view path, bool volume, Body body) {
  try {
    ProgramPlace pp;
    // A path of the wrong kind counts as nothing done, not as a failure.
    if (!LocateProgram(asker, path, pp, volume)) return kCmdNothing;
    return body(pp, asker);
  } catch (const Error& e) {
    // The body may have thrown with the status window still open.
    asker.status().Hide();
    return Failed(asker, e);
  }
}

// A program read alone from its volume, with its entry in the image; false when it did not read.
bool ReadProgramAlone(Asker& asker, const ProgramPlace& pp, std::string_view path, ByteBuffer& image,
                      AkaiImageEntry& entry) {
  if (ReadAkai(asker, pp.item.device, image, path, pp.place.directoryBlock, pp.place.fileType, true) != Outcome::Done)
    return false;
  const auto listed = ListAkaiImageEntries(image, GetAkaiDirSize(image));
  const AkaiImageEntry* first = FirstProgram(listed);
  if (!first) return false;
  // The entry is copied because first points into listed, which ends with this function.
  entry = *first;
  return true;
}

}  // namespace

// Reads the program alone, renames it in memory, makes it mono if the user agrees and adds it to
// the volume it came from.
int32_t CopyAkaiProgram(Asker& asker, std::string_view programPath, std::string& newName) {
  return OnAkaiItem(asker, programPath, false, [&](const ProgramPlace& pp, Asker& asker) -> int32_t {
    ByteBuffer image;
    AkaiImageEntry program;
    if (!ReadProgramAlone(asker, pp, programPath, image, program)) return kCmdFailed;
    const AkaiImageEntry* entry = &program;
    int32_t entries = 0;
    const ByteBuffer dir = ReadAkaiVolumeDirectory(asker, pp.item.device, pp.place, entries);
    const std::string name = AkaiCopyName(entry->name, DirectoryNames(dir, entries));
    if (name.empty()) {
      asker.Message("No free name for a copy of " + entry->name + ".", kOKOnly | kExclamation, "Akai");
      return kCmdFailed;
    }
    // The name is stored twice, in the directory entry and at byte 3 of the program itself; both
    // must change together.
    PutAkaiName(image, entry->offset, name);
    PutAkaiName(image, entry->objectOffset() + 3, name);
    if (asker.Message("Make this new Akai Program, \"" + name + "\", Mono?", kYesNo | kQuestion) == kYes)
      MakeProgramMono(image, entry->objectOffset(), BlockOf(asker, image, entry->objectOffset()));
    int64_t location = pp.place.directoryBlock;
    AkaiWriteReport report;
    if (WriteAkai(asker, pp.item.device, {}, image, pp.volumePath, location, ft::kAkaiVolume, {}, true, &report) !=
        Outcome::Done)
      return kCmdFailed;
    SortVolumeDirectory(asker, pp);
    newName = report.names.empty() ? name : report.names.front();
    while (!newName.empty() && newName.back() == ' ') newName.pop_back();
    return kCmdDone;
  });
}

// Joins programs that share a MIDI channel and program number into one new program per group,
// named by the user. The source programs are not deleted here; the names written are added to
// created.
int32_t CombineAkaiPrograms(Asker& asker, std::string_view volumePath, std::vector<std::string>& created) {
  return OnAkaiItem(asker, volumePath, true, [&](const ProgramPlace& pp, Asker& asker) -> int32_t {
    ByteBuffer vol;
    asker.status().Show();
    asker.status().SetText("Reading Akai Volume...");
    const int32_t read = AkaiResultNumber(
        ReadAkai(asker, pp.item.device, vol, volumePath, pp.place.partition.start, ft::kAkaiVolume, true));
    asker.status().Hide();
    if (read != kAkaiDone) return kCmdFailed;
    struct Program {
      std::string name;
      ByteBuffer object;
      int block = kS1000Block;
    };
    std::vector<Program> programs;
    for (const auto& e : ListAkaiImageEntries(vol, GetAkaiDirSize(vol))) {
      if (!IsAkaiProgramType(e.type)) continue;
      const int block = BlockOf(asker, vol, e.objectOffset());
      // A program is its header plus its keygroups, each one block: 3 keygroups make 4 blocks.
      // Programs that run past the image are left out.
      const int64_t bytes = (int64_t{vol[e.objectOffset() + kProgramKeygroupCount]} + 1) * block;
      if (!vol.Contains(e.objectOffset(), bytes)) continue;
      programs.push_back({e.name, vol.Slice(e.objectOffset(), bytes), block});
    }
    if (programs.size() < 2) {
      asker.Message("There is not more than one Akai Program found in this Volume.", kOKOnly | kInformation, "Akai");
      return kCmdNothing;
    }
    bool met = false;
    // Stored channels and program numbers count from 0, while the messages add 1. A program on the
    // omni channel joins the groups of all 16 channels, so the same one can be offered more than
    // once.
    for (int c = 0; c < 16; ++c)
      for (int n = 0; n < 128; ++n) {
        std::vector<const Program*> group;
        for (const auto& p : programs)
          if ((p.object[16] == c || p.object[16] == kOmniChannel) && p.object[15] == n) group.push_back(&p);
        if (group.size() < 2) continue;
        met = true;
        const int block = group.front()->block;
        bool mixed = false;
        for (const Program* p : group) mixed |= p->block != block;
        if (mixed) {
          // The two layouts cannot share one program record.
          asker.Message("The programs of MIDI Channel " + std::to_string(c + 1) + " and Program Number " +
                            std::to_string(n + 1) + " mix S1000 and S3000 programs; they are not combined.",
                        kOKOnly | kExclamation, "Akai");
          continue;
        }
        // The first program supplies the header and its own keygroups; from the others just the
        // keygroups are taken, starting one block in.
        ByteBuffer combined = group.front()->object;
        combined[43] = 0;
        int32_t count = combined[kProgramKeygroupCount];
        for (size_t i = 1; i < group.size(); ++i) {
          const int32_t more = group[i]->object[kProgramKeygroupCount];
          // A program that would bring the count to the limit is passed over; a smaller one after
          // it can still be added.
          if (count + more >= kAkaiMaxProgramKeygroups) {
            asker.Message("Too many keygroups in Program (" + std::to_string(count) + ").", kOKOnly | kExclamation,
                          "Akai");
            continue;
          }
          combined.append(group[i]->object.View(block, int64_t{more} * block));
          count += more;
        }
        const auto answer =
            asker.Input("Please name your new combined Akai Program, based out of MIDI Channel " +
                            std::to_string(c + 1) + " and Program Number " + std::to_string(n + 1) +
                            ".\r\n\r\nIf you do not want to combine these, click Cancel or leave this field blank.",
                        "Name Akai Program", group.front()->name);
        // Cancel or a blank name leaves out this group; the loop goes on with the next.
        if (!answer || answer->empty()) continue;
        const std::string name = MakeAkaiName(xutil::Upper(answer->substr(0, 12)));
        // The header still holds the first program's count, so it must be set to the joined total:
        // 5 and 7 keygroups give 12.
        combined[kProgramKeygroupCount] = static_cast<uint8_t>(count);
        PutAkaiName(combined, 3, name);
        const bool s3000 = block == kS3000Block;
        // The object starts here in the image, after the directory; S3000 programs get twice the
        // directory space.
        const int64_t area = s3000 ? 16384 : 8192;
        ByteBuffer image(static_cast<size_t>(area));
        image.append(combined.View(0, static_cast<int64_t>(combined.size())));
        image.resize(static_cast<size_t>(area + CeilDiv(static_cast<double>(combined.size()), kClusterBytes) * kClusterBytes));
        int32_t mark = 0;
        PutAkaiDirEntry(image, 0, name, s3000 ? kTypeS3000Program : kTypeS1000Program,
                        static_cast<int64_t>(combined.size()), area, mark);
        // Appended keygroups still hold links made for their old programs. The links are set
        // before the clean-up and again after it, so that they fit the keygroups it leaves.
        RelinkProgram(image, area, block);
        CleanUpAkaiProgram(asker, image, true);
        RelinkProgram(image, area, block);
        int64_t location = pp.place.directoryBlock;
        AkaiWriteReport report;
        if (WriteAkai(asker, pp.item.device, {}, image, volumePath, location, ft::kAkaiVolume, {}, true, &report) ==
            Outcome::Done) {
          SortVolumeDirectory(asker, pp);
          for (auto written : report.names) {
            while (!written.empty() && written.back() == ' ') written.pop_back();
            created.push_back(written);
          }
        }
      }
    asker.Message(met ? "Finished combining Programs in this Akai Volume."
                      : "No Programs in this Volume share the same MIDI Channel and Program Number.",
                  kOKOnly | kInformation, "Akai");
    return created.empty() ? kCmdNothing : kCmdDone;
  });
}

// Cleans up the program in a memory copy of its volume, then writes it over its own clusters and
// frees those no longer needed.
int32_t CompressAkaiProgram(Asker& asker, std::string_view programPath) {
  return OnAkaiItem(asker, programPath, false, [&](const ProgramPlace& pp, Asker& asker) -> int32_t {
    // The whole volume, so that the clean-up sees which samples the program's zones can name.
    ByteBuffer vol;
    if (ReadAkai(asker, pp.item.device, vol, pp.volumePath, pp.place.partition.start, ft::kAkaiVolume, false) !=
        Outcome::Done)
      return kCmdFailed;
    const int32_t dirSize = GetAkaiDirSize(vol);
    const std::string own = pp.item.object;
    for (const auto& e : ListAkaiImageEntries(vol, dirSize)) {
      if (!IsAkaiProgramType(e.type)) continue;
      std::string n = e.name;
      while (!n.empty() && n.back() == ' ') n.pop_back();
      // The other programs' entries are blanked in memory alone, so the clean-up and the search
      // after it deal with this program and leave the rest out.
      if (!EqualNoCase(n, own))
        for (int64_t i = 0; i < kEntrySize; ++i) vol[e.offset + i] = 0;
    }
    // A true result means more than one program came out, which cannot go back into one directory
    // entry; nothing has been written yet.
    if (CleanUpAkaiProgram(asker, vol, false)) {
      asker.Message("This program would be split into several programs by the clean-up; it is left as it is.",
                    kOKOnly | kExclamation, "Akai");
      return kCmdFailed;
    }
    const AkaiImageEntry* cleaned = nullptr;
    const auto after = ListAkaiImageEntries(vol, GetAkaiDirSize(vol));
    for (const auto& e : after)
      if (IsAkaiProgramType(e.type)) cleaned = &e;
    if (!cleaned) return kCmdFailed;
    const int64_t at = cleaned->objectOffset();
    const int block = BlockOf(asker, vol, at);
    const int64_t length = (int64_t{vol[at + kProgramKeygroupCount]} + 1) * block;
    RelinkProgram(vol, at, block);

    // In place, along the program's own chain: data, then the directory, then the allocation table.
    int32_t entries = 0;
    // The directory comes fresh from the disk: the copy in vol has the other programs blanked and
    // must not be written back.
    ByteBuffer dir = ReadAkaiVolumeDirectory(asker, pp.item.device, pp.place, entries);
    const int64_t e = FindEntry(dir, entries, own);
    if (e < 0) return kCmdFailed;
    ByteBuffer header = ReadAkaiPartitionHeader(asker, pp.item.device, pp.place.partition);
    const int32_t clusters = static_cast<int32_t>(pp.place.partition.blocks / kBlocksPerCluster);
    // Bytes 20 and 21 of the entry hold the first cluster. A damaged chain throws before a write
    // could reach clusters of another object.
    const AkaiChain chain = WalkAkaiFatChain(header, GetWordLE(dir, e + 20), clusters);
    if (chain.fault != ChainFault::kNone) ThrowFormat("the program's chain is damaged: " + chain.Describe(), "Akai");
    const int64_t need = CeilDiv(static_cast<double>(length), kClusterBytes);
    // Just the clusters the program already owns are used; none are claimed, so a longer result
    // throws before a byte is written.
    if (need > static_cast<int64_t>(chain.clusters.size()))
      ThrowFormat("the cleaned program does not fit its clusters", "Akai");
    for (int64_t k = 0; k < need; ++k) {
      const int64_t from = k * kClusterBytes;
      const int64_t bytes = std::min<int64_t>(kClusterBytes, length - from);
      // Each piece is rounded up to full blocks, so the last one can be shorter than a cluster.
      ByteBuffer piece(static_cast<size_t>(CeilDiv(static_cast<double>(bytes), kBlockSize) * kBlockSize));
      piece.Write(0, vol.View(at + from, bytes));
      if (WriteSCSIBlocks(asker, pp.item.device,
                          static_cast<int32_t>(pp.place.partition.start + chain.clusters[k] * kBlocksPerCluster),
                          static_cast<int32_t>(piece.size() / kBlockSize), piece, kNoStatusDisplay) != kDone)
        ThrowFormat("writing the program failed", "Akai");
    }
    PutLE(dir, e + 17, length, 3);
    WriteDirectory(asker, pp, dir);
    if (need < static_cast<int64_t>(chain.clusters.size())) {
      // With 5 clusters of which 3 are needed, the third becomes the end of the chain and the
      // fourth and fifth are set free. The table is written last, so that until then the spare
      // clusters remain claimed by the chain.
      PutIntLE(header, kFatBase + 2 * int64_t{chain.clusters[need - 1]}, kFatEndObject);
      for (size_t k = static_cast<size_t>(need); k < chain.clusters.size(); ++k)
        PutIntLE(header, kFatBase + 2 * int64_t{chain.clusters[k]}, 0);
      if (WriteSCSIBlocks(asker, pp.item.device, static_cast<int32_t>(pp.place.partition.start),
                          static_cast<int32_t>(header.size() / kBlockSize), header, kNoStatusDisplay) != kDone)
        ThrowFormat("writing the allocation table failed", "Akai");
    }
    return kCmdDone;
  });
}

// Expands the keygroups in memory, writes the result beside the original, deletes the original and
// gives the new program its name.
int32_t ExpandAkaiProgram(Asker& asker, std::string_view programPath) {
  return OnAkaiItem(asker, programPath, false, [&](const ProgramPlace& pp, Asker& asker) -> int32_t {
    ByteBuffer image;
    AkaiImageEntry program;
    if (!ReadProgramAlone(asker, pp, programPath, image, program)) return kCmdFailed;
    const AkaiImageEntry* entry = &program;
    const std::string original = entry->name;
    const int32_t before = image[entry->objectOffset() + kProgramKeygroupCount];
    if (!ExpandAkaiKeygroups(asker, image)) return kCmdFailed;
    const auto expanded = ListAkaiImageEntries(image, GetAkaiDirSize(image));
    const AkaiImageEntry* now = FirstProgram(expanded);
    if (!now || image[now->objectOffset() + kProgramKeygroupCount] == before) {
      asker.Message("No keygroup of this program plays more than one sample.", kOKOnly | kInformation, "Akai");
      return kCmdNothing;
    }
    // The expanded program is written beside the original first (under a passing name), so that a failed
    // write leaves the original as it was.
    int64_t location = pp.place.directoryBlock;
    AkaiWriteReport report;
    if (WriteAkai(asker, pp.item.device, {}, image, pp.volumePath, location, ft::kAkaiVolume, {}, true, &report) !=
            Outcome::Done ||
        report.names.empty())
      return kCmdFailed;
    const std::string written = report.names.front();
    // When the delete fails both programs stay, and the command still counts as done.
    if (DeleteAkaiItem(asker, pp.item.device, pp.place, original) != 0) {
      asker.Message("The expanded program was written as " + written + "; the original was kept.",
                    kOKOnly | kInformation, "Akai");
      return kCmdDone;
    }
    int32_t entries = 0;
    ByteBuffer dir = ReadAkaiVolumeDirectory(asker, pp.item.device, pp.place, entries);
    const int64_t e = FindEntry(dir, entries, written);
    if (e < 0) return kCmdDone;
    PutAkaiName(dir, e, original);
    ByteBuffer first;
    // The entry's cluster number is relative to the partition, so it is turned into blocks and
    // added to the partition's start.
    const int32_t block = static_cast<int32_t>(pp.place.partition.start + int64_t{GetWordLE(dir, e + 20)} * kBlocksPerCluster);
    // The program's own name is at byte 3, so its first block is enough.
    if (ReadSCSIBlocks(asker, pp.item.device, block, 1, first, kNoStatusDisplay) != kDone)
      ThrowFormat("reading the program failed", "Akai");
    PutAkaiName(first, 3, original);
    if (WriteSCSIBlocks(asker, pp.item.device, block, 1, first, kNoStatusDisplay) != kDone)
      ThrowFormat("writing the program failed", "Akai");
    // The directory goes last, so the entry takes the old name once the program itself carries it.
    WriteDirectory(asker, pp, dir);
    return kCmdDone;
  });
}

}  // namespace velunor::akai
