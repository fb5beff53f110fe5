/*
 * Runs one translation from start to end: it refuses a target without a writer, settles the
 * folders and the output object, has a DriverSteps object prepare samples and hand over its
 * objects, and then closes the run. RunDriverFrame fixes the order of the steps, and DriverRun
 * carries what they share: folders, options, wave map, files written and anyAccepted, which
 * decides whether an ended run may be taken back from the disk. Each step answers with a
 * DriverEnd, and the next one starts if that end continues. The tables supply the extensions and
 * names used for files and messages.
 */
#include "translate/driver_frame.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "foundation/identify.h"
#include "foundation/files.h"
#include "foundation/filetype_sets.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/run_notes.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "samples/extract.h"
#include "samples/extract_util.h"
#include "samples/layer_options.h"
#include "translate/driver_samples.h"
#include "translate/driver_steps.h"
#include "translate/output_akai.h"
#include "zones/zone_options.h"
#include "zones/zone_sfz.h"
#include "foundation/reporttext.h"

namespace velunor {

namespace {

// The 0-based item that a version setting chooses; "" outside the list.
std::string ItemOf(const char* setting, int64_t def, const std::vector<std::string>& items) {
  const int64_t i = TargetVersionSetting(setting, def);
  if (i < 0 || i >= static_cast<int64_t>(items.size())) return {};
  return items[static_cast<size_t>(i)];
}

// In this and the following lists the position is the value of the setting, so reordering or
// inserting an item changes what a saved setting means. EXSType 2, for instance, gives "EXS mk
// II".
const std::vector<std::string> kExsTypes = {"EXS mk I (Logic 4)", "EXS mk I (Logic 5)", "EXS mk II"};
const std::vector<std::string> kHalionTypes = {"HALion 1", "HALion 2.0", "HALion 2.03"};
const std::vector<std::string> kKontaktTypes = {"Kontakt 1.2", "Kontakt 1.5", "Kontakt 1.5.2+", "Kompakt"};
const std::vector<std::string> kTritonTypes = {"Triton", "Triton LE"};
const std::vector<std::string> kSampleTankTypes = {"SampleTank 1", "SampleTank 2"};
// The empty items hold places, so that the setting's values 0, 2 and 4 find their names; 1 and 3
// yield an empty text.
const std::vector<std::string> kMpcTypes = {"-1000", "", "-3000/60", "", "-2000"};

// A text of a target: before, then (with a version setting) the item the setting chooses, then after.
struct TargetText {
  // Without a setting, items is not looked at and may stay null; with one it is dereferenced and
  // must point to a list. A TritonLEBanks of 1 makes " to Korg Triton LE format...".
  const char* before = "";
  const char* setting = nullptr;
  int64_t def = 0;
  const std::vector<std::string>* items = nullptr;
  const char* after = "";
  std::string Make() const {
    return setting ? before + ItemOf(setting, def, *items) + after : std::string(before) + after;
  }
};

// The extension of a target's files and the tail of its status text.
struct TargetExtension {
  int32_t type;
  const char* extension;
  TargetText status;
};
// A row with a single text leaves the setting null and uses that text as it stands. A type without
// a row, such as kSoundFont, leaves the run without an extension from here, and with an empty
// extension DriverSteps::ClaimsTarget says no.
const TargetExtension kTargetExtensions[] = {
    {ft::kExs24, ".exs", {" to ", "EXSType", 2, &kExsTypes, " format..."}},
    {ft::kAkaiS5000Program, ".akp", {" to Akai S-5000 format..."}},
    {ft::kHalionProgram, ".fxp", {" to Steinberg ", "HALionType", 2, &kHalionTypes, " format..."}},
    {ft::kXv5080, ".svd", {" to Roland XV-5080 format..."}},
    {ft::kRolandImage, ".rol", {" to Roland S-7x format..."}},
    {ft::kTritonInstrument, ".pcg", {" to Korg ", "TritonLEBanks", 0, &kTritonTypes, " format..."}},
    {ft::kSampleCell, ".ins", {" to SampleCell format..."}},
    {ft::kBatteryKit, ".kit", {" to NI Battery format..."}},
    {ft::kReasonPatch, ".sxt", {" to Reason NN-XT format..."}},
    {ft::kKurzweilKrz, ".krz", {" to Kurzweil format..."}},
    {ft::kKurzweilK25, ".krz", {" to Kurzweil format..."}},
    {ft::kKurzweilK26, ".krz", {" to Kurzweil format..."}},
    {ft::kUnitySessionBank, ".uds", {" to Unity DS-1 format..."}},
    {ft::kVSamplerBank, ".vsb", {" to VSampler format..."}},
    {ft::kVSampler3Program, ".vsb", {" to VSampler format..."}},
    {ft::kSampleTankInstrument, ".sth", {" to ", "SampleTankType", 1, &kSampleTankTypes, " format..."}},
    {ft::kSamplerChanInstrument, ".fxp", {" to SamplerChan format..."}},
    {ft::kVSampBank, ".vsp", {" to VSamp Bank/Instrument format..."}},
    {ft::kKontaktInstrument, ".nki", {" to NI ", "KontaktVersionCompatibility", 2, &kKontaktTypes, " format..."}},
    {ft::kYamahaASeriesProgram, ".a4k", {" to Yamaha format..."}},
    {ft::kAkaiMpcProgram, ".pgm", {" to Akai MPC-", "MPCType", 4, &kMpcTypes, " format..."}},
    {ft::kAsrxSound, ".sou", {" to ASR-X 1-SOUND format..."}},
    {ft::kEosFile, ".eos", {" to Emu EOS format..."}},
    {ft::kE4Bank, ".e4b", {" to Emu EOS FAT format..."}},
    {ft::kE3Bank, ".e3b", {" to Emu E3 format..."}},
    {ft::kE3xBank, ".e3x", {" to Emu E3x format..."}},
    {ft::kEsiBank, ".esi", {" to Emu E3/ESi format..."}},
    {ft::kEmulatorXBank, ".exb", {" to Emu Emulator X format..."}},
    {ft::kSfz, ".sfz", {" to RGC Audio SFZ format..."}},
    {ft::kShortCircuitGroup, ".sfz", {" to ShortCircuit format..."}},
    {ft::kRolandMv8000, ".mv0", {" to Roland MV-8000 format..."}},
};

// The closing message's label of a target (the Fantom family's is "Roland Fantom").
struct FinishedLabel {
  int32_t type;
  TargetText label;
};
// Having a row here decides more than the wording: a target without one gets no "Finished
// converting" message, just its notes if there are some. TargetDisplayName also looks here first,
// so these texts appear in error messages too.
const FinishedLabel kFinishedLabels[] = {
    {ft::kExs24, {"", "EXSType", 2, &kExsTypes, " Instrument"}},
    {ft::kHalionProgram, {"Steinberg ", "HALionType", 2, &kHalionTypes, " Program"}},
    {ft::kKontaktInstrument, {"Native Instruments ", "KontaktVersionCompatibility", 2, &kKontaktTypes}},
    {ft::kAkaiS5000Program, {"Akai S-5000 Program"}},
    {ft::kXv5080, {"Roland XV-5080"}},
    {ft::kRolandImage, {"Roland S-7x"}},
    {ft::kTritonInstrument, {"Korg ", "TritonLEBanks", 0, &kTritonTypes}},
    {ft::kSampleCell, {"digidesign SampleCell"}},
    {ft::kBatteryKit, {"Native Instruments Battery"}},
    {ft::kReasonPatch, {"Propellerheads Reason"}},
    {ft::kEmulatorXBank, {"Emu Emulator X"}},
    {ft::kEosFile, {"Emu EOS"}},
    {ft::kEsiBank, {"Emu E3/ESi"}},
    {ft::kSoundFont, {"SoundFont"}},
    {ft::kKurzweilKrz, {"Kurzweil"}},
    {ft::kKurzweilK25, {"Kurzweil"}},
    {ft::kKurzweilK26, {"Kurzweil"}},
    {ft::kUnityDs1Bank, {"Bitheadz Unity DS-1"}},
    {ft::kUnitySessionBank, {"Bitheadz Unity Session"}},
    {ft::kVSamplerBank, {"VSampler"}},
    {ft::kVSampler3Program, {"VSampler"}},
    {ft::kSampleTankInstrument, {"", "SampleTankType", 1, &kSampleTankTypes}},
    {ft::kSamplerChanInstrument, {"SamplerChan"}},
    {ft::kVSampBank, {"VSamp (Mac)"}},
    {ft::kAkaiMpcProgram, {"Akai MPC-", "MPCType", 4, &kMpcTypes}},
    {ft::kAsrxSound, {"Ensoniq ASR-X"}},
    {ft::kYamahaASeriesProgram, {"Yamaha A-Series"}},
    {ft::kMotifAllVoices, {"Yamaha Motif"}},
    {ft::kSfz, {"RGC Audio SFZ"}},
    {ft::kShortCircuitGroup, {"Shortcircuit"}},
    {ft::kFusionProgram, {"Alesis Fusion"}},
};

// The names that the forms of the Akai and MachFive targets give them (they have no closing label).
struct FormName {
  int32_t type;
  const char* name;
};
const FormName kFormNames[] = {
    {ft::kAkaiS3000Program, "Akai S3000 volume"},
    {ft::kAkaiS1000Program, "Akai S1000 volume"},
    {ft::kMachFive, "MOTU MachFive sound bank"},
    {ft::kAkaiS3000Image, "Akai S3000 image (.ak3)"},
    {ft::kAkaiS1000Image, "Akai S1000 image (.ak1)"},
};

// The row of a type in one of the tables above; nullptr when it has none.
template <typename Row, size_t N>
const Row* FindRow(const Row (&rows)[N], int32_t type) {
  for (const Row& row : rows)
    if (row.type == type) return &row;
  return nullptr;
}

}  // namespace

// Turns a separator setting into the text that follows a prefix and the text that precedes a
// suffix. The named settings come from the table, where the suffix side mirrors the prefix side:
// ", " after a prefix, " ," before a suffix.
void PrefixSuffixSeparators(const std::string& setting, std::string& afterPrefix, std::string& beforeSuffix) {
  static const std::map<std::string, std::pair<std::string, std::string>> kTable = {
      {"<space>", {" ", " "}},
      {"<no space>", {"", ""}},
      {"<underscore>", {"_", "_"}},
      {"<comma space>", {", ", " ,"}},
      {"<comma no space>", {",", ","}},
      {"<semi-colon space>", {"; ", " ;"}},
      {"<semi-colon no space>", {";", ";"}},
      {"<colon space>", {": ", " :"}},
      {"<colon no space>", {":", ":"}},
      {"<space colon space>", {" : ", " : "}},
      {"<pipe space>", {"| ", " |"}},
      {"<pipe no space>", {"|", "|"}},
      {"<space pipe space>", {" | ", " | "}},
  };
  if (auto it = kTable.find(setting); it != kTable.end()) {
    afterPrefix = it->second.first;
    beforeSuffix = it->second.second;
    return;
  }
  // Other text is the user's own separator. After a prefix it is used unchanged; before a suffix
  // its trailing blanks move to the front, so "- " becomes " -". A text of nothing but blanks
  // counts wholly as trailing and comes out unchanged, as does an empty one.
  afterPrefix = setting;
  const size_t end = setting.find_last_not_of(' ');
  const size_t trailing = end == std::string::npos ? setting.size() : setting.size() - end - 1;
  beforeSuffix = std::string(trailing, ' ') + setting.substr(0, setting.size() - trailing);
}

// Decides which files go into one output. For a target that embeds its samples, with bankByFolder,
// these are the selected files with the source type's extension in the source's folder; otherwise
// it is the source alone. Each index gives the place in selection of the object at the same
// position; in the single case indexes stays empty.
void SelectSourceObjects(const std::vector<std::string>& selection, const std::string& sourcePath,
                         std::vector<std::string>& objects, std::vector<size_t>& indexes, int32_t sourceType,
                         int32_t targetType, bool kontaktMultis, bool motifMultis, bool bankByFolder) {
  objects.clear();
  indexes.clear();
  if (WritesEmbeddedSamples(targetType, kontaktMultis, motifMultis) && bankByFolder) {
    const std::string ext = LowerAscii(FileTypeExtension(sourceType));
    const std::string folder = LowerAscii(GetFolder(sourcePath));
    for (size_t i = 0; i < selection.size(); ++i) {
      const std::string& entry = selection[i];
      // Blank entries are those that BlankTakenSelection has marked as already part of a bank.
      if (entry.empty()) continue;
      if (GetExtension(entry) == ext && LowerAscii(GetFolder(entry)) == folder) {
        objects.push_back(entry);
        indexes.push_back(i);
      }
    }
    if (!objects.empty()) return;
  }
  // Also reached when no selected entry matched, so objects holds at least one path on return.
  objects.push_back(sourcePath);
}

// Marks the files gathered into one bank, so that they are not translated again by themselves.
// They are blanked and not erased, because erasing would shift the entries that the remaining
// indexes point to.
void BlankTakenSelection(std::vector<std::string>& selection, const std::vector<size_t>& indexes,
                         size_t objectCount) {
  if (objectCount <= 1) return;
  for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) selection[*it].clear();
}

