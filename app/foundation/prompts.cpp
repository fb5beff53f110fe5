/*
 * Supplies answers to questions when no window is there to ask them. BatchPrompter works each
 * answer out from the button flags, the box kind or the caller's default, while ScriptedPrompter
 * hands out answers queued beforehand by the Expect calls. Both write a question to their asked_
 * log before answering it, so the log also holds questions that end in a refusal or an exception.
 * The scripted queue is strictly first in, first out: the Expect calls must come in the order in
 * which the code under test will ask.
 */
#include "foundation/prompts.h"

#include <algorithm>

#include "foundation/vexabox.h"

namespace velunor {

namespace {
// The base class defaults still apply to the calls not overridden here, so DiskProgressWindow()
// gives nullptr. Having no state, one instance can serve every prompter.
class NoStatusSink final : public StatusSink {
 public:
  void Show() override {}
  void Hide() override {}
  void SetText(std::string_view) override {}
  void SetPercent(std::string_view) override {}
  void SetCancelVisible(bool) override {}
  void SetLayout(int) override {}
  void PumpEvents() override {}
};
}  // namespace

// The mask drops the icon and default-button bits: kYesNoCancel | kQuestion | kDefaultButton2 is
// 291, and 291 & 0xF is 3. An unknown set falls back to OK, so the result is never empty, which
// DefaultAnswer needs for its index 0.
std::vector<int> ButtonsOf(int flags) {
  switch (flags & 0xF) {
    case kOKCancel: return {kOK, kCancel};
    case kAbortRetryIgnore: return {kAbort, kRetry, kIgnore};
    case kYesNoCancel: return {kYes, kNo, kCancel};
    case kYesNo: return {kYes, kNo};
    case kRetryCancel: return {kRetry, kCancel};
    default: return {kOK};
  }
}

int DefaultAnswer(int flags) {
  const std::vector<int> buttons = ButtonsOf(flags);
  // Bits 8 to 11 hold the zero-based button position: kYesNo | kDefaultButton2 is 260, which gives
  // 1 and so kNo.
  size_t index = static_cast<size_t>((flags >> 8) & 0xF);
  // A position past the last button means the first one: kOKCancel | kDefaultButton3 gives 2 with
  // only two buttons, so the answer is kOK.
  if (index >= buttons.size()) index = 0;
  return buttons[index];
}

// Created on the first call and kept until the program ends, so the reference may be held.
StatusSink& NoStatus() {
  static NoStatusSink none;  // keeps nothing: every call does nothing
  return none;
}

int Prompter::ShowVexaMsgBox(std::string_view, int kind, bool) { return VexaDefaultAnswer(kind); }

// ---- batch ----

bool IsRetryQuestion(std::string_view text) { return text.find("There is no more space available on your") != std::string_view::npos; }

// Both fragments must occur, in either order and with exactly this case. Rewording a question in
// the program therefore changes how a batch run answers it.
bool IsOverwriteQuestion(std::string_view text) {
  return text.find(" exists") != std::string_view::npos && text.find("Overwrite?") != std::string_view::npos;
}

// The retry counter belongs to the prompter, is never reset and rises only when the text matches
// and Cancel is offered. With kRetryCancel the first such question gives kRetry, and every later
// one kCancel, even if it concerns another file.
int BatchPrompter::Message(std::string_view text, int flags, std::string_view title) {
  asked_.push_back(std::string(title) + ": " + std::string(text));
  const std::vector<int> buttons = ButtonsOf(flags);
  // Special answers are given only if the box has that button, so a caller never receives a code
  // it did not offer.
  auto offers = [&](int answer) { return std::find(buttons.begin(), buttons.end(), answer) != buttons.end(); };
  // Nobody frees space or answers for a file in a batch run: a retry is tried once, then given up, and a
  // file that exists is kept.
  if (IsRetryQuestion(text) && offers(kCancel) && retriesOffered_++ > 0) return kCancel;
  if (IsOverwriteQuestion(text) && offers(kNo)) return kNo;
  return DefaultAnswer(flags);
}
std::optional<std::string> BatchPrompter::Input(std::string_view prompt, std::string_view title,
                                                std::string_view defaultText) {
  asked_.push_back(std::string(title) + ": " + std::string(prompt));
  // Never nullopt: an empty default comes back as an empty text, not as a cancelled input.
  return std::string(defaultText);
}
std::string BatchPrompter::ChooseFile(const FileDialogRequest& request) {
  asked_.push_back(request.title + ": " + request.fileName);
  return {};
}
std::string BatchPrompter::ChooseFolder(std::string_view, std::string_view prompt) {
  asked_.push_back(std::string(prompt));
  return {};
}
int BatchPrompter::ChooseFromList(std::string_view title, std::string_view prompt,
                                  const std::vector<std::string>& items, int defaultIndex) {
  asked_.push_back(std::string(title) + ": " + std::string(prompt));
  // An empty list gives -1 for any default, and so does index 3 of three items.
  if (defaultIndex < 0 || static_cast<size_t>(defaultIndex) >= items.size()) return -1;
  return defaultIndex;
}

int BatchPrompter::ShowVexaMsgBox(std::string_view text, int kind, bool) {
  asked_.push_back("Velunor: " + std::string(text));
  return VexaDefaultAnswer(kind);
}

// ---- scripted ----

ScriptedPrompter& ScriptedPrompter::ExpectMessage(std::string fragment, int answer) {
  steps_.push_back({Step::kMessage, std::move(fragment), answer, std::nullopt});
  return *this;
}
ScriptedPrompter& ScriptedPrompter::ExpectInput(std::string fragment, std::optional<std::string> text) {
  steps_.push_back({Step::kInput, std::move(fragment), 0, std::move(text)});
  return *this;
}
ScriptedPrompter& ScriptedPrompter::ExpectFile(std::string fragment, std::optional<std::string> path) {
  steps_.push_back({Step::kFile, std::move(fragment), 0, std::move(path)});
  return *this;
}
ScriptedPrompter& ScriptedPrompter::ExpectFolder(std::string fragment, std::optional<std::string> path) {
  steps_.push_back({Step::kFolder, std::move(fragment), 0, std::move(path)});
  return *this;
}
ScriptedPrompter& ScriptedPrompter::ExpectList(std::string fragment, int index) {
  steps_.push_back({Step::kList, std::move(fragment), index, std::nullopt});
  return *this;
}

ScriptedPrompter& ScriptedPrompter::ExpectVexaBox(std::string fragment, int code) {
  steps_.push_back({Step::kVexa, std::move(fragment), code, std::nullopt});
  return *this;
}

// The question is matched as "title: text", so a fragment may also match the title. A step that
// does not fit stays queued and still counts in remaining().
ScriptedPrompter::Step ScriptedPrompter::Take(Step::Kind kind, const std::string& question) {
  asked_.push_back(question);
  if (steps_.empty()) throw UnexpectedPrompt("unexpected question: " + question);
  // Copied, because pop_front destroys the queued element before the return.
  Step step = steps_.front();
  if (step.kind != kind || (!step.expect.empty() && question.find(step.expect) == std::string::npos)) {
    throw UnexpectedPrompt("question \"" + question + "\" does not match the expected \"" + step.expect + "\"");
  }
  steps_.pop_front();
  return step;
}

// The flags are ignored: the scripted answer is returned even if the box has no such button.
int ScriptedPrompter::Message(std::string_view text, int, std::string_view title) {
  return Take(Step::kMessage, std::string(title) + ": " + std::string(text)).answer;
}
std::optional<std::string> ScriptedPrompter::Input(std::string_view prompt, std::string_view title,
                                                   std::string_view) {
  return Take(Step::kInput, std::string(title) + ": " + std::string(prompt)).text;
}
// A queued nullopt becomes "", the choosers' sign for cancelled.
std::string ScriptedPrompter::ChooseFile(const FileDialogRequest& request) {
  return Take(Step::kFile, request.title + ": " + request.fileName).text.value_or("");
}
std::string ScriptedPrompter::ChooseFolder(std::string_view, std::string_view prompt) {
  return Take(Step::kFolder, std::string(prompt)).text.value_or("");
}
int ScriptedPrompter::ChooseFromList(std::string_view title, std::string_view prompt,
                                     const std::vector<std::string>&, int) {
  return Take(Step::kList, std::string(title) + ": " + std::string(prompt)).answer;
}

// The box details are stored before Take, so they survive a mismatch. A kind without a button set
// leaves the captions empty.
int ScriptedPrompter::ShowVexaMsgBox(std::string_view text, int kind, bool showCheckBox) {
  VexaAsked asked{std::string(text), kind, VexaShowsCheckBox(kind, showCheckBox), {}};
  if (const VexaButtonSet* set = VexaSetOf(kind))
    for (const auto& b : set->buttons) asked.buttons.push_back(b.caption);
  vexaAsked_.push_back(std::move(asked));
  return Take(Step::kVexa, "Velunor: " + std::string(text)).answer;
}

}  // namespace velunor
