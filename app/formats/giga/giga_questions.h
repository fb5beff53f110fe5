// The folder and file choosers of the .gig tools and of the converters, as questions put to the Asker the
// run hands in. A cancelled chooser gives "".
#pragma once

#include <string>
#include <string_view>

#include "foundation/question.h"

namespace velunor::giga {

inline std::string ChooseFolderWith(Asker& asker, std::string_view startFolder, std::string_view prompt) {
  Question q;
  q.kind = QuestionKind::ChooseFolder;
  q.defaultText = std::string(startFolder);
  q.text = std::string(prompt);
  return asker.Put(q).text.value_or(std::string());
}

// An open-file chooser as the program's file dialog shows it (title "Open File").
inline std::string ChooseFileToOpenWith(Asker& asker, std::string_view startFolder, std::string_view fileName,
                                        std::string_view filter) {
  Question q;
  q.kind = QuestionKind::ChooseFile;
  q.file.fileName = std::string(fileName);
  q.file.folder = std::string(startFolder);
  q.file.filter = std::string(filter);
  q.file.open = true;
  q.file.title = "Open File";
  return asker.Put(q).text.value_or(std::string());
}

}  // namespace velunor::giga