// For a type without a row both outputs keep the values they came with; OpenFolders can therefore
// test the status text for being empty and supply its own.
void GetTargetExtensionAndStatus(int32_t t, std::string& extension, std::string& status) {
  const auto* row = FindRow(kTargetExtensions, t);
  if (!row) return;
  extension = row->extension;
  status = row->status.Make();
}

std::optional<std::string> TranslationFinishedLabel(int32_t t) {
  if (IsFantomFile(t)) return "Roland Fantom";
  const auto* row = FindRow(kFinishedLabels, t);
  if (!row) return std::nullopt;
  return row->label.Make();
}

void ShowTranslationFinished(Asker& asker, int32_t targetType, const std::string& name, bool show,
                             const std::string& note) {
  if (!note.empty()) WriteLog(note);
  // Leaving here skips TakeRunNotes, so what the run has gathered stays in place for a later
  // message.
  if (!show) return;
  // What the run left out or changed, gathered from every step, closes the message of every target the
  // same way; a target without a closing message of its own still gets it.
  std::string notes = TakeRunNotes();
  if (!notes.empty()) WriteLog(notes);
  // The caller's note goes ahead of the gathered ones with a blank line between them. It was
  // logged above, which is why the log line before this one writes the gathered notes alone.
  if (!note.empty()) notes = notes.empty() ? note : note + "\r\n\r\n" + notes;
  const auto label = TranslationFinishedLabel(targetType);
  if (!label) {
    if (!notes.empty())
      asker.Message("\"" + name + "\" to " + TargetDisplayName(targetType) + ": " + notes, kOKOnly, "Velunor");
    return;
  }
  asker.Message(
      "Finished converting \"" + name + "\" to " + *label + " format." + (notes.empty() ? "" : "\r\n\r\n" + notes),
      kOKOnly, "Velunor");
}

