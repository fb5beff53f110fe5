// Bulk translation of PC files: collecting the files of a folder, their order, the runner that
// translates each collected file with progress, cancel and one summary, and the confirmation of a
// collected list (ProgramDispatchServices, dispatch_services.h). ProgramDriverServices is what the dispatcher
// hands the translation drivers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dispatch/dispatch_services.h"
#include "foundation/filetype_sets.h"
#include "translate/driver_services.h"

namespace velunor {
class Asker;
}

namespace velunor::dispatch {

// The extensions of a set of the file-type table as a list, in the set's order.
std::vector<std::string> ExtensionList(TypeSet set);
// Whether an extension is one of a set's, spelled as the set spells it.
bool IsListedExtension(std::string_view ext, TypeSet set);

// The extensions the translation routes understand, in their order.
const std::vector<std::string>& TranslatableExtensions();

// Every file below a folder (sub-folders too unless RecurseBulk is 0) whose lower-cased extension is one
// of the given ones, in the order found (names in byte order within a folder); a path that is no folder
// gives itself alone. singleFile becomes true when no batch folder is set and the list holds one file;
// it is left alone otherwise. Returns 0. A search of more than three seconds shows on the asker's status
// window until it ends.
int32_t CollectBulkFiles(Asker& asker, const std::string& path, const std::vector<std::string>& extensions,
                         std::vector<std::string>& files, bool& singleFile);
// The translatable files of a folder: S5000 multis behind the other files, single samples last.
int32_t CollectTranslatableFiles(Asker& asker, const std::string& folder, std::vector<std::string>& files);
// Moves the entries with one of the extensions to the end, each group keeping its order.
void MoveFilesToEnd(std::vector<std::string>& files, const std::vector<std::string>& extensions);

struct BulkSummary {
  int translated = 0;
  int failed = 0;
  std::vector<std::string> notTranslated;  // files without a route into the target in this program
  bool cancelled = false;
};

// Translates each file into target (a file type or tool code) below destination (empty: beside each
// file); sourceRoot is the folder whose sub-folders the output may repeat. Shows the status window with
// the file and the percentage, polls the cancel flag after each file (afterFile runs first, with the
// number of files done), and ends with one summary box. A file whose translation stops (1) or is
// cancelled (3) ends the run. Returns 2 finished, 3 cancelled, 1 stopped, 0 when there was no file.
// The drivers are handed services with the run's asker (the overload without them hands the program's,
// ProgramDriverServicesWithoutAsker). The run's questions, the files' and the summary go to the asker.
int32_t RunBulkTranslation(Asker& asker, std::vector<std::string>& files, int32_t target,
                           const std::string& destination, const std::string& sourceRoot,
                           BulkSummary* summary = nullptr, const std::function<void(size_t done)>& afterFile = {});
int32_t RunBulkTranslation(Asker& asker, const DriverServices& services, std::vector<std::string>& files,
                           int32_t target, const std::string& destination, const std::string& sourceRoot,
                           BulkSummary* summary = nullptr, const std::function<void(size_t done)>& afterFile = {});

// The summary text of a run.
std::string BulkSummaryText(const BulkSummary& summary, size_t fileCount);

}  // namespace velunor::dispatch
