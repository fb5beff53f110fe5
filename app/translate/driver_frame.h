// The frame that every translation driver shares: the option reads, the name prefix and suffix, the object
// list, the per-target extension, status and closing texts, the creation of the output object, the refusal
// of targets that nothing writes, the SFZ region split and the one error report.
//
// Driver results: 2 the driver has ended and the drop goes on; 1 the caller stops the rest of the drop
// (also "nothing was done" for a refused target).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/error.h"
#include "translate/driver_folders.h"
#include "translate/translate_options.h"
#include "zones/driver_output.h"

namespace velunor {

inline constexpr int32_t kDriverDone = 2;
inline constexpr int32_t kDriverStop = 1;
// The S-700 driver in a whole-disk run into the Fantom archive: the object began a new archive and wrote
// nothing; the walk hands it over again.
inline constexpr int32_t kDriverNewArchive = 4;
// A driver over a drop's objects (EXS, Reason, SFZ) stopped by the Cancel button: each caller ends the drop
// there as it ends a Cancelled exception from below it. Never a result of the drop itself.
inline constexpr int32_t kDriverCancelPressed = 5;

// Step 1 of the frame: the settings every driver reads (TranslateOptions::Load).
using DriverOptions = TranslateOptions;
DriverOptions ReadDriverOptions(int32_t targetType);

void ReadMultisOptions(bool& kontaktMultis, bool& motifMultis);
// Prefix and suffix for object names from the FileNamePrefix/Suffix settings; mode = program flag +
// 2 x sample flag (0 when neither is enabled).
void GetNamePrefixSuffix(std::string& prefix, std::string& suffix, int32_t& mode);
// The separators after the prefix and before the suffix for a PS_Seperator value.
void PrefixSuffixSeparators(const std::string& setting, std::string& afterPrefix, std::string& beforeSuffix);

// The objects to translate together: for embedding targets with bankByFolder, every selected entry with
// the source type's extension in the source's folder (with its index); otherwise the source alone.
void SelectSourceObjects(const std::vector<std::string>& selection, const std::string& sourcePath,
                         std::vector<std::string>& objects, std::vector<size_t>& indexes, int32_t sourceType,
                         int32_t targetType, bool kontaktMultis, bool motifMultis, bool bankByFolder);
// The selection entries a run took together with its source are blanked (when it took more than one).
void BlankTakenSelection(std::vector<std::string>& selection, const std::vector<size_t>& indexes,
                         size_t objectCount);

// Extension and status text of a target ("" and "" stay unchanged for types not in the table).
void GetTargetExtensionAndStatus(int32_t targetType, std::string& extension, std::string& status);
// The closing message's label of a target; nullopt for types that show no closing message.
std::optional<std::string> TranslationFinishedLabel(int32_t targetType);
// "Finished converting "name" to <label> format." when show is set and the target has a label; a note
// (what was left out) follows on its own paragraph. The message goes to the run's asker.
void ShowTranslationFinished(Asker& asker, int32_t targetType, const std::string& name, bool show,
                             const std::string& note = {});
// A name for the target in messages: its closing label, else its extension, else "file type N".
std::string TargetDisplayName(int32_t targetType);

// When no output object of the system writes the target: tells the user (through asker) and the log, and
// returns true. Called before any folder, sample or question.
bool RefuseUnsupportedTarget(Asker& asker, const OutputWriter& writer, int32_t targetType);
std::string NotSupportedMessage(int32_t targetType);

// Creates the output object with the run's writer and sets its type; the object asks through the run's
// asker. nullptr when SetType refused (the object has told the user) or no writer exists. targetType becomes
// 305 for the Fantom family.
std::unique_ptr<OutputObject> CreateOutputObject(Asker& asker, const OutputWriter& writer, int32_t& targetType,
                                                 int32_t sourceType, int32_t fileLocation, const std::string& name,
                                                 const std::string& destFolder, const ByteBuffer& sourceBuffer);

// The "<region>" blocks of an SFZ text (each trimmed; a text without "<region>" is one block).
std::vector<std::string> SplitSfzRegions(const std::string& text);

// The error path of a driver: the "Translation Error" box ("There was an error converting <path> to
// <format> format." with the report text and the number) and the log line "<driver> Error; Last Error: ...".
// An object of which no zone could be read or has a usable sample: logged and told once, as a failure
// ("Nothing was converted from ..."), so that the run does not look like a success. Both boxes go to the
// run's asker.
void ReportNothingConverted(Asker& asker, const std::string& objectName);
void ReportTranslationError(Asker& asker, const std::string& driverName, const std::string& formatName,
                            const std::string& objectPath, const std::string& objectName, const Error& e);

// The folders of one driver run: where the output object writes, where the samples go, and what the
// destination held before, so that a failed run removes only the folders it made.
struct DriverFolders {
  bool device = false;  // a device destination: everything goes through the temporary folder
  std::string out, samples;
  std::string madeOut, madeSamples;
  FolderSnapshot before;
};
// Settles the output folder (GetEXSDir with folderType and image), creates the output object when none is
// given (with createType, and createImage when given, else image) and settles the sample folder. With
// settledName the object takes the name GetEXSDir settled on, and settledName receives it. False when the
// output object could not be created (it has told the user). folderOptions: the run's (nullptr: the
// settings as they are at each folder's turn). The folder's questions go to asker.
// The end of a driver's run: the output object goes, and a run that ended with another result than done
// and had nothing taken removes what it made (the sample files written, the folders created). result.
int32_t EndDriverRun(int32_t result, bool anyAccepted, const DriverFolders& folders,
                     const std::vector<std::string>& written, std::unique_ptr<OutputObject>& out);
bool PrepareDriverFolders(Asker& asker, const OutputWriter& writer, const std::string& sourcePath,
                          const ByteBuffer& image, const std::string& name, int32_t folderType, int32_t createType,
                          int32_t& targetType, int32_t uniqueMode, int32_t fileLocation, const std::string& destPath,
                          std::unique_ptr<OutputObject>& out, DriverFolders& folders,
                          const ByteBuffer* createImage = nullptr, std::string* settledName = nullptr,
                          const FolderOptions* folderOptions = nullptr);

// The extraction option of the sample step of the hardware-bank drivers: the Fantom's numbered files
// (10) or the XV-5080's (6), back-and-forth loops kept; WAV files (5) for the .gig object and the Akai
// writer; 0 for the targets they do not feed.
int32_t RolandSampleStepOption(int32_t targetType);

// The sample step of the hardware-bank drivers: the extraction into the sample folder with the target's
// option, and the waves handed over to the Roland and wave-list targets. A target the step does not feed
// is reported as not supported and gives kExtractNothing. The step's questions and the extraction's go to the
// asker (the run's).
using HardwareExtract = std::function<int32_t(Asker& asker, std::string& folder, WaveMap& waveMap,
                                              int32_t& sampleType, const ExtractOptions& options)>;
int32_t RunHardwareSampleStep(Asker& asker, OutputObject& out, const std::string& sampleFolder, int32_t targetType,
                              WaveMap& waveMap, const HardwareExtract& extract);

// The files of the sample step that the folder did not hold before it (those a failed run removes).
std::vector<std::string> NewSampleFiles(const WaveMap& waveMap, const std::set<std::string>& before);

// The end of a driver that handed its objects over: the samples made durable, the files of the embedding
// targets (and the XV-5080) written, the sample files no object uses removed, and the closing message when
// an object was taken (to asker).
void FinishObjectHandOver(Asker& asker, OutputObject& out, int32_t targetType, bool kontaktMultis, bool motifMultis,
                          const std::string& sampleFolder, const std::string& outFolder, const std::string& masterName,
                          const WaveMap& waveMap, const std::set<std::string>& before, bool anyAccepted,
                          bool showFinished);

// Hands a converted object back to the output object: written at once for targets that write separate
// samples, kept for the final WriteFiles for those that embed them (and the XV-5080, whose images are
// written when full and at the end). Returns the output object's answer (kReturnRefused when it refused).
int32_t ReturnTranslatedObject(OutputObject& out, int32_t targetType, bool kontaktMultis, bool motifMultis,
                               const std::string& folder, const std::string& name);

// The program's report paragraph for error boxes.
std::string ErrorReportText(const std::string& objectName);

}  // namespace velunor
