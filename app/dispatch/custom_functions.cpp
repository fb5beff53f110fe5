/*
 * Runs the tools that work on a whole list of files at once, and holds the small text and buffer
 * helpers that go with them. A job code passes IsFileListJob and reaches its routine through
 * RunFileListJob, which hands on the asker and the file list. The longer jobs written out here
 * follow one path: open the status window, work through the files while polling the cancel flag,
 * close the window, show one closing message, empty the list and return 2. Kontakt and SampleTank
 * files are loaded whole into memory, changed there and written back, and zip archives are built
 * beside their final name first.
 */
#include "dispatch/custom_functions.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>

#include "devices/detect.h"
#include "directory/fixrefs.h"
#include "directory/remap.h"
#include "formats/emu/emu_files.h"
#include "samples/samplefiletools.h"
#include "dispatch/distributor.h"
#include "dispatch/giga_tools.h"
#include "dispatch/route_outcome.h"
#include "formats/giga/giga_regions.h"
#include "formats/soft/kontakt_text.h"
#include "formats/soft/kontakt_tools.h"
#include "formats/soft/kontakt_xml.h"
#include "formats/soft/sampletank.h"
#include "foundation/bytebuffer.h"
#include "foundation/dialogs.h"
#include "foundation/files.h"
#include "foundation/folderpaths.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/status.h"
#include "foundation/text.h"
#include "samples/extract_util.h"

