#include "foundation/run_notes.h"

#include <exception>

#include "foundation/log.h"

namespace velunor {

namespace {

struct RunState {
  int depth = 0;
  std::vector<std::string> notes;
  int flags = kOKOnly | kExclamation;
  std::string title = "Velunor";
  bool cancelled = false;
  std::string kept;
};
RunState& State() {
  static RunState s;
  return s;
}

// One box for the whole run: a single note as it was given; several listed by their first line, the
// rest counted, the full texts in the log. A cancelled run says what it left behind first.
void ShowRunNotes(RunState& s) {
  std::vector<std::string> notes = std::move(s.notes);
  const bool cancelled = s.cancelled;
  const std::string kept = std::move(s.kept);
  const int flags = s.flags;
  const std::string title = std::move(s.title);
  s = RunState{};
  if (cancelled) {
    std::string text = kept.empty() ? std::string("Translation cancelled.") : "Translation cancelled; " + kept;
    if (!notes.empty())
      text += "\r\n\r\n" + std::to_string(notes.size()) + (notes.size() == 1 ? " object" : " objects") +
              " could not be translated before the Cancel (see the log).";
    Ask(text, kOKOnly | kInformation, "Translation Cancelled");
    return;
  }
  if (notes.empty()) return;
  if (notes.size() == 1) {
    Ask(notes.front(), flags, title);
    return;
  }
  std::string text = std::to_string(notes.size()) + " objects of this translation could not be translated:\r\n";
  for (size_t i = 0; i < notes.size() && i < kRunNotesListed; ++i) {
    const std::string& n = notes[i];
    text += "\r\n- " + n.substr(0, n.find_first_of("\r\n"));
  }
  if (notes.size() > kRunNotesListed)
    text += "\r\n\r\n... and " + std::to_string(notes.size() - kRunNotesListed) + " more: see the log.";
  else
    text += "\r\n\r\nFor the details, see the log.";
  Ask(text, kOKOnly | kExclamation, "Translation Problems");
}

}  // namespace

RunNotesScope::RunNotesScope() { ++State().depth; }

RunNotesScope::~RunNotesScope() {
  RunState& s = State();
  if (--s.depth > 0) return;
  s.depth = 0;
  // Unwinding from a failure: the failure is what the user hears about; the notes stay in the log.
  if (std::uncaught_exceptions() > 0) {
    s = RunState{};
    return;
  }
  try {
    ShowRunNotes(s);
  } catch (...) {
    // A scripted prompter refusing the box must not escape a destructor.
  }
}

void NoteObjectProblem(std::string_view text, int flags, std::string_view title) {
  WriteLog(text);
  RunState& s = State();
  if (s.depth <= 0) {
    Ask(text, flags, title);
    return;
  }
  if (s.notes.empty()) {
    s.flags = flags;
    s.title = std::string(title);
  }
  s.notes.emplace_back(text);
}

void MarkRunCancelled() {
  RunState& s = State();
  if (s.depth > 0) s.cancelled = true;
}

void NoteRunCancelled(std::string_view whatWasKept) {
  RunState& s = State();
  if (!s.cancelled || !s.kept.empty()) return;
  WriteLog("Translation cancelled; " + std::string(whatWasKept));
  s.kept = std::string(whatWasKept);
}

const std::vector<std::string>& RunNotes() { return State().notes; }
bool RunCancelledByUser() { return State().cancelled; }

}  // namespace velunor
