// Batch jobs that work through a whole list of files at once (rather than one translation per file): the
// file listing, zipping instruments with their samples, halving the regions of Giga instruments, adding
// CC-controlled envelope modulations to Kontakt instruments and connecting SampleTank presets to
// instruments. Each opens the status window, shows the file and the percentage, stops after the current
// file on Cancel, ends with one message box, empties the list and returns 2.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velunor::dispatch {

// Tool codes of the jobs.
inline constexpr int32_t kToolAddKontaktEnvelopeMods = 2082;
inline constexpr int32_t kToolZipUpMultiFiles = 2083;
inline constexpr int32_t kToolListFiles = 2100;
inline constexpr int32_t kToolConnectSampleTankPresets = 2086;
inline constexpr int32_t kToolDecreaseGigaRegions = 2091;  // halves the regions of .gig instruments

// Whether the code names one of the jobs above; RunFileListJob runs it over the list.
bool IsFileListJob(int32_t code);
int32_t RunFileListJob(int32_t code, std::vector<std::string>& files);

// Writes one line per file (name, a tab, its folder) to FileList.txt in the data folder.
int32_t ListFilesToFileList(std::vector<std::string>& files);
// The path of that file.
std::string FileListPath();

// For each instrument: copies it and the samples it refers to into "<name> Contents" in a folder the user
// chooses, zips that folder into the archive the user names, and removes the copies once the archive is
// complete. A failed zip keeps the copies and is reported. 0 when the folder choice is cancelled.
int32_t ZipUpMultiFiles(std::vector<std::string>& files);

// In each group of each Kontakt instrument: the volume envelope's attack and release grow by 1000 and
// 1500, and two modulations of them by controller 16 are added. Files without such an envelope are left
// alone.
int32_t AddKontaktEnvelopeMods(std::vector<std::string>& files);

// For each SampleTank preset (.stip): the user picks an instrument (.sth) and its two instrument IDs are
// copied into the preset, unless either ID already matches. Asked first whether several instruments may be
// attached to one preset: then the choice is offered again until it is cancelled.
int32_t ConnectSampleTankPresets(std::vector<std::string>& files);
// The same edit on one XML text; true when an envelope matched (the text then holds the edit).
bool AddKontaktEnvelopeModsToText(std::string& text);

}  // namespace velunor::dispatch