// Tries the closing label, then the form's name, then the file extension, and last the bare type
// number, so the result is not empty for any type and can be put into a message as it is.
std::string TargetDisplayName(int32_t targetType) {
  if (auto label = TranslationFinishedLabel(targetType)) return *label;
  // The Akai and MachFive targets have no closing label of their own; their forms name them.
  if (const auto* row = FindRow(kFormNames, targetType)) return row->name;
  std::string ext = FileTypeExtension(targetType);
  if (!ext.empty()) return ext;
  return "file type " + std::to_string(targetType);
}

std::string NotSupportedMessage(int32_t targetType) {
  return "Translating to " + TargetDisplayName(targetType) +
         " is not supported: this program has no writer for that target. Nothing was translated.";
}

// True means that the target was refused and the user has been told; the caller then has to end
// the run without a message of its own.
bool RefuseUnsupportedTarget(Asker& asker, const OutputWriter& writer, int32_t targetType) {
  if (TargetHasWriter(writer, targetType)) return false;
  const std::string text = NotSupportedMessage(targetType);
  WriteLog(text);
  asker.Message(text, kOKOnly | kExclamation, "Translation");
  return true;
}

// Returns null when no object could be made or when the object refuses the type;
// PrepareDriverFolders passes either on as false.
std::unique_ptr<OutputObject> CreateOutputObject(Asker& asker, const OutputWriter& writer, int32_t& targetType,
                                                 int32_t sourceType, int32_t fileLocation, const std::string& /*name*/,
                                                 const std::string& destFolder, const ByteBuffer& sourceBuffer) {
  auto object = MakeOutputObject(writer, asker);
  if (!object) return nullptr;
  if (!object->SetType(targetType, destFolder, fileLocation, sourceBuffer)) return nullptr;
  // The bound is tested before byte 16 is read, so a short or empty buffer skips this. AsRoland
  // gives null for an output of another kind, which then keeps its setting.
  if (sourceType == ft::kRolandImage && sourceBuffer.UBound() > 16 && sourceBuffer[16] == 'A') {
    if (RolandOutput* roland = object->AsRoland()) roland->SetForcePerformanceWrite(true);
  }
  return object;
}

