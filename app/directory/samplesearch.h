// Looking for the sample files that instruments name: the recursive file search, the catalogue of folders
// that hold samples, and the search for one missing sample (nearby folders, recently used folders, the
// catalogue, then the user).
//
// Folders in the catalogue and the recent list are host folders ending with '/'. The catalogue belongs to
// the caller and lives in memory only: one catalogue can serve several runs, nothing is stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velunor {

class Asker;

// The search preferences, from the settings FixReferencesUseFirstSample (default 1),
// FixReferencesParentNamePrefer (1), FixReferencesSearchFor (3) and GetNonExts (1).
struct SampleSearchPrefs {
  bool useFirstSample = true;    // the first hit in the catalogue wins
  bool parentNamePrefer = true;  // else a hit in a folder named like the reference's folder wins
  int32_t searchFor = 3;         // 1 same file name, 2 other sample extension, 4 base name without extension
  int32_t getNonExts = 1;        // extension test of FindFilesRecursive (0 to 3)
};
SampleSearchPrefs ReadSampleSearchPrefs();

// The state one run of the search keeps between samples.
struct SampleSearchRun {
  explicit SampleSearchRun(std::vector<std::string>& callersCatalog) : catalog(callersCatalog) {}
  std::vector<std::string>& catalog;  // the caller's catalogue
  int32_t catalogState = 1;           // 1: the first miss goes straight to the folder dialog
  std::vector<std::string> recent;    // at most 12 folders, the most recent first
  SampleSearchPrefs prefs;
  bool force = false;                 // search even when the reference exists
  bool caseSensitive = false;         // rename rules compare case
  std::string renameRules;            // "findnew" rules: find NUL replace NUL ..., applied to the name
};

inline constexpr size_t kMaxRecentSampleFolders = 12;
inline constexpr int64_t kSearchStatusDelayMs = 3000;

// Milliseconds of a monotonic clock (the start tick of FindFilesRecursive).
int64_t TickCountMs();

// Appends to found every file below folder whose name passes the extension test (extensions lower case with
// the dot); with recurse 1 the subfolders are searched first, so a folder's own files follow those of its
// subfolders. Hidden entries (names beginning with '.') are skipped, folders reached through symbolic links
// are not entered (no loops), and a folder named "resource.frk" gives only its subfolders' files. A folder
// that cannot be listed gives nothing. The status window opens once the search has run more than 3 s since
// startTick (shown records that it did; the caller closes it); the window is the asker's.
void FindFilesRecursive(Asker& asker, const std::string& folder, const std::vector<std::string>& extensions,
                        std::vector<std::string>& found, int recurse, int64_t startTick, bool& shown,
                        int32_t getNonExts = 1);

// Asks for a folder (starting at the sample's folder) and adds every folder below it that holds sample files
// to the catalogue, earlier folders first and without repeats. 2 when the catalogue then holds a folder, 0
// when the dialog was cancelled or the catalogue is still empty. The dialog is put to the asker.
int32_t CatalogSampleFolders(Asker& asker, const std::string& samplePath, std::vector<std::string>& catalog, int64_t spentMs,
                             int32_t getNonExts = 1);

// The same for a folder chosen beforehand (no dialog): the folders below it that hold sample files join the
// catalogue after the entries already there. A long search shows on the asker's status window.
int32_t AddFolderToCatalog(Asker& asker, const std::string& folder, std::vector<std::string>& catalog,
                           int64_t spentMs = 0, int32_t getNonExts = 1);

// The sample file to use for a reference: samplePath as the instrument holds it (absolute; a Macintosh colon
// path is accepted), storedName the file name where the format keeps it apart, instrumentPath the
// instrument file ("" when none). Exact names are tried first, then the same names without regard to case.
// "" when nothing was found or the user gave up. The search's questions and dialogs go to the asker.
std::string FindSample(Asker& asker, std::string samplePath, const std::string& storedName, SampleSearchRun& run,
                       const std::string& instrumentPath, bool immediate = false);

}  // namespace velunor
