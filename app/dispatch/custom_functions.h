// Batch jobs that work through a whole list of files at once (rather than one translation per file): the
// file listing, zipping instruments with their samples, halving the regions of Giga instruments, adding
// CC-controlled envelope modulations to Kontakt instruments and connecting SampleTank presets to
// instruments. Each opens the status window, shows the file and the percentage, stops after the current
// file on Cancel, ends with one message box, empties the list and returns 2. They ask through the asker
// their caller hands them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/bytebuffer.h"
#include "samples/dsp_engine.h"

namespace velunor {
class Asker;
}

namespace velunor::dispatch {

// Tool codes of the jobs.
inline constexpr int32_t kToolAddKontaktEnvelopeMods = 2082;
inline constexpr int32_t kToolZipUpMultiFiles = 2083;
inline constexpr int32_t kToolListFiles = 2100;
inline constexpr int32_t kToolConnectSampleTankPresets = 2086;
inline constexpr int32_t kToolDecreaseGigaRegions = 2091;  // halves the regions of .gig instruments
// The Kontakt tools of the bulk menu: the template's parameter block into each instrument, and the
// reversed mod-wheel tables.
inline constexpr int32_t kToolKontaktTemplate = 2068;
inline constexpr int32_t kToolSwitchKontaktModWheel = 2081;
// The reference finder over instruments (2078 also replaces references), the E-mu bank-file renaming and
// the data after the loop end of sample files.
inline constexpr int32_t kToolFixReferences = 2069;
inline constexpr int32_t kToolReplaceReferences = 2078;
inline constexpr int32_t kToolRenameEmuBanks = 2066;
inline constexpr int32_t kToolPadLoopEnds = dspop::kPadLoopEnds;
// The sample tools: pitch adjustment (the target rate is asked once per run), slicing, stereo splitting and
// mono combining; the NN-XT zone remapping.
inline constexpr int32_t kToolPitchAdjust = dspop::kPitchAdjust;
inline constexpr int32_t kToolSliceSamples = 2074;
inline constexpr int32_t kToolSplitStereo = 2098;
inline constexpr int32_t kToolCombineMono = 2099;
inline constexpr int32_t kToolRemapSamples = 2079;
// Two batch starters that do nothing and return 0.
inline constexpr int32_t kToolSendBugReports = 2084;
inline constexpr int32_t kToolModifySampleTank = 2085;

// Whether the code names one of the jobs above; RunFileListJob runs it over the list.
bool IsFileListJob(int32_t code);
// The SampleTank starters' codes that have no job (2087 to 2090, 2092, 2095, 2096): the run's result stands
// and nothing is done.
bool IsCodeWithoutJob(int32_t code);
int32_t RunFileListJob(Asker& asker, int32_t code, std::vector<std::string>& files);

// Empty jobs: the list is left alone and 0 returned.
int32_t SendBugReports(std::vector<std::string>& files);
int32_t ModifySampleTankFiles(std::vector<std::string>& files);

// Asks for the target rate of the pitch adjustment ("Target sample rate in Hz:"); 0 when cancelled or when
// the answer is not a whole number from 1000 to 384000.
int32_t AskPitchTargetRate(Asker& asker);
// Pitch-adjusts the list to the rate asked once; 0 (nothing done) when no valid rate is given.
int32_t PitchAdjustFiles(Asker& asker, std::vector<std::string>& files);

// Writes one line per file (name, a tab, its folder) to FileList.txt in the data folder.
int32_t ListFilesToFileList(Asker& asker, std::vector<std::string>& files);
// The path of that file.
std::string FileListPath();

// For each instrument: copies it and the samples it refers to into "<name> Contents" in a folder the user
// chooses, zips that folder into the archive the user names, and removes the copies once the archive is
// complete. A failed zip keeps the copies and is reported. 0 when the folder choice is cancelled.
int32_t ZipUpMultiFiles(Asker& asker, std::vector<std::string>& files);

// In each group of each Kontakt instrument: the volume envelope's attack and release grow by 1000 and
// 1500, and two modulations of them by controller 16 are added. Files without such an envelope are left
// alone.
int32_t AddKontaktEnvelopeMods(Asker& asker, std::vector<std::string>& files);

// For each SampleTank preset (.stip): the user picks an instrument (.sth) and its two instrument IDs are
// copied into the preset, unless either ID already matches. Asked first whether several instruments may be
// attached to one preset: then the choice is offered again until it is cancelled.
int32_t ConnectSampleTankPresets(Asker& asker, std::vector<std::string>& files);
// The same edit on one XML text; true when an envelope matched (the text then holds the edit).
bool AddKontaktEnvelopeModsToText(std::string& text);

// ---- Small routines of the jobs -------------------------------------------------------------------------

// The duplicate sample names the duplicate finder collected (path, counter). GetDuplicateSampleName gives a
// listed path (any case) as its name without extension, a space, the counter and the extension, after the
// message "GOT ONE"; any other path unchanged.
std::vector<std::pair<std::string, int32_t>>& DuplicateSampleList();
std::string GetDuplicateSampleName(Asker& asker, const std::string& path);
// The frame of a new job over the list: status "[Text to start out with]...", each file's name and
// percentage, then "Finished [list operation]..." or "There were no [files to operate on]."; returns 2.
int32_t CustomFunctionTemplate(Asker& asker, std::vector<std::string>& files);
// The comma list on the first line with printable text after the line that holds key (any case; else
// "[default]"), each part trimmed; list is left alone when neither is found.
void ReadKeyedCommaList(const std::string& text, const std::string& key, std::vector<std::string>& list);
// Writes text NUL-padded to length at offset; "<blank>" (any case) writes NULs only; "" writes nothing.
void PutNullPaddedText(ByteBuffer& buffer, int64_t offset, const std::string& text, int64_t length);
// The three record sizes of a SampleTank image (356, 176, 40 for version 2, else 256, 128, 32) followed by
// its 32-bit little-endian values at 144, 140 and 136.
std::vector<int64_t> GetSampleTankLayout(const ByteBuffer& image);

// The rules of Remap Samples as typed ("36=48 37=49": from and to keys, 0 to 127) in the form the remap
// reads; false (rules empty) for a text that is no such list.
bool ParseRemapRuleText(const std::string& typed, std::string& rules);
// Asks for the rules of Remap Samples until they read or the user cancels; false when none were given.
bool AskRemapRules(Asker& asker, std::string& rules);

}  // namespace velunor::dispatch