namespace velunor::dispatch {

namespace fs = std::filesystem;

namespace {

std::string NameOf(const std::string& path) { return StripPath(path, 100000); }

// A number read from an XML value; 0 when it holds none.
double ToNumber(const std::string& text) {
  // from_chars leaves v untouched when it finds no number, which is what makes 0 the answer for
  // empty or non-numeric text. It reads the longest number at the front and ignores the rest, so
  // "12.5 ms" gives 12.5.
  double v = 0;
  const char* b = text.data();
  const char* e = b + text.size();
  while (b < e && *b == ' ') ++b;
  // from_chars takes a minus sign but not a plus sign, so a leading plus has to be stepped over by
  // hand.
  if (b < e && *b == '+') ++b;
  std::from_chars(b, e, v);
  return v;
}

// Swaps an element list for a new one at the same place. The start and length must come from a
// GetXMLElementList call on this same text with no edit in between, and start must not be npos,
// because erase throws for a position past the end.
void ReplaceBlock(std::string& text, size_t start, size_t length, std::string_view tag,
                  const std::vector<std::string>& items) {
  text.erase(start, length);
  InsertXMLElement(text, tag, items, start);
}

// Builds one external modulator element as text. The order of the lines is the order in the file.
// The intensity is given as a positive share and written negated, so 0.8 goes out as -0.8, while
// the table falls from 1 at t0 to 0 at t127.
std::string EnvelopeModulation(int32_t slot, std::string_view target, int32_t modIndex, double intensity) {
  std::string t;
  AddXMLStartTag(t, "NiSS_ExtMod", slot, "", "0.70", 0);
  AddXMLValue(t, "target", target);
  AddXMLValue(t, "targetModIdx", std::to_string(modIndex));
  AddXMLValue(t, "intensity", FormatXMLNumber(-intensity));
  AddXMLValue(t, "bypass", "no");
  AddXMLValue(t, "delay", "0");
  AddXMLValue(t, "source", "midiCC");
  AddXMLValue(t, "ccNumber", "16");
  AddXMLStartTag(t, "ModTable", -1, "", "0.0", 0);
  t += "<V name=\"t0\" value=\"1\" />\r";
  t += "<V name=\"t127\" value=\"0\" />\r";
  t += "</ModTable>\r";
  t += "</NiSS_ExtMod>";
  return t;
}

// A ratio whose divisor may be zero (an attack of -1000 becomes 0): no modulation then.
double Ratio(double top, double bottom) { return bottom == 0 ? 0 : top / bottom; }

}  // namespace

// Each code named here has a case in RunFileListJob, and the giga tool codes are taken by its
// default branch. A new job needs an entry in both places: with only this one, the dispatch would
// return 0 without doing anything.
bool IsFileListJob(int32_t code) {
  return code == kToolAddKontaktEnvelopeMods || code == kToolZipUpMultiFiles || code == kToolListFiles ||
         code == kToolDecreaseGigaRegions || code == kToolConnectSampleTankPresets || code == kToolKontaktTemplate ||
         code == kToolSwitchKontaktModWheel || code == kToolFixReferences || code == kToolReplaceReferences ||
         code == kToolRenameEmuBanks || code == kToolPadLoopEnds || code == kToolPitchAdjust ||
         code == kToolSliceSamples || code == kToolSplitStereo || code == kToolCombineMono ||
         code == kToolRemapSamples || code == kToolSendBugReports || code == kToolModifySampleTank ||
         IsGigaToolJob(code);
}

// The range has gaps: 2091, 2093 and 2094 give false.
bool IsCodeWithoutJob(int32_t code) {
  return (code >= 2087 && code <= 2090) || code == 2092 || code == 2095 || code == 2096;
}

// Splits the text at blanks, tabs, commas and semicolons, then checks each word as a from/to pair.
// "36=48, 37>49" gives two pairs, but "36 = 48" fails because the blanks cut it into three words.
// On false, rules may already hold the pairs before the bad one, so it must not be used.
bool ParseRemapRuleText(const std::string& typed, std::string& rules) {
  rules.clear();
  std::string word;
  std::vector<std::string> words;
  // The added blank ends the last word, which would otherwise never be pushed.
  for (char c : typed + " ") {
    if (c == ' ' || c == ',' || c == ';' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  for (const std::string& w : words) {
    const size_t eq = w.find_first_of("=>:");
    if (eq == std::string::npos || eq == 0 || eq + 1 >= w.size()) return false;
    // The second search skips a whole run of separator characters, so "36=>48" splits into 36 and
    // 48 just as "36=48" does.
    const std::string from = w.substr(0, eq), to = w.substr(w.find_first_not_of("=>:", eq));
    for (const std::string& n : {from, to}) {
      // The order of the tests matters: at most three characters, all of them digits, is settled
      // before stoi runs, so stoi can neither throw nor overflow. "128" passes the first tests and
      // is turned down by the last.
      if (n.empty() || n.size() > 3 || n.find_first_not_of("0123456789") != std::string::npos || std::stoi(n) > 127)
        return false;
    }
    // Each pair as the remap reads it: the from key, a NUL, the to key, a NUL and one more character.
    rules += from + '\0' + to + '\0' + ' ';
  }
  // Text made only of separators has no words and so no rules; it counts as invalid, not as an
  // empty success.
  return !rules.empty();
}

// Asks again until the text parses. Cancel, a blank answer, or anything but OK on the error box
// gives false, and the caller then skips the remap.
bool AskRemapRules(Asker& asker, std::string& rules) {
  for (;;) {
    const std::optional<std::string> typed = asker.Input(
        "Type the key moves as from=to pairs (keys 0 to 127), separated by blanks, for example 36=48 37=49:",
        "Remap Samples", "");
    if (!typed || typed->find_first_not_of(" \t") == std::string::npos) return false;
    if (ParseRemapRuleText(*typed, rules)) return true;
    if (asker.Message("\"" + *typed + "\" is not a list of from=to key pairs (keys 0 to 127).",
                      kOKCancel | kExclamation) != kOK)
      return false;
  }
}

// Hands the list to the routine for the code and passes its result back. The list is passed by
// reference because jobs empty it when they are through. A code that is neither listed nor a giga
// tool code returns 0 and leaves the list alone.
int32_t RunFileListJob(Asker& asker, int32_t code, std::vector<std::string>& files) {
  switch (code) {
    case kToolAddKontaktEnvelopeMods: return AddKontaktEnvelopeMods(asker, files);
    case kToolZipUpMultiFiles: return ZipUpMultiFiles(asker, files);
    case kToolListFiles: return ListFilesToFileList(asker, files);
    case kToolConnectSampleTankPresets: return ConnectSampleTankPresets(asker, files);
    case kToolKontaktTemplate: return ApplyKontaktTemplate(asker, files);
    case kToolSwitchKontaktModWheel: return ConvertKontaktModWheels(asker, files);
    case kToolDecreaseGigaRegions: return giga::DecreaseGigaRegions(asker, files, State().BulkDestination);
    case kToolFixReferences:
    case kToolReplaceReferences: {
      // Both reference jobs start with an empty buffer, catalogue and rule text; the last argument
      // alone tells replacing from fixing.
      ByteBuffer none;
      std::vector<std::string> catalogue;
      std::string rules;
      return FixReferences(asker, files, none, catalogue, rules, code == kToolReplaceReferences);
    }
    case kToolRenameEmuBanks: return emu::RenameEmuBankFiles(files);
    case kToolPadLoopEnds: return PassCancelOn(PadLoopEnds(asker, files));
    case kToolPitchAdjust: return PassCancelOn(PitchAdjustFiles(asker, files));
    case kToolSliceSamples: return SliceSampleFilesTool(files);
    case kToolSplitStereo: return SplitStereoFilesTool(files);
    case kToolCombineMono: return CombineMonoFilesTool(files);
    case kToolRemapSamples: {
      // The rules as the user types them; no rules end the remap at once.
      std::string rules;
      if (!AskRemapRules(asker, rules)) {
        // Declining the rules ends like a finished job, with an empty list and 2, so no file
        // remains for a later step.
        files.clear();
        return 2;
      }
      return RemapSamples(asker, files, rules);
    }
    case kToolSendBugReports: return SendBugReports(files);
    case kToolModifySampleTank: return ModifySampleTankFiles(files);
    default: return IsGigaToolJob(code) ? RunGigaToolJob(asker, code, files) : 0;
  }
}

int32_t SendBugReports(std::vector<std::string>& /*files*/) { return 0; }
int32_t ModifySampleTankFiles(std::vector<std::string>& /*files*/) { return 0; }

// Returns the typed rate, or 0 for no usable rate: cancelled, blank, not a plain whole number, or
// outside 1000 to 384000. 0 can stand for this because it lies outside the accepted range.
int32_t AskPitchTargetRate(Asker& asker) {
  const std::optional<std::string> answer = asker.Input("Target sample rate in Hz:", "Pitch Adjustment", "44100");
  if (!answer) return 0;
  const std::string& text = *answer;
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return 0;
  const size_t last = text.find_last_not_of(" \t");
  // Read as 64 bits so that a number too large for the 32-bit result still parses and is then
  // refused by the range test; the cast at the end cannot lose anything.
  int64_t rate = 0;
  const char* b = text.data() + first;
  const char* e = text.data() + last + 1;
  const auto [end, ec] = std::from_chars(b, e, rate);
  // The number must reach the last non-blank character, so "44100 Hz" and "44.1" are refused
  // instead of being read as 44100 and 44.
  if (ec != std::errc() || end != e || rate < 1000 || rate > 384000) return 0;
  return static_cast<int32_t>(rate);
}

// Asks for the rate once and uses it for the whole list. Without a valid rate it returns 0 and
// leaves the list filled, unlike the jobs that empty it.
int32_t PitchAdjustFiles(Asker& asker, std::vector<std::string>& files) {
  if (files.empty()) return 0;
  const int32_t rate = AskPitchTargetRate(asker);
  if (rate == 0) {
    WriteLog("PitchAdjustSampleFiles: no valid target rate given; nothing done");
    return 0;
  }
  return PitchAdjustSampleFiles(asker, files, rate);
}

std::string FileListPath() { return (DataFolder() / "FileList.txt").string(); }

// Collects one line per file, the name, a tab and the folder, and writes them all in one go at the
// end, replacing nothing until the loop is over.
int32_t ListFilesToFileList(Asker& asker, std::vector<std::string>& files) {
  ShowStatus(asker, 1, "Listing files...", true);
  const size_t count = files.size();
  std::string lines;
  std::string previous;
  size_t listed = 0;
  for (size_t i = 0; i < count; ++i) {
    const std::string folder = GetFolder(files[i]);
    // The status window is refreshed only when the folder changes, which keeps a long list from
    // redrawing it for each file. This relies on files of one folder standing together; otherwise
    // it only costs more updates.
    if (folder != previous) {
      SetStatusText(asker, "Listing files in " + folder);
      ShowProgressPercent(asker, static_cast<double>(i), static_cast<double>(count));
      previous = folder;
    }
    lines += NameOf(files[i]) + "\t" + folder + "\r\n";
    ++listed;
    // Polled after the line was added, so a cancelled run still writes the files listed up to that
    // point.
    if (CheckCancelPressed(asker)) break;
  }
  const std::string path = FileListPath();
  std::error_code ec;
  // The error code is not looked at, since a folder that could not be made shows up as a failed
  // write just below.
  fs::create_directories(DataFolder(), ec);
  const bool written = SaveTextFile(asker, path, lines);
  ShowStatus(asker, -1);
  if (!written)
    asker.Message("The file list could not be written to " + Quote(path) + ".", kOKOnly | kCritical);
  else if (listed > 0)
    asker.Message("Finished listing files; information is in " + Quote("FileList.txt") +
                      " in your Velunor data folder (" + DataFolder().string() + ").",
                  kOKOnly);
  else
    asker.Message("There were no files listed.", kOKOnly);
  files.clear();
  return 2;
}

// For each instrument: copy it and its samples into a "<name> Contents" folder, ask for the
// archive name, zip the folder, then remove the copies. One instrument failing does not end the
// run; its name is kept for the closing message. Returns 0 only when no destination folder is
// chosen.
int32_t ZipUpMultiFiles(Asker& asker, std::vector<std::string>& files) {
  if (files.empty()) {
    asker.Message("There were no multi files.", kOKOnly);
    return 2;
  }
  const std::string chosen = ChooseFolder(asker, RemoveBackslash(GetFolder(files.front())),
                                          "Please select folder in which these multifiles will be copied to.");
  if (chosen.empty()) return 0;
  const fs::path destination = RemoveBackslash(chosen);
  std::vector<std::string> failed;
  std::vector<std::string> catalog;
  for (const std::string& instrument : files) {
    ShowStatus(asker, 1, "Zipping Up Multi Files...", true);
    // The instrument comes first and each sample path is added once, so a sample used by several
    // zones is copied a single time. Paths are compared exactly, including case.
    std::vector<std::string> copies{instrument};
    for (const std::string& sample : InstrumentSamplePaths(asker, instrument, catalog))
      if (std::find(copies.begin(), copies.end(), sample) == copies.end()) copies.push_back(sample);
    const std::string name = NameOf(instrument);
    const fs::path contents = destination / (name + " Contents");
    std::error_code ec;
    fs::create_directories(contents, ec);
    SetStatusText(asker, "Copying Multi File " + name + "...");
    std::vector<fs::path> copied;
    bool copyFailed = false;
    for (size_t j = 0; j < copies.size(); ++j) {
      SetStatusText(asker, "Copying " + copies[j] + "...");
      ShowProgressPercent(asker, static_cast<double>(j), static_cast<double>(copies.size()));
      const fs::path target = contents / NameOf(copies[j]);
      if (CopyFiles(copies[j], target.string()))
        copied.push_back(target);
      else
        copyFailed = true;
    }
    // The status window is closed before the save dialog opens and is opened again only if an
    // archive name comes back.
    ShowStatus(asker, -1);
    Question choose;
    choose.kind = QuestionKind::ChooseFile;
    FileDialogRequest& request = choose.file;
    request.title = "Save Zip File As";
    request.fileName = contents.string() + ".zip";
    request.filter = "Zip Files (*.zip)|*.zip|All Files (*.*)|*.*";
    request.open = false;
    const std::string archive = asker.Put(choose).text.value_or(std::string());
    // An empty answer means no archive is wanted: the copies stay in the contents folder and the
    // instrument is not counted as failed.
    if (!archive.empty()) {
      ShowStatus(asker, 1, "Zipping Up Multi File " + name + "...", true);
      // Zipped beside the archive first, so that a failed run leaves an older archive as it was.
      const std::string partial = GetFolder(archive) + ".~" + NameOf(archive) + ".part.zip";
      // Clears a partial file left by an earlier interrupted run before zipping. For "Piano
      // Contents.zip" that file is ".~Piano Contents.zip.part.zip" in the same folder, which keeps
      // the later rename within one folder.
      DeleteFiles(partial);
      // A single failed copy skips the zipping altogether, so an incomplete archive never takes
      // the final name.
      bool zipped = !copyFailed && ZipFiles(asker, (contents / "*").string(), partial);
      if (zipped) {
        // The rename is what puts the archive in place. The call with an error code does not
        // throw, and resets the code on success, so earlier errors in ec do not matter here.
        fs::rename(partial, archive, ec);
        zipped = !ec;
      }
      if (!zipped) {
        DeleteFiles(partial);
        failed.push_back(name);
        WriteLog("ZipUpMultiFiles: " + archive + " was not written; the copies stay in " + contents.string());
      } else {
        SetStatusText(asker, "Deleting Files...");
        // Reached only once the archive is in place. Just the files copied in this run are
        // removed, and fs::remove does not delete a folder that still holds something, so other
        // files in the contents folder survive.
        for (const fs::path& p : copied) fs::remove(p, ec);
        fs::remove(contents, ec);
      }
      ShowStatus(asker, -1);
    }
    if (CheckCancelPressed(asker)) break;
  }
  if (failed.empty()) {
    asker.Message("Finished zipping up Multi Files.", kOKOnly);
  } else {
    std::string text = "Zipping failed for:";
    for (const std::string& f : failed) text += "\r\n" + f;
    text += "\r\n\r\nThe zip program is missing or reported an error; the copied files were kept.";
    asker.Message(text, kOKOnly | kCritical);
  }
  files.clear();
  return 2;
}

// Lengthens the attack and release of matching envelopes and adds two external modulators per
// group that carry the added share. An attack of 250 becomes 1250 with intensity 1000/1250 = 0.8;
// a release of 500 becomes 2000 with 1500/2000 = 0.75. Returns true when an envelope was changed.
// The text may have been rewritten even on false, so callers should keep it only on true.
bool AddKontaktEnvelopeModsToText(std::string& text) {
  std::vector<std::string> groups;
  size_t groupsStart = 0, groupsLength = 0;
  GetXMLElementList(text, "Groups", "NiSS_Group", groups, groupsStart, groupsLength);
  if (groupsStart == std::string::npos) return false;
  bool matched = false;
  int32_t modIndex = 0;
  double attackIntensity = 0, releaseIntensity = 0;
  // Each group is a copy taken out of the text, so edits here do not shift groupsStart and
  // groupsLength; the whole block is put back once after the loop.
  for (std::string& group : groups) {
    std::vector<std::string> mods;
    size_t modsStart = 0, modsLength = 0;
    GetXMLElementList(group, "IntModulators", "NiSS_IntMod", mods, modsStart, modsLength);
    if (modsStart != std::string::npos) {
      for (std::string& mod : mods) {
        std::vector<std::string> names, values;
        std::vector<bool> entries;
        GetXMLValueList(mod, 0, names, values, &entries);
        // Counts hits among four kinds of entry. Three are enough, in whatever order they come, as
        // long as attack and release are both among them.
        int counter = 0;
        size_t attack = std::string::npos, release = std::string::npos;
        for (size_t k = 0; k < names.size(); ++k) {
          if (names[k] == "target" && values[k] == "volume") {
            ++counter;
          } else if (names[k] == "attack") {
            ++counter;
            attack = k;
          } else if (names[k] == "release") {
            ++counter;
            release = k;
          } else if (names[k].rfind("Envelope type=", 0) == 0) {
            ++counter;
          }
          // Both times must have been seen before they are changed.
          if (counter < 3 || attack == std::string::npos || release == std::string::npos) continue;
          modIndex = static_cast<int32_t>(ToNumber(GetXMLValue(mod, 0, "index")));
          const double newAttack = ToNumber(values[attack]) + 1000;
          const double newRelease = ToNumber(values[release]) + 1500;
          values[attack] = FormatXMLNumber(newAttack);
          values[release] = FormatXMLNumber(newRelease);
          attackIntensity = Ratio(1000, newAttack);
          releaseIntensity = Ratio(1500, newRelease);
          // Names, values and entry flags go back as the parallel lists they were read as, so only
          // the two changed times differ. The break that follows stops the entry loop, so that one
          // envelope is not lengthened twice.
          SetXMLValueList(mod, 0, names, values, &entries);
          matched = true;
          break;
        }
      }
      // Must be done before the external modulators are looked up: it can change the length of the
      // group, and positions found earlier would then be off.
      ReplaceBlock(group, modsStart, modsLength, "IntModulators", mods);
    }
    std::vector<std::string> ext;
    size_t extStart = 0, extLength = 0;
    GetXMLElementList(group, "ExtModulators", "NiSS_ExtMod", ext, extStart, extLength);
    if (extStart == std::string::npos) continue;
    // New modulators are numbered on from the existing ones: with three present they get 3 and 4.
    const int32_t slot = static_cast<int32_t>(ext.size());
    ext.push_back(EnvelopeModulation(slot, "ahdsr_attack", modIndex, attackIntensity));
    ext.push_back(EnvelopeModulation(slot + 1, "ahdsr_release", modIndex, releaseIntensity));
    ReplaceBlock(group, extStart, extLength, "ExtModulators", ext);
  }
  ReplaceBlock(text, groupsStart, groupsLength, "Groups", groups);
  return matched;
}

// Rewrites each file in place. A file that yields no text or has no matching envelope is passed
// over without being saved; only a failed save puts it on the list in the closing message.
int32_t AddKontaktEnvelopeMods(Asker& asker, std::vector<std::string>& files) {
  ShowStatus(asker, 1, "Converting Kontakt Add Dranvel...", true);
  size_t written = 0;
  std::vector<std::string> failed;
  for (size_t i = 0; i < files.size(); ++i) {
    SetStatusText(asker, "Converting Kontakt Add Dranvel...\n" + files[i]);
    ShowProgressPercent(asker, static_cast<double>(i), static_cast<double>(files.size()));
    std::string text = LoadKontaktXML(files[i]);
    if (!text.empty() && AddKontaktEnvelopeModsToText(text)) {
      if (SaveKontaktXML(files[i], text) == 0)
        ++written;
      else
        failed.push_back(files[i]);
    }
    if (CheckCancelPressed(asker)) break;
  }
  ShowStatus(asker, -1);
  std::string message =
      written > 0 ? "Finished converting Kontakt file(s) to Add Dranvel." : "There were no Kontakt files.";
  if (!failed.empty()) {
    message += "\r\n\r\nThese files could not be written:";
    for (const std::string& f : failed) message += "\r\n" + f;
  }
  asker.Message(message, kOKOnly);
  files.clear();
  return 2;
}

namespace {

// The two instrument IDs of a preset (at 24 and 32) and of an instrument (at 10 and 14).
constexpr int64_t kPresetIds[2] = {24, 32};
constexpr int64_t kInstrumentIds[2] = {10, 14};

// Copies the instrument's IDs into the preset unless either already matches; true when the preset was
// rewritten.
bool ConnectPreset(Asker& asker, const std::string& preset, const std::string& instrument) {
  ByteBuffer p, i;
  // Testing the higher offset of each pair covers the lower one too: a preset needs at least 36
  // bytes and an instrument 18. Past this line the reads and writes below stay inside the buffers.
  if (LoadFile(asker, preset, p) != 0 || LoadFile(asker, instrument, i) != 0 || !p.Contains(kPresetIds[1], 4) ||
      !i.Contains(kInstrumentIds[1], 4)) {
    WriteLog("ConnectSampleTankPresets: " + preset + " or " + instrument + " is too short to hold its IDs");
    return false;
  }
  // Compares 24 with 10 and 32 with 14. One equal pair is enough to leave the file untouched.
  for (int k = 0; k < 2; ++k)
    if (GetLE(p, kPresetIds[k]) == GetLE(i, kInstrumentIds[k])) return false;
  for (int k = 0; k < 2; ++k) PutLE(p, kPresetIds[k], GetLE(i, kInstrumentIds[k]));
  // Writes the whole changed image, not just the eight ID bytes, because the file is replaced as a
  // unit.
  WriteFileReplacing(preset, [&](int fd) { WriteAt(fd, p.data(), p.size(), 0, "ConnectSampleTankPresets"); });
  return true;
}

}  // namespace

// Walks through the presets and asks for an instrument for each. With several instruments allowed,
// the same preset is offered again until the file dialog comes back empty; otherwise one choice
// moves on to the next preset.
int32_t ConnectSampleTankPresets(Asker& asker, std::vector<std::string>& files) {
  if (files.empty()) {
    asker.Message("There were no SampleTank files.", kOKOnly);
    return 2;
  }
  const bool several =
      asker.Message("Do you want to attach multiple Instruments to any of the Presets?", kYesNo | kQuestion) == kYes;
  ShowStatus(asker, 1, {}, true);
  bool chosenOnce = false;
  bool stop = false;
  for (size_t i = 0; i < files.size() && !stop; ++i) {
    const std::string& preset = files[i];
    SetStatusText(asker, "Connecting STIP File " + Quote(NameOf(preset)) + "\nPath: " + RemoveBackslash(GetFolder(preset)));
    ShowProgressPercent(asker, static_cast<double>(i), static_cast<double>(files.size()));
    while (true) {
      Question choose;
      choose.kind = QuestionKind::ChooseFile;
      FileDialogRequest& request = choose.file;
      request.title = "Find " + Quote(StripExtension(NameOf(preset))) + " in " + Quote(GetContainingFolderName(preset));
      request.fileName = "*.sth";
      request.filter = "SampleTank Header Files (*.sth)|*.sth|All Files (*.*)|*.*";
      request.folder = RemoveBackslash(GetFolder(preset));
      const std::string instrument = asker.Put(choose).text.value_or(std::string());
      if (!instrument.empty()) {
        chosenOnce = true;
        ConnectPreset(asker, preset, instrument);
        // Polled only after a connection was handled. The flag is needed because break leaves just
        // the inner loop, and stop then ends the outer one.
        if (CheckCancelPressed(asker)) {
          stop = true;
          break;
        }
        if (!several) break;
        continue;
      }
      if (several) {
        // The last preset has no successor to name, so this test must come before files[i + 1] is
        // read.
        if (i + 1 >= files.size()) {
          stop = true;
        } else if (asker.Message("Click OK if you want to connect the next Preset (" + NameOf(files[i + 1]) + ".\r\n" +
                                     "Click Cancel if you want stop connecting Presets.",
                                 kOKCancel | kQuestion) != kOK) {
          stop = true;
        }
      }
      break;
    }
  }
  ShowStatus(asker, -1);
  asker.Message(chosenOnce ? "Finished modifying SampleTank file(s)." : "There were no SampleTank files.", kOKOnly);
  files.clear();
  return 2;
}

// ---- Small routines of the jobs -------------------------------------------------------------------------

std::vector<std::pair<std::string, int32_t>>& DuplicateSampleList() {
  // One list for the whole program, created on first use and handed out by reference, so a change
  // made through it is seen by each later call.
  static std::vector<std::pair<std::string, int32_t>> list;
  return list;
}

// Looks the path up without regard to case and puts the listed counter before the extension:
// "Kick.wav" listed with 2 becomes "Kick 2.wav". The first matching entry wins, the counter is not
// advanced, and an unlisted path comes back unchanged.
std::string GetDuplicateSampleName(Asker& asker, const std::string& path) {
  const std::string lower = xutil::Lower(path);
  for (const auto& [listed, counter] : DuplicateSampleList()) {
    if (xutil::Lower(listed) != lower) continue;
    asker.Message("GOT ONE", kOKOnly);
    const std::string ext = fs::path(path).extension().string();
    return path.substr(0, path.size() - ext.size()) + " " + std::to_string(counter) + ext;
  }
  return path;
}

int32_t CustomFunctionTemplate(Asker& asker, std::vector<std::string>& files) {
  if (files.empty()) {
    asker.Message("There were no [files to operate on].", kOKOnly);
    return 2;
  }
  ShowStatus(asker, 1, "[Text to start out with]...", true);
  for (size_t i = 0; i < files.size(); ++i) {
    SetStatusText(asker, NameOf(files[i]));
    ShowProgressPercent(asker, static_cast<double>(i), static_cast<double>(files.size()));
    if (CheckCancelPressed(asker)) break;
  }
  ShowStatus(asker, -1);
  asker.Message("Finished [list operation]...", kOKOnly);
  files.clear();
  return 2;
}

// Finds the key, or "[default]" when the key is absent, and splits the next non-blank line at its
// commas. The search ignores case and matches anywhere in the text, so a key should be
// distinctive, brackets included. The list is replaced only when such a line is found; otherwise
// it keeps what it held.
void ReadKeyedCommaList(const std::string& text, const std::string& key, std::vector<std::string>& list) {
  const std::string lower = xutil::Lower(text);
  size_t at = lower.find(xutil::Lower(key));
  if (at == std::string::npos) at = lower.find("[default]");
  if (at == std::string::npos) return;
  // Starts from the end of the key's own line, so text behind the key on that line is not read as
  // values.
  size_t line = text.find('\n', at);
  // The next line that holds printable text.
  while (line != std::string::npos) {
    // Skipping everything up to and including the blank character also passes over line breaks, so
    // empty lines between the key and its values do no harm.
    size_t start = line + 1;
    while (start < text.size() && static_cast<unsigned char>(text[start]) <= ' ') ++start;
    if (start >= text.size()) return;
    const size_t end = text.find_first_of("\r\n", start);
    const std::string row = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (row.empty()) {
      line = end;
      continue;
    }
    list.clear();
    size_t from = 0;
    while (true) {
      const size_t comma = row.find(',', from);
      // Empty fields are kept so that positions hold: "1, 2,,3" gives "1", "2", "" and "3".
      list.push_back(xutil::Trim(row.substr(from, comma == std::string::npos ? std::string::npos : comma - from)));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
    return;
  }
}

// Fills a fixed-length field: "Kick" with length 8 writes four letters and four zeros. Longer text
// is cut at the length with no closing zero. Empty text leaves the field as it is, while "<blank>"
// in any case clears it.
void PutNullPaddedText(ByteBuffer& buffer, int64_t offset, const std::string& text, int64_t length) {
  if (text.empty() || length <= 0 || offset < 0) return;
  // Grows the buffer to hold the whole field but never shrinks it.
  if (static_cast<int64_t>(buffer.size()) < offset + length) buffer.resize(static_cast<size_t>(offset + length));
  const bool blank = xutil::Lower(text) == "<blank>";
  for (int64_t k = 0; k < length; ++k)
    buffer[offset + k] = !blank && k < static_cast<int64_t>(text.size()) ? static_cast<uint8_t>(text[k]) : 0;
}

// Gives six numbers in a fixed order: three that depend on the version, then the values stored at
// 144, 140 and 136.
std::vector<int64_t> GetSampleTankLayout(const ByteBuffer& image) {
  std::vector<int64_t> layout = GetSampleTankVersion(image) == 2 ? std::vector<int64_t>{356, 176, 40}
                                                                  : std::vector<int64_t>{256, 128, 32};
  // Each value is checked on its own and is 0 when the image ends too early. An image of 142 bytes
  // gives 0, 0 and the value at 136, so the list still has six entries.
  for (int64_t at : {144, 140, 136}) layout.push_back(image.Contains(at, 4) ? GetDWordLE(image, at) : 0);
  return layout;
}

}  // namespace velunor::dispatch
