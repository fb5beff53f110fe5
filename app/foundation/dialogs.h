// File dialogs and small system questions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velunor {
class Asker;
}

namespace velunor {

// The one file dialog call, a question put to an asker: the chosen path, or "" when cancelled. Filters come in
// the callers' form ("description|pattern|description|pattern"). The dialog never deletes or touches the
// chosen file: a writer replaces its target only after a successful write.
std::string ChooseFile(Asker& asker, std::string_view startFolder, std::string_view fileName,
                       std::string_view filter, bool open, bool multiple = false, std::string_view title = {});
// The folder dialog put to an asker: the folder chosen, "" when cancelled.
std::string ChooseFolder(Asker& asker, std::string_view startFolder, std::string_view prompt);

// The filter text for a file extension; addAll appends "|All Files (*.*)|*.*".
std::string GetFileFilter(std::string_view extension, bool addAll);

// The filter in the dialog's own form: description and pattern joined by "!", entries by "|".
std::string ToDialogFilter(std::string_view filter);

// Never an NT 5 system here.
inline bool IsWindowsNT5() { return false; }

// Version words as " 1.02" for the word pair (major in the high 16 bits, minor the low 12 bits).
std::string FormatVersionWords(uint32_t words);
// Linux files carry no version resource: always "".
std::string GetFileVersionText(std::string_view path);
std::string GetWindowsUserName();  // the logged-on user
std::string GetCurrentFolder();    // the current folder, lower-cased
std::string KernelRelease();       // e.g. "6.1.0-18-amd64", for the start-of-run log line

}  // namespace velunor
