// How code below the window asks the user something or shows progress. The window implements these
// interfaces with Qt; tests use ScriptedPrompter; command-line and batch runs use BatchPrompter, which
// answers every question with its default button. The program, the probe and each test make their prompter
// and hand it down (a run asks through an Asker over it, foundation/question.h); there is no prompter in
// force.
//
// Message flags and answers keep the classic message-box codes, so that a routine can be written the way
// the system describes it: asker.Message("... Overwrite?", kYesNoCancel | kQuestion) == kYes.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velunor {

class DiskProgress;

// Button sets (low nibble), icons, default button.
inline constexpr int kOKOnly = 0;
inline constexpr int kOKCancel = 1;
inline constexpr int kAbortRetryIgnore = 2;
inline constexpr int kYesNoCancel = 3;
inline constexpr int kYesNo = 4;
inline constexpr int kRetryCancel = 5;
inline constexpr int kCritical = 16;
inline constexpr int kQuestion = 32;
inline constexpr int kExclamation = 48;
inline constexpr int kInformation = 64;
inline constexpr int kDefaultButton1 = 0;
inline constexpr int kDefaultButton2 = 256;
inline constexpr int kDefaultButton3 = 512;

// Answers.
inline constexpr int kOK = 1;
inline constexpr int kCancel = 2;
inline constexpr int kAbort = 3;
inline constexpr int kRetry = 4;
inline constexpr int kIgnore = 5;
inline constexpr int kYes = 6;
inline constexpr int kNo = 7;

// The answers a button set offers, in button order.
std::vector<int> ButtonsOf(int flags);
// The answer of the default button of a message.
int DefaultAnswer(int flags);

struct FileDialogRequest {
  std::string title;     // "Open File" / "Save File As" when empty (ChooseFile fills it in)
  std::string fileName;  // initial name, may carry a folder
  std::string filter;    // callers' form: description|pattern|description|pattern...
  bool open = true;
  bool multiple = false;
  std::string folder;    // the folder the dialog opens in ("" = the folder of fileName, else the current one)
};

// The status window as the status driver (status.h) sees it.
class StatusSink {
 public:
  virtual ~StatusSink() = default;
  virtual void Show() = 0;                       // show modeless, owned by the main window
  virtual void Hide() = 0;                       // unload
  virtual void SetText(std::string_view text) = 0;     // Label1: the status text
  virtual void SetPercent(std::string_view text) = 0;  // Label2: "42%"
  virtual void SetCancelVisible(bool visible) = 0;     // Command1 and Label1's width
  virtual void SetLayout(int mode) = 0;                // SetStatusFormLayout (kStatusLayout*, status.h)
  // After the cancel question: the "Cancel pressed" line gives way to "Status Reports" again and the Cancel
  // button (which disabled itself when pressed) is enabled.
  virtual void ResetCancel() {}
  virtual void PumpEvents() = 0;                 // let pending window events run once
  // The first panel of the explorer window's status bar (SetExplorerStatusText, run_flags.h); a sink
  // without that window shows it nowhere.
  virtual void SetExplorerText(std::string_view text) { (void)text; }
  // The disk progress window that long device transfers show; a sink without one shows none.
  virtual DiskProgress* DiskProgressWindow() { return nullptr; }
};

// The sink that shows nothing and keeps nothing: the status window of a prompter that was given none.
StatusSink& NoStatus();

class Prompter {
 public:
  virtual ~Prompter() = default;
  // A message box; returns one of the answers above.
  virtual int Message(std::string_view text, int flags, std::string_view title) = 0;
  // A line of text input; nullopt when cancelled.
  virtual std::optional<std::string> Input(std::string_view prompt, std::string_view title,
                                           std::string_view defaultText) = 0;
  // A file chooser; the chosen path (several joined by '\n' for multiple selection), "" when cancelled.
  virtual std::string ChooseFile(const FileDialogRequest& request) = 0;
  // A folder chooser; "" when cancelled.
  virtual std::string ChooseFolder(std::string_view startFolder, std::string_view prompt) = 0;
  // Pick one entry of a list; its index, or -1 when cancelled.
  virtual int ChooseFromList(std::string_view title, std::string_view prompt,
                             const std::vector<std::string>& items, int defaultIndex) = 0;
  // The program's own message box (foundation/vexabox.h): the text, the kind 1 to 8 and whether the "Do not
  // show this message again" box shows (kind 7 always shows it); returns the code of the button pressed, 2
  // when the box was closed. By default the answer given without a user (VexaDefaultAnswer).
  virtual int ShowVexaMsgBox(std::string_view text, int kind, bool showCheckBox);
  // True when someone sees the questions (the window). Batch and scripted prompters answer false: what would
  // only be shown to the user (a viewer on a log, say) is then left out.
  virtual bool IsInteractive() const { return false; }

