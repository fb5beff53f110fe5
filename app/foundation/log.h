// The running log (apilog.txt in the data folder) and the error-handler convention.
//
// A stamped entry is "M/D/YYYY H:M:S<TAB>text" (no leading zeros), a continuation line is three TABs and
// the text; lines end with CR LF. The log stays open for the run and each entry goes to the end of the file
// in one write, so the log is complete on disk after every line (nothing is buffered in the program). A log
// deleted or replaced meanwhile is opened again. WriteLog never fails.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/error.h"
#include "foundation/run_report.h"

namespace velunor {

// The program's data folder: $VELUNOR_HOME if set, else $XDG_DATA_HOME/velunor, else
// ~/.local/share/velunor. Created on first use.
std::filesystem::path DataFolder();
// The same folder's name, without creating it (for readers, which find a missing folder empty).
std::filesystem::path DataFolderName();
std::filesystem::path LogPath();  // DataFolder() / "apilog.txt"

void WriteLog(std::string_view text, bool continuation = false, std::string_view secondName = {});
// Several entries at once, each as WriteLog(text) would write it, in one write to the log: for the notes a
// step gathers about many items (one line per zone) and writes when the step ends.
void WriteLogEntries(const std::vector<std::string>& texts);

// The stamp of a log line for a broken-down local time, e.g. "1/5/2004 9:7:3".
std::string LogStamp(const std::tm& t);

// The non-fatal error box: OK (1) goes on, Cancel (2) aborts.
int ShowNonFatalError(Asker& asker, int32_t number, int32_t systemError, std::string_view description,
                      std::string_view source);

// The four-line report: "Error #", "DLL Error #", "Description: ", "Source: ".
void LogErrorReport(int32_t number, int32_t systemError, std::string_view description, std::string_view source);

// The description of the last error reported to the log (a four-line report, or a routine's own error
// report that notes it), for a caller that says why an operation failed; empty when none was reported.
std::string LastReportedError();
void NoteReportedError(std::string_view description);

// What a translation run left out or changed to make things fit, gathered item by item (each once, in
// order) for the run's closing message, so that every target reports it the same way (the kinds: RunNote
// in run_report.h). These work on the program's run report.
void NoteRunItem(RunNote kind, std::string_view item);
// The closing text of the items gathered since the last call, one sentence per kind ("Samples that could
// not be used, whose regions are left out: a.wav, b.wav."), joined by blank lines; empty when there are
// none. The list is emptied.
std::string TakeRunNotes();
// What the last run left out of what it wrote (zones, samples), one line for a caller that says so when the
// run ends; empty when nothing was. A run sets it (empty at its start).
std::string LastLeftOut();
void NoteLeftOut(std::string_view text);
// A translation that converted nothing of its source notes the message that says so ("Nothing was
// converted from ..."), so that a caller counting what a run did does not take it for a translated file.
// TakeNothingConverted returns the last note since the previous take ("" when none) and clears it.
void NoteNothingConverted(std::string_view message);
std::string TakeNothingConverted();

// The handler of a routine: logs the four lines and puts the non-fatal question to the asker. True when the
// user chose OK (the caller goes on with its next step); false on Cancel: the caller ends its run and gives
// back its cancelled value.
[[nodiscard]] bool HandleError(Asker& asker, const Error& e, std::string_view source);
// The same handler for a routine whose callers still end a Cancel by catching Cancelled (file saves, the
// guarded steps below, the output object's calls): OK returns, Cancel throws Cancelled.
void HandleErrorThrowingCancel(Asker& asker, const Error& e, std::string_view source);

// Runs one step of a routine under its handler. Returns true when the step succeeded, false when it failed
// and the user chose OK (the step yields its failure value); throws Cancelled on Cancel.
bool GuardStep(Asker& asker, std::string_view source, const std::function<void()>& step);

// Always false on a user's machine: developer diagnostics are off.
inline bool IsDeveloperMachine() { return false; }

}  // namespace velunor
