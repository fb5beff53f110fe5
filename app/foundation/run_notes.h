// The older entry points of a run's report (foundation/run_report.h), kept for their callers.
//
// Problems with single objects of one run (a preset that does not fit, a sample left out) are collected
// while a run is open and told once when it ends, so that a long run asks no question per object and the
// status window's Cancel stays within reach. A modal box per object is only for a question whose answer
// changes what happens next (those keep asking through the prompter).
//
// Runs nest: the dispatcher opens one for a drop, each translation opens its own; the outermost close tells
// what was collected. Outside a run a note is shown at once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/prompts.h"
#include "foundation/run_report.h"

namespace velunor {

class RunNotesScope {
 public:
  // The end-of-run box of the outermost scope is put to the asker; the asker must outlive the scope.
  explicit RunNotesScope(Asker& asker);
  ~RunNotesScope();  // the outermost close shows the notes (ShowRunNotes)
  RunNotesScope(const RunNotesScope&) = delete;
  RunNotesScope& operator=(const RunNotesScope&) = delete;

 private:
  Asker& asker_;
};

// A problem of one object: written to the log; inside a run kept for the end, outside shown at once through
// the asker.
void NoteObjectProblem(Asker& asker, std::string_view text, int flags = kOKOnly | kExclamation,
                       std::string_view title = "Velunor");

// The user stopped the open run at the cancel poll (CheckCancelPressed calls it); its end then says
// "Translation cancelled" instead of listing the notes.
void MarkRunCancelled();
// What the stopped run left behind ("nothing was written."), told by the translation that was stopped; the
// first one counts. Nothing happens unless the run was stopped by the user.
void NoteRunCancelled(std::string_view whatWasKept);

// The notes of the open run so far (tests and the status window read them).
const std::vector<std::string>& RunNotes();
bool RunCancelledByUser();

}  // namespace velunor