std::vector<std::string> SplitSfzRegions(const std::string& text) { return SfzRegionBlocks(text); }

std::string ErrorReportText(const std::string& objectName) {
  return GetErrorReportText(objectName);
}

void ReportNothingConverted(Asker& asker, const std::string& objectName) {
  WriteLog("\"" + objectName + "\" has no zone that could be converted");
  const std::string text = "Nothing was converted from \"" + objectName +
                           "\": none of its zones could be read with a sample that can be used.";
  NoteNothingConverted(text);
  asker.Message(text, kOKOnly | kCritical, "Translation Error");
}

// The two records differ: the log gets the system error and the description, while the user sees
// the report text for the object and the error number.
void ReportTranslationError(Asker& asker, const std::string& driverName, const std::string& formatName,
                            const std::string& objectPath, const std::string& objectName, const Error& e) {
  WriteLog(driverName + " Error; Last Error: " + std::to_string(e.systemError()) +
           "  Description: " + e.description());
  NoteReportedError(e.description());
  (void)TakeRunNotes();  // the run ends here: what it gathered belongs to no closing message
  asker.Message("There was an error converting " + objectPath + " to " + formatName + " format.\r\n\r\n" +
                    ErrorReportText(objectName) + "\r\n\r\nError: " + std::to_string(e.number()),
                kOKOnly | kCritical, "Translation Error");
}

// The last argument follows the way the target is written. It is false for the targets that
// FinishObjectHandOver later writes with WriteFiles, and true for separate samples and for Akai. A
// target in neither group is refused without the output object being asked.
int32_t ReturnTranslatedObject(OutputObject& out, int32_t targetType, bool kontaktMultis, bool motifMultis,
                               const std::string& folder, const std::string& name) {
  if (WritesEmbeddedSamples(targetType, kontaktMultis, motifMultis) || targetType == ft::kXv5080)
    return out.ReturnObject(folder, name, false);
  if (WritesSeparateSamples(targetType, kontaktMultis, motifMultis) || IsAkaiFile(targetType))
    return out.ReturnObject(folder, name, true);
  return kReturnRefused;
}

int32_t EndDriverRun(int32_t result, bool anyAccepted, const DriverFolders& folders,
                     const std::vector<std::string>& written, std::unique_ptr<OutputObject>& out) {
  // The object is destroyed first, so whatever its destructor does on the disk is over before the
  // folders are tested for being empty.
  out.reset();
  if (result != kDriverDone && !anyAccepted)
    RemoveFoldersMade({folders.madeSamples, folders.madeOut}, written, folders.before);
  return result;
}

