// A question as a value. Code below the driver builds a Question with the text, buttons and title the user
// sees and puts it to the Asker it was handed; the Asker (made by the driver, walk or command that runs the
// work) puts it to the prompter. So the code that reads or writes a format never reaches a prompter itself,
// and a test hands in its own Asker.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/prompts.h"

namespace velunor {

enum class QuestionKind : uint8_t { Message, Input, ChooseFile, ChooseFolder, ChooseList, Vexa };

struct Question {
  QuestionKind kind = QuestionKind::Message;
  std::string text;                 // message, input prompt, folder prompt or list prompt
  int flags = kOKOnly;              // Message: buttons, icon, default button
  std::string title = "Velunor";    // Message, Input, ChooseList
  std::string defaultText;          // Input; ChooseFolder: the start folder
  std::vector<std::string> items;   // ChooseList
  int defaultIndex = 0;             // ChooseList
  int vexaKind = 0;                 // Vexa: the kind 1 to 8
  bool vexaCheckBox = false;        // Vexa: "Do not show this message again"
  FileDialogRequest file;           // ChooseFile

  static Question Message(std::string_view text, int flags = kOKOnly, std::string_view title = "Velunor") {
    Question q;
    q.text = std::string(text);
    q.flags = flags;
    q.title = std::string(title);
    return q;
  }
  static Question Vexa(std::string_view text, int kind, bool showCheckBox = false) {
    Question q;
    q.kind = QuestionKind::Vexa;
    q.text = std::string(text);
    q.vexaKind = kind;
    q.vexaCheckBox = showCheckBox;
    return q;
  }
};

struct Reply {
  int button = 0;                   // Message and Vexa: the answer (kYes, kNo, ...)
  std::optional<std::string> text;  // Input (nullopt when cancelled), ChooseFile/ChooseFolder ("" when cancelled)
  int index = -1;                   // ChooseList (-1 when cancelled)
};

class Asker {
 public:
  virtual ~Asker() = default;
  virtual Reply Put(const Question& q) = 0;
  // The status window of the run (status.h shows its progress there): the one of the prompter the questions
  // go to; an Asker of its own (a test's) shows nothing unless it says otherwise.
  virtual StatusSink& status() { return NoStatus(); }

  // Shorthands for the common shapes; each builds the Question and puts it.
  int Message(std::string_view text, int flags = kOKOnly, std::string_view title = "Velunor") {
    return Put(Question::Message(text, flags, title)).button;
  }
  int Vexa(std::string_view text, int kind, bool showCheckBox = false) {
    return Put(Question::Vexa(text, kind, showCheckBox)).button;
  }
  std::optional<std::string> Input(std::string_view prompt, std::string_view title, std::string_view defaultText) {
    Question q;
    q.kind = QuestionKind::Input;
    q.text = std::string(prompt);
    q.title = std::string(title);
    q.defaultText = std::string(defaultText);
    return Put(q).text;
  }
};

// The Asker that puts every question to one prompter, unchanged. The runs above the formats make one over
// the prompter they were given.
class PrompterAsker final : public Asker {
 public:
  explicit PrompterAsker(Prompter& prompter) : prompter_(prompter) {}
  Reply Put(const Question& q) override {
    Reply r;
    switch (q.kind) {
      case QuestionKind::Message: r.button = prompter_.Message(q.text, q.flags, q.title); break;
      case QuestionKind::Vexa: r.button = prompter_.ShowVexaMsgBox(q.text, q.vexaKind, q.vexaCheckBox); break;
      case QuestionKind::Input: r.text = prompter_.Input(q.text, q.title, q.defaultText); break;
      case QuestionKind::ChooseFile: r.text = prompter_.ChooseFile(q.file); break;
      case QuestionKind::ChooseFolder: r.text = prompter_.ChooseFolder(q.defaultText, q.text); break;
      case QuestionKind::ChooseList: r.index = prompter_.ChooseFromList(q.title, q.text, q.items, q.defaultIndex); break;
    }
    return r;
  }
  StatusSink& status() override { return prompter_.status(); }
  Prompter& prompter() const { return prompter_; }

 private:
  Prompter& prompter_;
};

}  // namespace velunor
