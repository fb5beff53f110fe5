// The file dialog's filter rules, apart from the dialog itself (the window shows it). The dialog never
// deletes or touches the chosen file, in Save mode neither: a writer replaces its target only after a
// complete write.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velunor {

// The pieces of a text between delimiters: the last piece is the text after the last delimiter (empty when
// the text ends with one); a text without delimiter is one piece.
std::vector<std::string> ParseString(std::string_view text, char delimiter);

struct FileFilterEntry {
  std::string description;
  std::string pattern;  // "*.wav" or "*.efe;*.efa"
};

// Filter pairs in the dialog's form (ToDialogFilter, foundation/dialogs.h): "!" between description and
// pattern, "|" between pairs. Each part must split at "!" into exactly two pieces, which are trimmed; the
// first malformed part ends the list (the pairs before it stay).
std::vector<FileFilterEntry> ParseDialogFilter(std::string_view filter);

}  // namespace velunor
