/*
 * Turns a caught Error into a log line and a reported error, then into a message box for the
 * Ensoniq direction or a returned text for the E-mu direction. RunBankConversion wraps the writing
 * of a bank and sends its Errors through NoteBankConversionError; a cancel is turned into text
 * without being logged or reported.
 */
#include "converters/converter_errors.h"

#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/status.h"

namespace velunor::converters {

void ShowEnsoniqConversionError(Asker& asker, const std::string& routine, const std::string& subject, const Error& e) {
  WriteLog(routine + " Error: " + e.description());
  NoteReportedError(routine + ": " + e.description());
  asker.Message("There was an error converting " + subject + ".\n\n" + e.description(), kOKOnly, "Translation Error");
}

std::string NoteBankConversionError(const std::string& routine, const std::string& destination, const Error& e) {
  const std::string why = e.description();
  WriteLog(routine + " Error - " + destination + "; Last Error: " + std::to_string(e.systemError()) +
           "  Description: " + e.description());
  NoteReportedError(routine + ": " + why);
  return why;
}

void RunBankConversion(Asker& asker, const std::string& routine, const std::string& destination, std::string* error,
                       const std::function<void(std::string& why)>& body) {
  std::string why;
  try {
    body(why);
  } catch (const Cancelled&) {
    why = "cancelled";
  } catch (const Error& e) {
    why = NoteBankConversionError(routine, destination, e);
  }
  // Reached after success, cancel and Error alike, so the body must not close the status line
  // itself.
  ShowStatus(asker, -1);
  if (error) *error = why;
}

std::string BankDirectoryName(const std::string& destination, const std::string& name) {
  return IsDevicePath(destination) ? (name + "       ").substr(0, 15) + "X" : name;
}

}  // namespace velunor::converters