// Settles the output folder, the output object and the sample folder, in that order, since each
// needs the one before. An object already in out is kept and used. False means that no output
// object could be made, and the sample folder is then not settled.
bool PrepareDriverFolders(Asker& asker, const OutputWriter& writer, const std::string& sourcePath,
                          const ByteBuffer& image, const std::string& name, int32_t folderType, int32_t createType,
                          int32_t& targetType, int32_t uniqueMode, int32_t fileLocation, const std::string& destPath,
                          std::unique_ptr<OutputObject>& out, DriverFolders& f, const ByteBuffer* createImage,
                          std::string* settledName, const FolderOptions* folderOptions) {
  f.device = IsDevicePath(destPath);
  std::string folderName = name;
  // Has to come before GetEXSDir, which creates folders; a later snapshot would show them as old
  // and they would survive a failed run. For a device the output goes to the temporary folder,
  // nothing is recorded as made, and so no folder is removed afterwards.
  if (!f.device) f.before.Take(destPath);
  f.out = f.device ? GetTempFolder()
                   : WithSlash(folderOptions ? GetEXSDir(asker, sourcePath, image, folderName, folderType,
                                                         targetType, uniqueMode, destPath, *folderOptions)
                                             : GetEXSDir(asker, sourcePath, image, folderName, folderType,
                                                         targetType, uniqueMode, destPath));
  // OpenFolders passes run.name both as name and as settledName. This assignment then changes name
  // as well, so the sample folder below is built from the settled name.
  if (settledName) *settledName = folderName;
  if (!out) {
    out = CreateOutputObject(asker, writer, targetType, createType, fileLocation, settledName ? *settledName : name,
                             f.out, createImage ? *createImage : image);
    if (!out) return false;
  }
  if (!f.device) {
    // The output folder is listed now that it exists and before the sample folder is made in it.
    // For "/out/Viola/samples" the parent "/out/Viola" must be listed, or the undo would leave
    // that folder alone, and "/out/Viola" with it.
    f.before.Take(f.out);
    f.madeOut = f.out;
  }
  f.samples = f.device ? f.out
              : folderOptions ? GetTargetSampleFolder(f.out, targetType, name, destPath, *folderOptions)
                              : GetTargetSampleFolder(f.out, targetType, name, destPath);
  // The name says more than is certain, as the folder may be an old one or the temporary one. The
  // snapshot decides at removal whether it was new.
  if (!f.device) f.madeSamples = f.samples;
  return true;
}

// The option number for the sample step of each target that has one. Zero means that there is
// none, and both sample steps below answer it with the "not supported" message, so a new target
// needs a line here before its samples are extracted.
int32_t RolandSampleStepOption(int32_t t) {
  if (IsFantomFile(t)) return xopt::kKeepBackForth | 10;
  if (t == ft::kXv5080 || t == ft::kRolandImage) return xopt::kKeepBackForth | 6;
  if (t == ft::kGig) return 5;  // WAV files for the .gig object to pool
  if (IsAkaiWriterTarget(t)) return 5;  // WAV files that the Akai writer turns into samples of its volume
  return 0;
}

// Runs the given extraction into the sample folder and passes the waves on to the output object
// where the target wants them. A result other than kExtractWritten goes back to the caller
// unchanged, with no waves added.
int32_t RunHardwareSampleStep(Asker& asker, OutputObject& out, const std::string& sampleFolder, int32_t targetType,
                              WaveMap& waveMap, const HardwareExtract& extract) {
  const int32_t option = RolandSampleStepOption(targetType);
  if (option == 0) {
    asker.Message(NotSupportedMessage(targetType), kOKOnly | kInformation, "Translation");
    return kExtractNothing;
  }
  std::string folder = WithSlash(sampleFolder);
  int32_t type = ft::kWav;
  const int32_t step = extract(asker, folder, waveMap, type, SampleStepOptions(option));
  if (step != kExtractWritten) return step;
  WriteLog("Got .wavs from Akai");
  SyncFolderFileSystem(folder);
  std::vector<int32_t> mods;
  if (IsRolandFile(targetType) || IsWaveListTarget(targetType)) out.AddWaves(waveMap, mods);
  return step;
}

// Lists the sample files this run created, for use by a later undo. The paths in before must be in
// normalized form, as the lookup uses that form; otherwise an old file would count as new and
// could be deleted.
std::vector<std::string> NewSampleFiles(const WaveMap& waveMap, const std::set<std::string>& before) {
  std::vector<std::string> made;
  for (size_t row : waveMap.FilledRows()) {
    // Column 0 holds the file of a row, except for rows whose text begins with "Refers to", which
    // name no file of their own.
    const std::string& f = waveMap.Get(row, 0);
    if (!f.empty() && !f.starts_with("Refers to") && !before.count(std::filesystem::path(f).lexically_normal().string()))
      made.push_back(f);
  }
  return made;
}

void FinishObjectHandOver(Asker& asker, OutputObject& out, int32_t targetType, bool km, bool mm,
                          const std::string& sampleFolder, const std::string& outFolder, const std::string& masterName,
                          const WaveMap& waveMap, const std::set<std::string>& before, bool anyAccepted,
                          bool showFinished) {
  SyncFolderFileSystem(sampleFolder);
  // Files are written before unused samples are removed, so the samples are still there while the
  // writer works. An XV-5080 output is written only if an object was accepted; the embedding
  // targets are written in either case.
  if (WritesEmbeddedSamples(targetType, km, mm) || (targetType == ft::kXv5080 && anyAccepted))
    out.WriteFiles(outFolder, masterName);
  RemoveUnusedSampleFiles(out, waveMap, 0, targetType, before);
  if (anyAccepted) ShowTranslationFinished(asker, targetType, masterName, showFinished);
}

