/*
 * Turns a folder or a single path into a list of files and translates them one after another into
 * one target type, ending with a summary message. The usual path is the conversion service, which
 * finds the folder, collects the files by extension and hands them to the run; the run picks a
 * routine per file, calls the driver and sorts the outcome into translated, failed or not
 * translated. The batch folder and destination come from the shared dispatch state. The sample
 * search hooks and output writers bundled here are what the run hands to each driver call by
 * default.
 */
#include "dispatch/bulk.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

#include "directory/samplesearch.h"
#include "dispatch/custom_functions.h"
#include "dispatch/dispatch_options.h"
#include "dispatch/dispatch_services.h"
#include "dispatch/distributor.h"
#include "dispatch/pcroutes.h"
#include "foundation/dialogs.h"
#include "foundation/error.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "foundation/typenames.h"
#include "translate/output_writers.h"
#include "translate/sample_search.h"

namespace velunor::dispatch {

namespace fs = std::filesystem;

namespace {

// Only the file name is examined, so a dot in a folder name cannot pass for an extension. A file
// without an extension never matches, even if the list holds an empty string.
bool HasExtension(const std::string& path, const std::vector<std::string>& extensions) {
  const std::string ext = GetExtension(fs::path(path).filename().string());
  return !ext.empty() && std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
}

// The status window opens once the search has taken more than three seconds.
struct SearchProgress {
  Asker& asker;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  bool shown = false;
  std::string folder;
  // The clock starts when the struct is created, and shown latches, so the window opens at most
  // once per search. The caller reads shown to know whether there is a window to close.
  void Poll() {
    if (shown || std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) return;
    ShowStatus(asker, 1, "Checking for files in " + folder + "...");
    shown = true;
  }
};

// Appends the matching files below folder, depth first: a subfolder's files land at the
// subfolder's own place in the sorted order. Sorting is needed because directory iteration has no
// defined order, and it gives the same list for the same tree.
void FindFiles(const fs::path& folder, const std::vector<std::string>& extensions, bool recurse,
               std::vector<std::string>& files, SearchProgress& progress) {
  std::error_code ec;
  std::vector<fs::directory_entry> entries;
  // The folder is read completely before any recursion, so no directory handle stays open while
  // descending. A read error ends the loop without throwing, and the entries read so far are still
  // used.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
  std::sort(entries.begin(), entries.end(),
            [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
  for (const fs::directory_entry& e : entries) {
    progress.Poll();
    std::error_code kind;
    if (e.is_directory(kind)) {
      // Linked folders are not entered, since a link to a parent would make the recursion endless.
      // Linked files still count, because is_regular_file follows the link.
      if (recurse && !e.is_symlink(kind)) FindFiles(e.path(), extensions, recurse, files, progress);
    } else if (e.is_regular_file(kind) && HasExtension(e.path().string(), extensions)) {
      files.push_back(e.path().string());
    }
  }
}

}  // namespace

std::vector<std::string> ExtensionList(TypeSet set) {
  std::vector<std::string> list;
  for (std::string_view e : SetExtensions(set)) list.emplace_back(e);
  return list;
}

// The comparison is exact, so ext must have the same case and form as the entries of the set.
bool IsListedExtension(std::string_view ext, TypeSet set) {
  const auto list = SetExtensions(set);
  return std::find(list.begin(), list.end(), ext) != list.end();
}

const std::vector<std::string>& TranslatableExtensions() {
  static const std::vector<std::string> list = ExtensionList(TypeSet::kBulk);
  return list;
}

// A path that is not a folder is added as it stands, with no check of its extension or existence.
// singleFile is only ever set to true, so the caller must initialise it; a folder with exactly one
// match sets it too, provided no batch folder is set.
int32_t CollectBulkFiles(Asker& asker, const std::string& path, const std::vector<std::string>& extensions,
                         std::vector<std::string>& files, bool& singleFile) {
  files.clear();
  std::error_code ec;
  const std::string folder = RemoveBackslash(path);
  if (fs::is_directory(folder, ec)) {
    SearchProgress progress{asker};
    progress.folder = folder;
    FindFiles(folder, extensions, CurrentOptions<DispatchOptions>().recurseBulk, files, progress);
    if (progress.shown) ShowStatus(asker, -1);
  } else {
    files.push_back(path);
  }
  if (State().BatchFolder.empty() && files.size() == 1) singleFile = true;
  return 0;
}

// A stable partition: both the files kept in front and those moved keep their order. With a.x,
// b.y, c.x and the extension of the x files listed, the result is b.y, a.x, c.x.
void MoveFilesToEnd(std::vector<std::string>& files, const std::vector<std::string>& extensions) {
  std::vector<std::string> kept, moved;
  for (std::string& f : files) (HasExtension(f, extensions) ? moved : kept).push_back(std::move(f));
  kept.insert(kept.end(), std::make_move_iterator(moved.begin()), std::make_move_iterator(moved.end()));
  files = std::move(kept);
}

int32_t CollectTranslatableFiles(Asker& asker, const std::string& folder, std::vector<std::string>& files) {
  bool unused = false;
  CollectBulkFiles(asker, folder, TranslatableExtensions(), files, unused);
  // The order of these two calls matters: the second puts its files behind those the first has
  // moved. A list of last, late, plain becomes last, plain, late and then plain, late, last.
  MoveFilesToEnd(files, ExtensionList(TypeSet::kBulkLate));
  MoveFilesToEnd(files, ExtensionList(TypeSet::kBulkLast));
  return 0;
}

// The counts need not add up to fileCount: files after an early stop, and one interrupted by a
// cancel, appear in none of them. With 3 translated and 1 failed of 5, the text says "3 of 5 files
// translated." and then "1 failed."
std::string BulkSummaryText(const BulkSummary& s, size_t fileCount) {
  std::string text = s.cancelled ? "Bulk translation cancelled: " : "Bulk translation finished: ";
  text += std::to_string(s.translated) + " of " + std::to_string(fileCount) + " files translated.";
  if (s.failed > 0) text += "\r\n" + std::to_string(s.failed) + " failed.";
  if (!s.notTranslated.empty()) {
    text += "\r\n\r\nNot translated (no such translation in this program):";
    for (const std::string& f : s.notTranslated) text += "\r\n" + f;
  }
  return text;
}

int32_t RunBulkTranslation(Asker& asker, std::vector<std::string>& files, int32_t target,
                           const std::string& destination, const std::string& sourceRoot, BulkSummary* summaryOut,
                           const std::function<void(size_t done)>& afterFile) {
  return RunBulkTranslation(asker, ProgramDriverServicesWithoutAsker(), files, target, destination, sourceRoot,
                            summaryOut, afterFile);
}

// Returns kFinished even when single files failed by an error or converted nothing; kFailed comes
// back only when a driver itself returns it, which also ends the run. An empty list and a file
// list job return early, leaving summaryOut unwritten and showing no summary from here.
int32_t RunBulkTranslation(Asker& asker, const DriverServices& services, std::vector<std::string>& files,
                           int32_t target, const std::string& destination, const std::string& sourceRoot,
                           BulkSummary* summaryOut, const std::function<void(size_t done)>& afterFile) {
  const RunDispatchOptions options;  // every file of the run takes the settings of its start
  BulkSummary summary;
  if (files.empty()) return dr::kNothingDone;
  // The batch jobs take the whole list at once.
  if (IsFileListJob(target)) return RunFileListJob(asker, target, files);
  // Read once before the loop, so every file is routed by the same settings.
  const PcRouteSettings settings = ReadPcRouteSettings();
  const size_t count = files.size();
  int32_t result = dr::kFinished;
  ShowStatus(asker, 1, "Translating files into " + FileTypeName(target) + "...", true);
  // Closes the status window when an exception other than Cancelled leaves the function. The
  // normal path clears open first, so the window is not closed twice.
  struct CloseStatus {
    Asker& asker;
    bool open = true;
    ~CloseStatus() {
      if (open) ShowStatus(asker, -1);
    }
  } status{asker};
  try {
    for (size_t i = 0; i < count; ++i) {
      const std::string file = files[i];
      SetStatusText(asker, "Translating " + file);
      ShowProgressPercent(asker, static_cast<double>(i), static_cast<double>(count));
      const std::string routine = PcFileRoutine(RoutingExtension(file), target, settings);
      if (routine.empty() || !HasPcRoutine(routine)) {
        // Skipped before anything is read or written: the summary names it.
        summary.notTranslated.push_back(file);
      } else {
        // These are created anew for each file because the call takes them as its working
        // variables; code is a copy of target, so a change made to it cannot reach the next file.
        std::vector<std::string> list{file};
        std::vector<std::string> catalogue;
        std::unique_ptr<OutputObject> out;
        std::string machFive;
        bool single = false;
        int32_t code = target;
        // Without a destination the output goes to the folder of each source file, so one run may
        // write to several folders. The source root falls back in the same way.
        const std::string dest = destination.empty() ? GetFolder(file) : AddBackslash(destination);
        const std::string root = sourceRoot.empty() ? GetFolder(file) : AddBackslash(sourceRoot);
        // This value stays when the call throws, so the stop test further down does not fire and
        // the loop moves on to the next file.
        int32_t r = dr::kNothingDone;
        bool failedOnly = false;  // counted as failed, and the run goes on
        (void)TakeNothingConverted();  // a note of an earlier call is not this file's
        try {
          r = TranslatePCFile(asker, services, list, file, dest, code, "", 0, 0, catalogue, root, out, machFive,
                              CurrentOptions<DispatchOptions>().machFiveBulkToSingleSoundBank != 0, single);
        } catch (const Error& e) {
          // One unreadable file does not end the run; the summary counts it.
          WriteLog("Bulk translation: " + file + ": " + e.description());
          failedOnly = true;
        }
        if (r == kDriverCancelPressed) {
          summary.cancelled = true;
          result = dr::kCancelled;
          break;
        }
        // A driver that converted nothing of the file says so and goes on (2): the file is not translated.
        const std::string nothing = TakeNothingConverted();
        // The note counts only together with kFinished; with other results the code itself
        // decides. r is left at kFinished, so the file is counted as failed while the run
        // continues.
        if (!failedOnly && r == dr::kFinished && !nothing.empty()) {
          WriteLog("Bulk translation: " + file + ": " + nothing);
          failedOnly = true;
        }
        // Must be tested before r, which may still hold kFinished for a file that converted
        // nothing and would then be counted as translated.
        if (failedOnly) {
          ++summary.failed;
        } else if (r == dr::kFinished) {
          ++summary.translated;
        } else if (r == dr::kCancelled) {
          summary.cancelled = true;
          result = dr::kCancelled;
        } else if (r == dr::kFailed) {
          ++summary.failed;
          result = dr::kFailed;
        } else {
          // Other results, such as kNothingDone, list the file by name and let the run go on.
          summary.notTranslated.push_back(file);
        }
        // Leaves before afterFile, so the callback is not called for the file that stopped the
        // run.
        if (r == dr::kFailed || r == dr::kCancelled) break;
      }
      // Passes the number of files handled so far, skipped and failed ones included: after the
      // third file it receives 3.
      if (afterFile) afterFile(i + 1);
      // Asked after the last file as well, so a cancel pressed then still reports the run as
      // cancelled, although the file just handled keeps its place in the counts.
      if (CheckCancelPressed(asker)) {
        summary.cancelled = true;
        result = dr::kCancelled;
        break;
      }
    }
  } catch (const Cancelled&) {
    // A Cancelled that gets here skips the counting of the current file but still leads to the
    // summary below.
    summary.cancelled = true;
    result = dr::kCancelled;
  }
  status.open = false;
  ShowStatus(asker, -1);
  WriteLog("Bulk translation: " + std::to_string(summary.translated) + " of " + std::to_string(count) +
           " files translated");
  asker.Message(BulkSummaryText(summary, count), kOKOnly);
  // The caller's list is used up by the run; count was taken beforehand, so the summary does not
  // depend on it.
  files.clear();
  if (summaryOut) *summaryOut = summary;
  return result;
}

SampleSearch::Hooks ProgramSampleSearch() {
  // The caller's catalogue when it passes one, else one of the driver call's own.
  struct SearchState {
    // Declared before run because members are constructed in declaration order: the catalogue must
    // exist when run receives it, and it is destroyed after run.
    std::vector<std::string> ownCatalog;
    SampleSearchRun run;
    Asker& asker;  // the driver run's, which outlives the search
    SearchState(std::vector<std::string>* catalog, Asker& a) : run(catalog ? *catalog : ownCatalog), asker(a) {}
  };
  return {[](Asker& asker, SampleCatalogue* catalogue, bool caseSensitive) -> std::shared_ptr<void> {
            auto state = std::make_shared<SearchState>(catalogue, asker);
            // Read once when a search state is made, so all lookups through that state share the
            // same preferences.
            state->run.prefs = ReadSampleSearchPrefs();
            state->run.caseSensitive = caseSensitive;
            return state;
          },
          [](void* state, const std::string& path, const std::string& instrument) {
            // The cast is valid only for a pointer made by the first hook. The shared_ptr<void>
            // still destroys the state as a SearchState, since it was created by make_shared with
            // that type.
            auto* search = static_cast<SearchState*>(state);
            return FindSample(search->asker, path, {}, search->run, instrument);
          }};
}

DriverServices ProgramDriverServicesWithoutAsker() {
  return {ProgramOutputWriters().AsOutputWriter(), ProgramSampleSearch()};
}

DriverServices ProgramDriverServices(Asker& asker) { return ProgramDriverServicesWithoutAsker().For(asker); }

DispatchServices ProgramDispatchServices() {
  DispatchServices services;
  // The folder dialog appears only when no batch folder is set, and an empty answer ends the call
  // with kNothingDone. The folder is also passed on as the source root, so all files of the run
  // share one root.
  services.runBulkConversion = [](Asker& asker, int32_t& code, const std::vector<std::string>& extensions,
                                  std::string_view title) -> int32_t {
    DispatchState& st = State();
    std::string folder = st.BatchFolder;
    if (folder.empty())
      folder =
          ChooseFolder(asker, "", "Choose the folder of the files to translate into " + std::string(title) + "...");
    if (folder.empty()) return dr::kNothingDone;
    std::vector<std::string> files;
    bool single = false;
    CollectBulkFiles(asker, folder, extensions, files, single);
    if (files.empty()) {
      asker.Message("No files to translate were found in " + folder + ".", kOKOnly);
      return dr::kNothingDone;
    }
    return RunBulkTranslation(asker, files, code, st.BulkDestination, folder);
  };
  services.confirmBulkFileList = [](Asker& asker, std::vector<std::string>& files) -> int32_t {
    if (files.empty()) return 0;
    std::string text = "The following " + std::to_string(files.size()) + " files will be translated:\r\n\r\n";
    // At most 40 names are listed to keep the message readable: 45 files give 40 names and "...
    // and 5 more", exactly 40 give no such line.
    const size_t shown = std::min<size_t>(files.size(), 40);
    for (size_t i = 0; i < shown; ++i) text += files[i] + "\r\n";
    if (shown < files.size()) text += "... and " + std::to_string(files.size() - shown) + " more\r\n";
    // Returns 1 only for OK; a cancel gives 0, the same as an empty list, which is not asked about
    // at all.
    return asker.Message(text, kOKCancel) == kOK ? 1 : 0;
  };
  return services;
}

}  // namespace velunor::dispatch
