// Sample, Giga and MachFive commands of the explorer.
#include "directory/sample_commands.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "devices/detect.h"
#include "directory/directory_options.h"
#include "directory/samplesearch.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/folderpaths.h"
#include "foundation/dialogs.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/process.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "foundation/text.h"
#include "formats/giga/gig_instruments.h"
#include "formats/soft/sampletank.h"
#include "foundation/program.h"
#include "foundation/temp_folder.h"
#include "samples/extract.h"
#include "samples/dsp_engine.h"
#include "samples/reader.h"
#include "samples/riffwalk.h"

namespace velunor {

namespace fs = std::filesystem;

namespace {

constexpr char kSource[] = "SampleCommands";

// A private working folder for one copy, inside the run's temporary folder; removed with its files.
class WorkFolder : public ScopedTempSubfolder {
 public:
  WorkFolder() : ScopedTempSubfolder("edit", err::kPathFileAccess, "cannot make a working folder", kSource) {}
};

// The copy's name: the file's own name, with ".wav" in place of the player's ".tmp".
std::string CopyName(const std::string& path) {
  // A name such as "take.TMP" becomes "take.wav", while "kick.aif" keeps its own extension.
  std::string name = fs::path(path).filename().string();
  // A path that ends in a separator has an empty filename(), and the copy still needs a name
  // inside the working folder.
  if (name.empty()) name = "sample.wav";
  if (EqualNoCase(GetExtension(name), ".tmp")) name = StripExtension(name) + ".wav";
  return name;
}

bool CopyOnto(const std::string& from, const std::string& to) { return CopyFiles(from, to); }

struct FileStamp {
  fs::file_time_type time{};
  uintmax_t size = 0;
  // Time and size are compared together, so a difference in either one counts as a change.
  bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const std::string& path) {
  // The error_code overloads do not throw. A file that cannot be read gets the smallest time and
  // the largest size, so a copy that has vanished differs from its earlier stamp.
  std::error_code ec;
  FileStamp s;
  s.time = fs::last_write_time(path, ec);
  s.size = fs::file_size(path, ec);
  return s;
}

// The result of LoadFile is not passed on. A caller that needs the rate notices an empty image
// because FindRateField finds no field in fewer than 12 bytes.
ByteBuffer LoadImage(Asker& asker, const std::string& path) {
  ByteBuffer image;
  LoadFile(asker, path, image);
  return image;
}

// Callers hand over as many bytes as the place at pos holds: 8 or 10 for a rate field, the slot's
// length for SampleTank data. Nothing behind the place has to move, and later chunks keep their
// positions.
void PatchInPlace(Asker& asker, const std::string& path, int64_t pos, const ByteBuffer& bytes) {
  if (!SaveFile(asker, std::string_view(path), bytes, pos, true))
    throw Error(err::kPathFileAccess, "cannot write into " + path, kSource);
}

}  // namespace

bool RunSampleOperation(Asker& asker, const std::string& samplePath, int32_t operation) {
  std::error_code ec;
  // A missing file and a folder are both turned away here, before any working folder is made.
  if (samplePath.empty() || !fs::is_regular_file(samplePath, ec)) {
    asker.Message("There is no sample in the wave player to process.", kOKOnly | kExclamation);
    return false;
  }
  ByteBuffer buffer;
  if (EqualNoCase(GetExtension(samplePath), ".wav")) {
    ProcessSampleFile(asker, samplePath, buffer, operation);
    return true;
  }
  // The player's temporary file is processed under a .wav name of its own, never beside the original.
  WorkFolder work;
  // The working folder lives until this function returns or throws, so the copy must be written
  // back before then.
  const std::string copy = work.File(CopyName(samplePath));
  if (!CopyOnto(samplePath, copy)) throw Error(err::kPathFileAccess, "cannot copy " + samplePath, kSource);
  ProcessArgs args;
  ProcessSampleFile(asker, copy, buffer, operation, 0, args);
  // The copy goes back when ProcessSampleFile has set args.written; otherwise the player's file is
  // left untouched and the result is still true.
  if (args.written && !CopyOnto(copy, samplePath))
    throw Error(err::kPathFileAccess, "cannot write the processed sample back to " + samplePath, kSource);
  return true;
}

// Examples: 48000 / 22050 is 2.18, rounded to 2, which gives 44100; 32000 gives 1.45, so 22050;
// 33075 is exactly 1.5 and goes to the even 2, so 44100. 8000 rounds to 0 steps and 96000 to 4
// (88200), and the clamp lifts or lowers these to 22050 and 44100.
int32_t EditorSampleRate(int32_t rate) {
  if (rate == 44100 || rate == 22050) return rate;
  const int64_t steps = riff::RoundHalfEven(rate / 22050.0);
  // The product is formed in 64 bits because rounding up can pass the 32-bit range: 2147483647
  // rounds to 97392 steps, or 2147493600.
  return static_cast<int32_t>(std::clamp<int64_t>(steps * 22050, 22050, 44100));
}

RateField FindRateField(const ByteBuffer& image) {
  RateField f;
  // Twelve bytes are the form tag, its size and the form type; the chunks begin after them, hence
  // the start position 12 below.
  if (image.size() < 12) return f;
  const std::string form = riff::TagAt(image, 0);
  if (form == "RIFF") {
    const int64_t fmt = riff::FindTopChunk(image, "fmt", false, 12);
    // In a "fmt " chunk the rate follows the tag (4), the size (4), the format code (2) and the
    // channel count (2). The eight bytes from there are the rate and the byte rate.
    if (fmt >= 0 && image.Contains(fmt + 12, 8)) f.pos = fmt + 12;
  } else if (form == "FORM") {
    const int64_t comm = riff::FindTopChunk(image, "COMM", true, 12);
    // In a "COMM" chunk the rate follows the tag (4), the size (4), the channels (2), the frame
    // count (4) and the sample size (2), which makes 16 bytes.
    if (comm >= 0 && image.Contains(comm + 16, 10)) {
      f.pos = comm + 16;
      f.aiff = true;
    }
  }
  if (f.pos >= 0) {
    // The raw bytes are copied out so that RestoreRateField can put them back exactly, with no
    // conversion to a number and back.
    const auto s = image.View(f.pos, f.aiff ? 10 : 8);
    f.bytes.assign(s.begin(), s.end());
  }
  return f;
}

// The field must have been found in this same image and have a pos of 0 or more, since the
// position is used unchecked.
int32_t StoredRate(const ByteBuffer& image, const RateField& f) {
  return f.aiff ? riff::GetExtendedRate(image, f.pos) : static_cast<int32_t>(GetDWordLE(image, f.pos));
}

RateField ReadRateField(Asker& asker, const std::string& path) { return FindRateField(LoadImage(asker, path)); }

void WriteRate(Asker& asker, const std::string& path, int32_t rate) {
  const ByteBuffer image = LoadImage(asker, path);
  const RateField f = FindRateField(image);
  if (f.pos < 0) throw Error(err::kBadFormat, path + " has no sample rate field", kSource);
  ByteBuffer bytes;
  if (f.aiff) {
    bytes.resize(10);
    riff::PutExtendedRate(bytes, 0, static_cast<uint32_t>(rate));
  } else {
    bytes.resize(8);
    // The frame size lies right behind the byte rate, 8 bytes after the rate. A file cut off
    // before it gets a byte rate of 0.
    const int64_t frameSize = image.Contains(f.pos + 8, 2) ? GetWordLE(image, f.pos + 8) : 0;
    PutLE(bytes, 0, rate, 4);
    // With 4-byte frames a rate of 44100 gives 176400. The product is taken in 64 bits, and its
    // low four bytes are stored.
    PutLE(bytes, 4, int64_t(rate) * frameSize, 4);
  }
  PatchInPlace(asker, path, f.pos, bytes);
}

void RestoreRateField(Asker& asker, const std::string& path, const RateField& field) {
  if (field.pos < 0) return;
  // The field is searched for again because an editor may have saved the file with its chunks in
  // other places; the old position in field.pos is not used for writing.
  const RateField now = FindRateField(LoadImage(asker, path));
  // A WAV field has 8 bytes and an AIFF field 10, so bytes kept from one form cannot go into the
  // other.
  if (now.pos < 0 || now.aiff != field.aiff) throw Error(err::kBadFormat, path + " lost its sample rate field", kSource);
  ByteBuffer bytes;
  bytes.vec() = field.bytes;
  PatchInPlace(asker, path, now.pos, bytes);
}

int32_t RunSampleEditor(Asker& asker, const std::vector<EditorItem>& items, const EditorRunner& run) {
  const std::string editor = CurrentOptions<DirectoryOptions>().sampleEditorPath;
  if (editor.empty()) {
    asker.Message("No Sample Editor has been specified.");
    return 0;
  }
  std::error_code ec;
  // The editor is checked once before the loop, so a wrong path gives one message and no item is
  // copied.
  if (!fs::is_regular_file(editor, ec)) {
    asker.Message("Sample Editor " + StripPath(editor) + " cannot be found.");
    return 0;
  }
  int32_t written = 0;
  for (const EditorItem& item : items) {
    if (!fs::is_regular_file(item.path, ec)) {
      asker.Message("The sample file " + item.path + " cannot be found.");
      continue;
    }
    // Each item gets its own folder, removed at the end of its turn on every way out of the loop
    // body. Two items with the same file name therefore do not meet.
    WorkFolder work;
    const std::string copy = work.File(CopyName(item.path));
    if (!CopyOnto(item.path, copy)) throw Error(err::kPathFileAccess, "cannot copy " + item.path, kSource);
    const ByteBuffer image = LoadImage(asker, copy);
    const RateField field = FindRateField(image);
    bool patched = false;
    if (field.pos >= 0) {
      const int32_t rate = StoredRate(image, field);
      const int32_t offered = EditorSampleRate(rate);
      // Only the number in the copy's header changes, not the sample data: a 48000 file is shown
      // to the editor as 44100 and gets its own rate back afterwards.
      if (offered != rate) {
        WriteRate(asker, copy, offered);
        patched = true;
      }
    }
    WriteLog("", true);
    WriteLog("Path to use: " + Quote(editor) + " " + Quote(copy), true);
    WriteLog("", true);
    // The stamp is taken after the rate was patched. Taken earlier, the patch itself would look
    // like an edit and the user's file would be rewritten each time.
    const FileStamp before = StampOf(copy);
    const std::vector<std::string> argv{editor, copy};
    const int rc = run ? run(argv) : RunProgramAndWait(asker, argv);
    WriteLog("Return Value: " + std::to_string(rc), true);
    // A failed start ends the whole command, and the files written so far stay counted. Other exit
    // codes are logged and not treated as failures; the stamp decides whether there was an edit.
    if (rc == -1) {
      asker.Message("Sample Editor " + StripPath(editor) + " could not be started.");
      return written;
    }
    if (StampOf(copy) == before) continue;  // unchanged: the user's file stays as it was
    // The stored rate must go back before the copy does, or the user's file would end up with the
    // rate that was offered to the editor.
    if (patched) RestoreRateField(asker, copy, field);
    if (!CopyOnto(copy, item.path)) throw Error(err::kPathFileAccess, "cannot write the edited sample to " + item.path, kSource);
    ++written;
    if (item.sampleTank && asker.Message("Write into existing file?", kYesNo | kQuestion) == kYes) {
      // A text such as "Piano 012" gives "012", which is number 12 and therefore index 11 below. A
      // text of fewer than three characters gives no digits and is refused.
      const std::string digits = item.text.size() >= 3 ? item.text.substr(item.text.size() - 3) : std::string();
      // The digit test comes first so that std::stoi gets three plain digits and cannot throw.
      // "000" is refused because the numbers start at 1.
      if (digits.size() != 3 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
          std::stoi(digits) < 1) {
        asker.Message("The sample number of " + Quote(item.text) +
                      " cannot be read; the SampleTank file was not changed.");
        continue;
      }
      // The item's file has already been written and counted, so a refusal by the bank does not
      // lower the result.
      WriteSampleTankSample(asker, item.bank, std::stoi(digits) - 1, copy);
    }
  }
  return written;
}

bool WriteSampleTankSample(Asker& asker, const std::string& bank, int64_t index, const std::string& edited) {
  const std::string sti = bank + ".sti", stw = bank + ".stw";
  ByteBuffer info;
  LoadFile(asker, sti, info);
  if (GetSampleTankVersion(info) == 0) throw Error(err::kBadFormat, sti + " is no SampleTank information file", kSource);
  // A sample's place is the sum of the sizes before it. With sizes 100, 200 and 300, index 1
  // starts at 100, and its length is 300 - 100 = 200.
  const int64_t offset = SumSampleTankSampleSizes(info, index);
  const int64_t length = SumSampleTankSampleSizes(info, index + 1) - offset;
  SampleInfo record;
  if (!GetWAVInfo(edited, record)) throw Error(err::kBadFormat, "cannot read the edited sample " + edited, kSource);
  std::error_code ec;
  const auto waveSize = static_cast<int64_t>(fs::file_size(stw, ec));
  if (ec) throw Error(err::kFileNotFound, stw + " cannot be read", kSource);
  // Both tests come before any write: a different length would run into the next sample or leave
  // old data behind, and a place beyond the end would lengthen the wave file.
  if (record.DataSize != length || offset + length > waveSize) {
    asker.Message("The edited sample holds " + std::to_string(record.DataSize) +
                      " bytes of sample data, but its place in " + stw + " holds " + std::to_string(length) +
                      " bytes; the SampleTank file was not changed.",
                  kOKOnly | kExclamation);
    return false;
  }
  ByteBuffer data;
  // Only the sample data is loaded, from DataStart on, so no WAV header gets into the bank.
  LoadFile(asker, edited, data, record.DataStart, record.DataSize);
  PatchInPlace(asker, stw, offset, data);
  return true;
}

void RunGigaEditor(Asker& asker, const std::vector<std::string>& targets, const EditorRunner& run) {
  const std::string program = WithSlash(GetGigaStudioFolder()) + "gsedit.exe";
  for (const std::string& target : targets) {
    const std::vector<std::string> argv{program, target};
    const int rc = run ? run(argv) : RunProgramAndWait(asker, argv);
    // The same program serves all targets, so after a failed start the remaining ones are not
    // tried.
    if (rc == -1) {
      asker.Message("The Giga editor " + program + " could not be started.");
      return;
    }
  }
}

// The switches are added, not combined as bits. 0x301 already holds 512, so adding 512 carries and
// gives 0x501 (1281); with both switches the result is 0x401 (1025), with the key switch alone
// 0x201 (513).
int32_t GigaGroupMode(const ExtractionSwitches& switches) {
  int32_t mode = 0x301;
  if (switches.StereoToMono) mode += 512;
  if (switches.AllowKeySwitch) mode -= 256;
  return mode;
}

void RunGigaExtraction(Asker& asker, GigaExtraction kind, const std::string& nodePath) {
  std::error_code ec;
  if (kind == GigaExtraction::kInstrument) {
    // The node is an instrument inside a .gig: the file is its parent, the name its last part.
    const fs::path node(nodePath);
    const std::string source = node.parent_path().string();
    const std::string name = node.filename().string();
    if (!fs::is_regular_file(source, ec) || name.empty()) {
      asker.Message("Choose an instrument inside a .gig file to extract it.", kOKOnly | kExclamation);
      return;
    }
    std::string folder = GetFolder(source);
    // The question repeats until the chosen folder is not on a CD-ROM; an empty answer ends the
    // command with nothing extracted.
    while (IsOnCdRom(folder)) {
      folder = ChooseFolder(asker, folder, "Please choose a directory where this file can be written to...");
      if (folder.empty()) return;
    }
    std::string target = SafeChildPath(RemoveBackslash(folder), name) + ".gig";
    int32_t answer = 0;
    if (ClaimTargetFile(asker, target, ".gig", 8, answer) == tfc::kCancel) return;
    giga::ExtractGigaInstrument(asker, source, name, {}, target);
    asker.Message("Extracted " + Quote(name) + " into " + target + ".", kOKOnly | kInformation);
    return;
  }
  if (!fs::is_regular_file(nodePath, ec)) {
    asker.Message("Choose a .gig file to extract its instruments.", kOKOnly | kExclamation);
    return;
  }
  // The grouping works on this copy of the path, and the closing message takes its folder from it
  // after the call, not from nodePath.
  std::string path = nodePath;
  const int32_t mode =
      kind == GigaExtraction::kGroups ? GigaGroupMode(ParseExtractionSwitches(CommandLine())) : giga::kGroupPerInstrument;
  const std::vector<std::string> written = giga::GroupGigaInstruments(asker, path, mode);
  asker.Message("Extracted " + std::to_string(written.size()) + " .gig file(s) into " + GetFolder(path) +
          (kind == GigaExtraction::kGroups ? "; the groups are listed in grouplog.txt in your Velunor data folder."
                                           : "."),
      kOKOnly | kInformation);
}

namespace {

// True when path lies at or below root (both made absolute and normal, links resolved as far as they exist).
bool InsideRoot(const fs::path& path, const fs::path& root) {
  std::error_code ec;
  // weakly_canonical also accepts a path whose last parts do not exist yet, which a target folder
  // may be before it is made.
  const fs::path p = fs::weakly_canonical(path, ec);
  if (ec) return false;
  const fs::path r = fs::weakly_canonical(root, ec);
  if (ec) return false;
  auto pi = p.begin();
  // Whole path parts are compared, not characters, so "/banks2" does not count as lying inside
  // "/banks".
  for (auto ri = r.begin(); ri != r.end(); ++ri, ++pi) {
    if (ri->empty()) continue;  // the empty name after a trailing '/'
    if (pi == p.end() || *pi != *ri) return false;
  }
  return true;
}

}  // namespace

int32_t CombineMachFiveBanks(Asker& asker, const std::string& rootText, int32_t& banks) {
  banks = 0;
  const fs::path root(rootText);
  std::vector<fs::path> found;
  std::error_code ec;
  // The banks are collected before anything moves, so the listing does not run over a folder that
  // is being changed. A root that cannot be read gives no banks.
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
    if (EqualNoCase(GetExtension(it->path().filename().string()), ".m5b")) found.push_back(it->path());
  // Sorting fixes the order of the banks. When two of them hold a file of the same name for the
  // same folder, the first in this order gets the place.
  std::sort(found.begin(), found.end());
  banks = static_cast<int32_t>(found.size());
  if (found.empty()) return 0;
  for (const char* f : {"Backup", "Performances", "Presets", "Samples"}) fs::create_directories(root / f, ec);
  ShowStatus(asker, 1, "Combing Banks...");
  int32_t moved = 0;
  for (const fs::path& bank : found) {
    std::vector<std::string> files;
    bool shown = false;
    FindFilesRecursive(asker, bank.string(), {".m5p", ".m5m", ".wav", ".aif"}, files, 1, TickCountMs(), shown, 0);
    if (shown) ShowStatus(asker, -1);  // a long search opened the window once more
    for (const std::string& f : files) {
      const fs::path holder = fs::path(f).parent_path();
      // "root/A.m5b/Samples/x.wav" goes to "root/Samples/x.wav". A file directly in "root/A.m5b"
      // would go to a folder beside root, which the next test refuses.
      const fs::path folder = holder.parent_path().parent_path() / holder.filename();
      const fs::path target = folder / fs::path(f).filename();
      if (!InsideRoot(folder, root)) {
        WriteLog("MachFive combiner: " + f + " left in place; its target " + target.string() +
                 " lies outside " + root.string());
        continue;
      }
      std::error_code te;
      // symlink_status also sees a link whose target is gone, so such a name counts as taken. The
      // test is needed because a rename can replace an existing file.
      if (fs::exists(fs::symlink_status(target, te))) continue;
      fs::create_directories(folder, te);
      // The rename sets te anew, so a folder that could not be made shows up here as a failed
      // move, which is logged.
      fs::rename(f, target, te);
      if (te) {
        WriteLog("MachFive combiner: cannot move " + f + ": " + te.message());
        continue;
      }
      ++moved;
    }
  }
  ShowStatus(asker, -1);
  return moved;
}

void RunMachFiveCombiner(Asker& asker) {
  for (;;) {
    const std::string root =
        ChooseFolder(asker, "", "MachFive Combine SoundBanks: Select folder which has MachFive SoundBanks in them...");
    if (root.empty()) return;
    int32_t banks = 0;
    CombineMachFiveBanks(asker, root, banks);
    if (asker.Message("Again?", kOKCancel | kQuestion) != kOK) return;
  }
}

}  // namespace velunor