  // The status window of the runs that ask through this prompter: the program hands it the window's, a
  // test a recording one; until then the sink that shows nothing. Not owned.
  StatusSink& status() const { return status_ ? *status_ : NoStatus(); }
  void SetStatusSink(StatusSink* sink) { status_ = sink; }

 private:
  StatusSink* status_ = nullptr;
};

// Answers every question with its default: the default button, the default text, the default list entry,
// and "cancelled" for file and folder choosers. Records what was asked (for batch logs and tests). It never
// loops and never replaces a file on its own: the retry question of a full disk ("There is no more space
// available on your ...") is answered with its default (OK) the first time and Cancel every later time, and
// a question whether to overwrite a file that exists ("... exists ... Overwrite?") is answered No.
bool IsRetryQuestion(std::string_view text);
bool IsOverwriteQuestion(std::string_view text);
class BatchPrompter : public Prompter {
 public:
  int Message(std::string_view text, int flags, std::string_view title) override;
  std::optional<std::string> Input(std::string_view prompt, std::string_view title,
                                   std::string_view defaultText) override;
  std::string ChooseFile(const FileDialogRequest& request) override;
  std::string ChooseFolder(std::string_view startFolder, std::string_view prompt) override;
  int ChooseFromList(std::string_view title, std::string_view prompt, const std::vector<std::string>& items,
                     int defaultIndex) override;
  // Cancel for the overwrite kinds 1 and 2, the default button's code for the others.
  int ShowVexaMsgBox(std::string_view text, int kind, bool showCheckBox) override;
  const std::vector<std::string>& asked() const { return asked_; }

 private:
  std::vector<std::string> asked_;
  int retriesOffered_ = 0;
};

// Status sink that shows nothing (batch runs and tests); it records the texts it was given.
class SilentStatusSink : public StatusSink {
 public:
  void Show() override { ++shown; visible = true; }
  void Hide() override { visible = false; }
  void SetText(std::string_view t) override { texts.emplace_back(t); }
  void SetPercent(std::string_view t) override { percent = std::string(t); }
  void SetCancelVisible(bool v) override { cancelVisible = v; }
  void SetLayout(int m) override { layout = m; }
  void PumpEvents() override { ++pumps; }
  void ResetCancel() override { ++cancelResets; }

  int shown = 0;
  int cancelResets = 0;
  bool visible = false;
  bool cancelVisible = false;
  int layout = -1;
  int pumps = 0;
  std::string percent;
  std::vector<std::string> texts;
};

// A queue of expected questions with their answers, for tests. Every question asked is recorded; a question
// for which no answer is queued, or whose text does not contain the expected fragment, throws
// UnexpectedPrompt (a test failure).
class ScriptedPrompter : public Prompter {
 public:
  struct Step {
    enum Kind { kMessage, kInput, kFile, kFolder, kList, kVexa } kind = kMessage;
    std::string expect;      // fragment the question text must contain ("" matches any)
    int answer = kOK;        // message answer, list index or custom box code
    std::optional<std::string> text;  // input text, file or folder path (nullopt = cancelled)
  };
  struct UnexpectedPrompt : std::logic_error {
    using std::logic_error::logic_error;
  };
  // One custom box asked: its text, kind, whether the "not again" box showed, and the button captions.
  struct VexaAsked {
    std::string text;
    int kind = 0;
    bool checkBox = false;
    std::vector<std::string> buttons;
  };

  ScriptedPrompter& ExpectMessage(std::string fragment, int answer);
  ScriptedPrompter& ExpectInput(std::string fragment, std::optional<std::string> text);
  ScriptedPrompter& ExpectFile(std::string fragment, std::optional<std::string> path);
  ScriptedPrompter& ExpectFolder(std::string fragment, std::optional<std::string> path);
  ScriptedPrompter& ExpectList(std::string fragment, int index);
  ScriptedPrompter& ExpectVexaBox(std::string fragment, int code);

  int Message(std::string_view text, int flags, std::string_view title) override;
  std::optional<std::string> Input(std::string_view prompt, std::string_view title,
                                   std::string_view defaultText) override;
  std::string ChooseFile(const FileDialogRequest& request) override;
  std::string ChooseFolder(std::string_view startFolder, std::string_view prompt) override;
  int ChooseFromList(std::string_view title, std::string_view prompt, const std::vector<std::string>& items,
                     int defaultIndex) override;
  int ShowVexaMsgBox(std::string_view text, int kind, bool showCheckBox) override;

  // Every question asked, as "title: text" (custom boxes as "Velunor: text").
  const std::vector<std::string>& asked() const { return asked_; }
  const std::vector<VexaAsked>& vexaAsked() const { return vexaAsked_; }
  size_t remaining() const { return steps_.size(); }

 private:
  Step Take(Step::Kind kind, const std::string& question);
  std::deque<Step> steps_;
  std::vector<std::string> asked_;
  std::vector<VexaAsked> vexaAsked_;
};


}  // namespace velunor