// A missing asker is a mistake in the calling code and not a failed translation, hence a
// logic_error in place of a message, for which there would be no one to show it.
Asker& RunAsker(const DriverServices& services) {
  if (!services.asker) throw std::logic_error("a translation driver was run without an asker");
  return *services.asker;
}

// The frame of every driver run (translate/driver_steps.h).

namespace {

// The status window of a run, closed when the run ends however it ends.
class StatusWindow {
 public:
  explicit StatusWindow(Asker& asker) : asker_(asker) {}
  // A copy would close the same window a second time.
  StatusWindow(const StatusWindow&) = delete;
  StatusWindow& operator=(const StatusWindow&) = delete;
  ~StatusWindow() {
    // The destructor closes just what Open has shown, so a run that ends before that point sends
    // no close.
    if (open_) ShowStatus(asker_, -1);
  }
  void Open(const std::string& text, bool withCancel) {
    ShowStatus(asker_, 1, text, withCancel);
    open_ = true;
  }

 private:
  Asker& asker_;
  bool open_ = false;
};

// Step 4: the folders and the output object.
DriverEnd OpenFolders(DriverRun& run) {
  GetTargetExtensionAndStatus(run.target, run.ext, run.statusText);
  // Such steps settle folders and output object themselves; all they get from here is the
  // extension and the status text.
  if (run.shape.stepsMakeFolders) return DriverEnd::Done();
  if (!run.shape.settleName) {
    static const ByteBuffer kNone;
    return PrepareDriverFolders(run.asker, run.services.writer, run.source, run.image ? *run.image : kNone,
                                run.name, run.folderType, run.createType, run.target, run.uniqueMode,
                                run.fileLocation, run.dest, run.out, run.folders, nullptr, nullptr,
                                &run.options.folders)
               ? DriverEnd::Done()
               : DriverEnd::Failed();
  }
  // The folder is named from the path alone; the output object reads the image.
  const ByteBuffer unread;
  // Filled apart from the run and moved in on success, so run.folders changes in one go.
  DriverFolders f;
  static const ByteBuffer kNone;
  if (!PrepareDriverFolders(run.asker, run.services.writer, run.source, unread, run.name, run.folderType,
                            run.folderType, run.target, run.uniqueMode, run.fileLocation, run.dest, run.out, f,
                            run.image ? run.image : &kNone, &run.name, &run.options.folders))
    return DriverEnd::Failed();
  run.folders = std::move(f);
  // The progress window's first line names the chosen format and where it goes.
  std::string& text = run.statusText;
  if (text.empty()) text = " to " + TargetDisplayName(run.target) + " format...";
  if (!run.folders.out.empty()) {
    const std::string where = " in " + RemoveBackslash(run.folders.out);
    // The folder goes in front of the dots: " to Kurzweil format..." with "/out/Viola" reads " to
    // Kurzweil format in /out/Viola...". A text without closing dots has it appended.
    if (text.size() >= 3 && text.compare(text.size() - 3, 3, "...") == 0)
      text.insert(text.size() - 3, where);
    else
      text += where;
  }
  return DriverEnd::Done();
}

// What the run made goes unless an object was taken; with `note`, the run's end says what it left behind.
void UndoRun(const DriverRun& run, const DriverEnd& end, bool note) {
  const bool undo = UndoesRun(end);
  // One accepted object is enough to keep everything on the disk, because its samples may lie in
  // the same folders.
  if (undo && !run.anyAccepted)
    RemoveFoldersMade({run.folders.madeSamples, run.folders.madeOut}, run.written, run.folders.before);
  if (!note || !undo) return;
  if (!run.anyAccepted)
    NoteRunCancelled("nothing was written.");
  else if (ObjectsWrittenOneByOne(run))
    NoteRunCancelled("the objects translated before the Cancel were kept in " + run.folders.out + ".");
  else
    NoteRunCancelled("the translated file was not written; any sample files written for it before the Cancel "
                     "were kept in " + run.folders.samples + ".");
}

// The forms differ in whether the output object is destroyed before or after the folders are
// undone, whether a note is left, and whether anything is undone at all. kNoteKeepOutput leaves
// the object to the caller, and kResetOnly leaves the disk as it is.
void CloseRun(DriverRun& run, const DriverEnd& end) {
  switch (run.shape.close) {
    case DriverClose::kQuiet:
      run.out.reset();
      UndoRun(run, end, false);
      break;
    case DriverClose::kNoteThenReset:
      UndoRun(run, end, true);
      run.out.reset();
      break;
    case DriverClose::kResetThenNote:
      run.out.reset();
      UndoRun(run, end, true);
      break;
    case DriverClose::kNoteKeepOutput:
      UndoRun(run, end, true);
      break;
    case DriverClose::kResetOnly:
      run.out.reset();
      break;
  }
}

// A run whose cancel is the caller's: its last step, what it made goes, and the output object goes.
void EndForCaller(DriverSteps& steps, DriverRun& run) {
  steps.Closing(run);
  RemoveRunMade(run);
  run.out.reset();
}

}  // namespace

bool ObjectsWrittenOneByOne(const DriverRun& run) {
  const bool km = run.options.kontaktMultis, mm = run.options.motifMultis;
  return !WritesEmbeddedSamples(run.target, km, mm) && run.target != ft::kXv5080 &&
         WritesSeparateSamples(run.target, km, mm);
}

