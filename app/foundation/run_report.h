// What one run tells the user when it ends, gathered while it runs: the items it left out or changed (for
// the closing message of the translation), the problems of single objects (for the end-of-run box), whether
// the user stopped it and what it kept then, and what it left out of what it wrote.
//
// The report builds the texts; whoever owns the run puts them to the user (the end-of-run box is returned as
// a Question). The program runs one translation at a time, and its report is ProgramRunReport(); the older
// entry points (NoteRunItem, TakeRunNotes, NoteLeftOut in log.h; NoteObjectProblem, MarkRunCancelled and
// RunNotesScope in run_notes.h) work on it.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/prompts.h"
#include "foundation/question.h"

namespace velunor {

// The kinds of item a translation leaves out or changes to make things fit:
//   kSampleLeftOut  a sample that could not be used (its regions are left out): its file name
//   kZoneLeftOut    a zone that could not be placed: the zone and why
//   kRepaired       a value changed on the way (a loop clamped into its sample, a file cut short)
enum class RunNote { kSampleLeftOut, kZoneLeftOut, kRepaired };

// How many problems the end-of-run box lists by name; the rest are counted and left to the log.
inline constexpr size_t kRunNotesListed = 8;

class RunReport {
 public:
  // An item left out or changed; each item once per kind, in order; an empty item is not kept.
  void Note(RunNote kind, std::string_view item);
  // The closing text of the items noted since the last call, one sentence per kind ("Samples that could
  // not be used, whose regions are left out: a.wav, b.wav."), joined by blank lines; empty when there are
  // none. A long list names the first 20 and logs them all. The items are emptied.
  std::string ClosingText();

  // A problem of one object kept for the end of the run (the caller logs it); the first problem's flags and
  // title are those of the box when it is the only one.
  void Problem(std::string_view text, int flags = kOKOnly | kExclamation, std::string_view title = "Velunor");
  const std::vector<std::string>& Problems() const { return problems_; }

  // The user stopped the run; what the stopped run kept ("nothing was written.") is taken from the first
  // translation that tells it, and only when the run was stopped (true when it was taken).
  void MarkCancelled() { cancelled_ = true; }
  bool Cancelled() const { return cancelled_; }
  bool NoteCancelled(std::string_view whatWasKept);

  // The end-of-run box: for a stopped run what it kept and how many objects failed before; else the one
  // problem as it was given, or several listed by their first line. None when there is nothing to tell.
  // The problems and the cancel are cleared.
  std::optional<Question> EndOfRunBox();
  // Clears the problems and the cancel without a box (a run that ends in a failure).
  void DropProblems();

  // What the last run left out of what it wrote, one line; set by a run (empty at its start).
  void SetLeftOut(std::string_view text) { leftOut_ = std::string(text); }
  const std::string& LeftOut() const { return leftOut_; }
  // The message of a translation that converted nothing of its source; taken once.
  void SetNothingConverted(std::string_view message) { nothingConverted_ = std::string(message); }
  std::string TakeNothingConverted();

 private:
  std::mutex itemsLock_;  // items may be noted from a worker thread
  std::vector<std::string> items_[3];
  std::vector<std::string> problems_;
  int problemFlags_ = kOKOnly | kExclamation;
  std::string problemTitle_ = "Velunor";
  bool cancelled_ = false;
  std::string kept_;
  std::string leftOut_;
  std::string nothingConverted_;
};

// The report of the program's runs.
RunReport& ProgramRunReport();

}  // namespace velunor
