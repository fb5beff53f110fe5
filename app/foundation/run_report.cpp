/*
 * Collects what a run has to tell and turns it into two texts: ClosingText makes one message of
 * the noted items, and EndOfRunBox makes one Question of the problems and the cancel state. Both
 * clear what they report, so a second call tells only what has come in since. The mutex covers the
 * items alone; the problems and the cancel state have no lock and must not be used from two
 * threads at once.
 */
#include "foundation/run_report.h"

#include <algorithm>
#include <utility>

#include "foundation/log.h"

namespace velunor {

void RunReport::Note(RunNote kind, std::string_view item) {
  if (item.empty()) return;
  std::lock_guard<std::mutex> hold(itemsLock_);
  auto& list = items_[static_cast<int>(kind)];
  if (std::find(list.begin(), list.end(), item) == list.end()) list.emplace_back(item);
}

std::string RunReport::ClosingText() {
  // Indexed by the numeric value of RunNote, as items_ is; a new kind needs an entry here, a list
  // in items_ and a higher loop bound.
  static const char* const kLeads[3] = {"Samples that could not be used, whose regions are left out: ",
                                        "Zones that could not be placed, left out: ",
                                        "Changed on the way: "};
  // A message box names a few; the log names them all.
  constexpr size_t kShown = 20;
  std::lock_guard<std::mutex> hold(itemsLock_);
  std::string text;
  for (int k = 0; k < 3; ++k) {
    auto& list = items_[k];
    if (list.empty()) continue;
    const char* sep = k == 0 ? ", " : "; ";
    std::string all;
    for (size_t i = 0; i < list.size(); ++i) all += (i ? sep : "") + list[i];
    if (!text.empty()) text += "\r\n\r\n";
    // With 23 items the log gets all 23, while the text names 20 and ends in "and 3 more".
    if (list.size() <= kShown) {
      text += kLeads[k] + all + ".";
    } else {
      WriteLog(kLeads[k] + all + ".");
      text += kLeads[k];
      for (size_t i = 0; i < kShown; ++i) text += (i ? sep : "") + list[i];
      text += sep + std::string("and ") + std::to_string(list.size() - kShown) + " more (the log names them all).";
    }
    list.clear();
  }
  return text;
}

void RunReport::Problem(std::string_view text, int flags, std::string_view title) {
  if (problems_.empty()) {
    problemFlags_ = flags;
    problemTitle_ = std::string(title);
  }
  problems_.emplace_back(text);
}

bool RunReport::NoteCancelled(std::string_view whatWasKept) {
  // Without a preceding MarkCancelled nothing is taken, and a text already held is not
  // overwritten.
  if (!cancelled_ || !kept_.empty()) return false;
  kept_ = std::string(whatWasKept);
  return true;
}

void RunReport::DropProblems() {
  problems_.clear();
  problemFlags_ = kOKOnly | kExclamation;
  problemTitle_ = "Velunor";
  cancelled_ = false;
  kept_.clear();
}

std::optional<Question> RunReport::EndOfRunBox() {
  // Everything is moved or copied out before DropProblems resets the members, so the report is
  // ready for the next run whichever return is taken below.
  const std::vector<std::string> notes = std::move(problems_);
  const bool cancelled = cancelled_;
  const std::string kept = std::move(kept_);
  const int flags = problemFlags_;
  const std::string title = std::move(problemTitle_);
  DropProblems();
  if (cancelled) {
    std::string text = kept.empty() ? std::string("Translation cancelled.") : "Translation cancelled; " + kept;
    if (!notes.empty())
      text += "\r\n\r\n" + std::to_string(notes.size()) + (notes.size() == 1 ? " object" : " objects") +
              " could not be translated before the Cancel (see the log).";
    return Question::Message(text, kOKOnly | kInformation, "Translation Cancelled");
  }
  if (notes.empty()) return std::nullopt;
  if (notes.size() == 1) return Question::Message(notes.front(), flags, title);
  std::string text = std::to_string(notes.size()) + " objects of this translation could not be translated:\r\n";
  for (size_t i = 0; i < notes.size() && i < kRunNotesListed; ++i) {
    const std::string& n = notes[i];
    // Cuts a problem at its first line break; without one, find_first_of gives npos and substr
    // keeps the whole text. Ten problems give eight such lines and "... and 2 more".
    text += "\r\n- " + n.substr(0, n.find_first_of("\r\n"));
  }
  if (notes.size() > kRunNotesListed)
    text += "\r\n\r\n... and " + std::to_string(notes.size() - kRunNotesListed) + " more: see the log.";
  else
    text += "\r\n\r\nFor the details, see the log.";
  return Question::Message(text, kOKOnly | kExclamation, "Translation Problems");
}

std::string RunReport::TakeNothingConverted() { return std::exchange(nothingConverted_, std::string()); }

RunReport& ProgramRunReport() {
  static RunReport* report = new RunReport;  // never destroyed: a note may come late in the program's exit
  return *report;
}

}  // namespace velunor