// An end that goes on counts like a finished one and gives 2; the others give 1.
int32_t DriverEndNumber(const DriverEnd& end) { return end.outcome == Outcome::Done || end.goesOn ? 2 : 1; }

// Separates a cancel that stops the whole drop from other ends. A cancelled end that goes on still
// gives 2, as in DriverEndNumber.
int32_t DropObjectEndNumber(const DriverEnd& end) {
  return end.outcome == Outcome::Cancelled && !end.goesOn ? kDriverCancelPressed : DriverEndNumber(end);
}

// Not the reverse of DriverEndNumber: goesOn spares a cancelled run here, but an end with another
// outcome than Done or Cancelled is undone even if it goes on.
bool UndoesRun(const DriverEnd& end) {
  return !(end.outcome == Outcome::Done || (end.outcome == Outcome::Cancelled && end.goesOn));
}

bool DriverSteps::ClaimsTarget(const DriverRun& run) const { return !run.ext.empty() && run.target != ft::kXv5080; }

// The default loop over the objects of a source: read the zones, ask about the target file, add
// the zones, hand the object over. A refused hand-over does not stop the loop; anyAccepted records
// whether one succeeded.
DriverEnd DriverSteps::HandOver(DriverRun& run) {
  Asker& asker = run.asker;
  for (const DriverObject& object : ListObjects(run)) {
    const ZonesRead read = ReadZones(run, object);
    // Skipped objects bypass the Cancel check at the foot of the loop, while objects that were
    // read but are not ready still reach it.
    if (read == ZonesRead::kSkip) continue;
    if (read == ZonesRead::kReady) {
      const std::string name = ObjectName(run, object);
      if (ClaimsTarget(run)) {
        const int32_t answer = ClaimObjectTarget(run, name);
        // Cancel in the file question ends the loop with what was written so far kept, unlike the
        // Cancel button below, which gives Stopped. Any answer but the two writing ones passes
        // over this object alone.
        if (answer == tfc::kCancel) return DriverEnd::Kept();
        if (answer != tfc::kWrite && answer != tfc::kYesToAll) continue;
      }
      if (AddZones(run, object)) HandOverObject(run, name);
    }
    if (CheckCancelPressed(asker)) return DriverEnd::Stopped();
  }
  return DriverEnd::Done();
}

void DriverSteps::Finish(DriverRun& run) {
  FinishObjectHandOver(run.asker, *run.out, run.target, run.options.kontaktMultis, run.options.motifMultis,
                       run.sampleDir, run.folders.out, run.Decorated(run.name), run.waveMap, run.before,
                       run.anyAccepted, run.showFinished);
}

DriverEnd DriverSteps::ReportError(DriverRun& run, const Error& e) {
  ReportTranslationError(run.asker, Name(), TargetDisplayName(run.target), run.folders.out, run.name, e);
  return DriverEnd::Failed();
}

// Each step runs if the end before it continues, and a later step may rely on what the earlier
// ones left in run. A refused target or source leaves before the shape is asked for, so Closing is
// not called for it.
DriverEnd RunDriverFrame(DriverSteps& steps, DriverRun& run) {
  // Nothing below reads these two, but they live until the function returns, so whatever their
  // constructors set up covers every step and the closing.
  const RunLayerOptions options;
  const RunZoneOptions zoneOptions;
  if (RefuseUnsupportedTarget(run.asker, run.services.writer, run.target)) {
    run.out.reset();
    return DriverEnd::Failed();
  }
  if (!steps.Accepts(run)) {
    run.out.reset();
    return {Outcome::Nothing, false};
  }
  run.shape = steps.Shape();
  run.options = TranslateOptions::Load(run.target);
  // Declared outside the try block, so the window outlives the catch blocks and closes after
  // CloseRun, or during unwinding when a cancel is thrown on.
  StatusWindow status(run.asker);
  DriverEnd end = DriverEnd::Done();
  try {
    end = steps.Open(run);
    if (end.Continues()) end = OpenFolders(run);
    if (end.Continues()) end = steps.FoldersReady(run);
    if (end.Continues()) {
      // The window opens after the folders are settled because its text can name them.
      status.Open(steps.StatusText(run), steps.StatusCancels());
      end = steps.PrepareSamples(run);
    }
    if (end.Continues()) end = steps.HandOver(run);
    // Finish is left out after a cancel or failure, so for a target with embedded samples no
    // output file is written then.
    if (end.Continues()) steps.Finish(run);
  } catch (const Cancelled&) {
    // The clean-up has to happen before the throw, since control does not come back to the closing
    // lines below.
    if (run.shape.cancel == CancelEnd::kRethrown) {
      EndForCaller(steps, run);
      throw;
    }
    // A format routine ended the run: by default the drop goes on, and what was made stays.
    end = run.shape.cancel == CancelEnd::kStopped ? DriverEnd::Stopped() : DriverEnd::Kept();
  } catch (const Error& e) {
    end = steps.ReportError(run, e);
  }
  // An end reported by a step and a thrown cancel are treated alike except for the way out: here
  // the caller learns of it from the returned end.
  if (run.shape.cancel == CancelEnd::kRethrown && end.outcome == Outcome::Cancelled && !end.goesOn) {
    // The Cancel button in a step ends the run as a cancel from below it does; the caller ends the drop.
    EndForCaller(steps, run);
    return end;
  }
  steps.Closing(run);
  CloseRun(run, end);
  return end;
}

