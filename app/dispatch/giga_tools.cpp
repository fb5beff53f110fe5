// The explorer's .gig editing tools over a list of files.
#include "dispatch/giga_tools.h"

#include <functional>

#include "formats/giga/gig_samplefiles.h"
#include "formats/giga/gigcheck.h"
#include "formats/giga/gigedit.h"
#include "formats/giga/gigmerge.h"
#include "formats/giga/gigmono.h"
#include "foundation/error.h"
#include "foundation/log.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/status.h"

namespace velunor::dispatch {

namespace {

constexpr int32_t kCheck = 2058, kImport = 2061, kSplit = 2062, kDecompress = 2065, kTune = 2070, kNames = 2072,
                  kMerge = 2073;

using EditTool = std::function<giga::GigaEditResult(const std::string& path)>;

// The tools that edit each file in place with no settings of their own: the code, the status text while they
// run, the closing message and the edit (asking through the list's asker, reporting no wave progress).
struct InPlaceTool {
  // The menu code that RunGigaToolJob matches; a code listed here never reaches its switch.
  int32_t code;
  const char* opening;
  const char* finished;
  giga::GigaEditResult (*edit)(Asker&, const std::string&, const giga::GigaWaveHook&);
};
// Split and name adjustment are absent because their functions do not fit the edit signature: one
// returns a wave count, the other takes an extra argument. They get lambdas in RunGigaToolJob.
constexpr InPlaceTool kInPlaceTools[] = {
    {kImport, "Importing samples into Giga files...", "Finished importing the samples into the Giga files.",
     giga::ImportSamplesIntoGiga},
    {kDecompress, "Decompressing Giga files...", "Finished decompressing samples in Giga files.",
     giga::DecompressGigaFile},
    {kTune, "Adjust tuning in .gig files...", "Finished adjusting the tuning of the Giga files.",
     giga::AdjustGigaTuning},
};

// One tool over every file: status with the file and the percentage; Cancel stops after the current wave.
int32_t RunEditTool(Asker& asker, std::vector<std::string>& files, const std::string& opening,
                    const std::string& finished, const EditTool& tool) {
  // A failing file does not end the run: its text is collected in problems and shown once after
  // the last file. Only a cancel ends the loop early, either from the poll before a file or from
  // the tool's own result.
  ShowStatus(asker, 1, opening, true);
  bool cancelled = false;
  std::string problems;
  for (size_t i = 0; i < files.size() && !cancelled; ++i) {
    SetStatusText(asker, opening + "\r\n" + files[i]);
    // The percentage counts files already done: with four files it goes 0, 25, 50, 75 and does not
    // reach 100 here.
    ShowProgressPercent(asker, static_cast<double>(i), static_cast<double>(files.size()));
    if (CheckCancelPressed(asker)) {
      cancelled = true;
      break;
    }
    try {
      const giga::GigaEditResult r = tool(files[i]);
      cancelled = r.cancelled;
      // A message counts as a problem only when the file was neither changed nor cancelled; a
      // message that comes with a change is not shown.
      if (!r.changed && !r.cancelled && !r.message.empty()) problems += "\r\n" + r.message;
    } catch (const Error& e) {
      WriteLog(opening + " " + files[i] + ": " + e.description());
      problems += "\r\n" + files[i] + ": " + e.description();
    }
  }
  // The status window closes before the message boxes open.
  ShowStatus(asker, -1);
  if (!problems.empty()) asker.Message("Some files were left as they were:" + problems, kOKOnly | kExclamation);
  // This closing message follows even when problems were listed, so a run with failed files shows
  // two boxes.
  asker.Message(cancelled ? "Cancelled; the file being worked on was left as it was." : finished,
                kOKOnly | kInformation);
  // The caller's list is emptied after a cancel as well, so the files not reached must be chosen
  // again.
  files.clear();
  return 2;
}

}  // namespace

// Must accept the same codes that RunGigaToolJob handles through its table and its switch; a new
// tool needs adding in both places.
bool IsGigaToolJob(int32_t code) {
  return code == kCheck || code == kImport || code == kSplit || code == kDecompress || code == kTune || code == kNames || code == kMerge ||
         code == giga::kGigaToMono || code == giga::kGigaToStereo;
}

int32_t RunGigaToolJob(Asker& asker, int32_t code, std::vector<std::string>& files) {
  for (const InPlaceTool& t : kInPlaceTools) {
    if (t.code != code) continue;
    // Captures the function pointer by value and passes an empty wave hook, so progress moves per
    // file, not per wave.
    return RunEditTool(asker, files, t.opening, t.finished,
                       [&asker, edit = t.edit](const std::string& p) { return edit(asker, p, {}); });
  }
  switch (code) {
    case kCheck:
      // The check takes the whole list at once and bypasses RunEditTool, so the list is cleared
      // here.
      giga::CheckGigaIntegrity(asker, files);
      files.clear();
      return 2;
    // Merge and the mono/stereo conversion also take the whole list, and their own result is
    // returned unchanged.
    case kMerge: return giga::MergeGigaArticulationFile(asker, files);
    case giga::kGigaToMono:
    case giga::kGigaToStereo: return giga::ConvertGigaFilesMonoStereo(asker, files, code, {}, {}, {});
    case kSplit:
      return RunEditTool(asker, files, "Extracting samples to seperate Giga files...",
                         "Finished extracting the samples into separate Giga files.", [&asker](const std::string& p) {
                           giga::GigaEditResult r;
                           r.waves = giga::SplitGigaSamplesIntoFiles(asker, p);
                           // The splitter reports only a count, so a normal return is marked as
                           // changed; an Error it throws is caught per file in RunEditTool.
                           r.changed = true;
                           return r;
                         });
    case kNames:
      return RunEditTool(asker, files, "Adjust naming in .gig files for MacOS 9 compatibility...",
                         "Finished adjusting the names in the Giga files.",
                         [&asker](const std::string& p) { return giga::AdjustGigaNames(asker, p, {}, 0); });
    // An unknown code returns 0 with the list untouched, unlike the 2 of a finished run.
    default: return 0;
  }
}

}  // namespace velunor::dispatch