// Builds the file name and asks whether it may be written. The trimmed form joins the folder
// directly, so run.folders.out must already end in '/'. An object "Viola" with the extension
// ".exs" in "/out/" gives "/out/Viola.exs". The last answer is kept in the run and given to the
// question for each further object.
int32_t ClaimObjectTarget(DriverRun& run, const std::string& objectName, bool trimmed) {
  run.claimed = trimmed ? run.folders.out + xutil::Trim(MakeLegalName(objectName)) + run.ext
                        : WithSlash(run.folders.out) + MakeLegalName(objectName) + run.ext;
  Asker& asker = run.asker;
  return ClaimTargetFile(asker, run.claimed, run.ext, run.uniqueMode, run.lastAnswer);
}

// Every result but kReturnRefused counts as accepted. From then on anyAccepted stays true and the
// run's files and folders are no longer undone.
bool HandOverObject(DriverRun& run, const std::string& objectName) {
  if (ReturnTranslatedObject(*run.out, run.target, run.options.kontaktMultis, run.options.motifMultis,
                             run.HandOverFolder(), run.Decorated(objectName)) == kReturnRefused)
    return false;
  run.anyAccepted = true;
  return true;
}

DropObjectSteps::DropObjectSteps(const std::string& sourcePath, std::vector<std::string>& selection,
                                 int32_t sourceType, bool byFolder)
    : sourcePath_(sourcePath), selection_(selection), sourceType_(sourceType), byFolder_(byFolder) {}

// With this shape the steps make their own folders and the frame removes nothing after a plain
// failure. A cancel is cleaned up by EndForCaller and passed on, as the caller has further objects
// to stop.
FrameShape DropObjectSteps::Shape() const {
  FrameShape shape;
  shape.close = DriverClose::kResetOnly;
  shape.stepsMakeFolders = true;
  shape.cancel = CancelEnd::kRethrown;
  return shape;
}

// run.options must be loaded by now, which the frame does just before. Gathering by folder needs
// both the caller's byFolder and the user's option.
DriverEnd DropObjectSteps::Open(DriverRun& run) {
  const TranslateOptions& opt = run.options;
  SelectSourceObjects(selection_, sourcePath_, objects_, indexes_, sourceType_, run.target, opt.kontaktMultis,
                      opt.motifMultis, byFolder_ && opt.bankByFolder);
  return Opened(run);
}

// The records are cleared even when nothing is removed, so a second call, or an undo that follows,
// finds nothing left to delete.
void RemoveRunMade(DriverRun& run) {
  if (!run.anyAccepted)
    RemoveFoldersMade({run.folders.madeSamples, run.folders.madeOut}, run.written, run.folders.before);
  run.folders.madeSamples.clear();
  run.folders.madeOut.clear();
  run.written.clear();
}

// Extracts the samples of a bank image into the run's sample folder and records them in the run.
// With hardwareLog, sampleDir and the list of old files are set before the target is checked, so
// they are filled in even when it turns out to have no sample step.
DriverEnd RunBankSampleStep(DriverRun& run, const ByteBuffer& image, BankExtract extract, BankSampleStep shape) {
  const int32_t option = RolandSampleStepOption(run.target);
  std::string folder = WithSlash(run.folders.samples);
  if (shape.hardwareLog) {
    run.sampleDir = folder;
    run.before = FilesInFolder(folder);
  }
  if (option == 0) {
    run.asker.Message(NotSupportedMessage(run.target), kOKOnly | kInformation, "Translation");
    return DriverEnd::Failed();
  }
  // The list of old files has to be made before the extraction, or the new samples would pass for
  // old ones and escape an undo.
  if (!shape.hardwareLog) run.before = FilesInFolder(folder);
  int32_t type = ft::kWav;
  Asker& asker = run.asker;
  const int32_t step = extract(asker, image, 2, folder, run.waveMap, type, SampleStepOptions(option));
  if (!shape.hardwareLog) run.sampleDir = folder;
  const std::vector<std::string> made = NewSampleFiles(run.waveMap, run.before);
  // Recorded before the result is looked at, so files left by a failed or cancelled extraction can
  // be removed as well.
  run.written.insert(run.written.end(), made.begin(), made.end());
  // A cancel keeps what was made if cancelKeeps is set; without it a cancel ends like any other
  // result that is not kExtractWritten, as a failure.
  if (step != kExtractWritten)
    return step == kExtractCancelled && shape.cancelKeeps ? DriverEnd::Kept() : DriverEnd::Failed();
  if (shape.hardwareLog) WriteLog("Got .wavs from Akai");
  SyncFolderFileSystem(folder);
  std::vector<int32_t> mods;
  if (IsRolandFile(run.target) || IsWaveListTarget(run.target)) run.out->AddWaves(run.waveMap, mods);
  return DriverEnd::Done();
}

}  // namespace velunor
