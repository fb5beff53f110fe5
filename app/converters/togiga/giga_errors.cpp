/*
 * Gives conversions their common endings: callers pass their work as a body, and the wrappers turn
 * its return value or a thrown Error into run.result, run.error and the message boxes.
 * ConvertIntoGiga serves bodies that name their target as they go, RunStoppableGigaConversion
 * those that report a cancel by returning false.
 */
#include "converters/togiga/giga_errors.h"

#include "foundation/log.h"
#include "foundation/prompts.h"
#include "foundation/reporttext.h"

namespace velunor::togiga {

void ShowGigaConversionError(GigaConversionRun& run, const std::string& routine, const Error& e,
                             const std::string& name, const std::string& source, const std::string& output) {
  // Result, description and log line are in place before the box opens, so they hold even if the
  // box does not return normally.
  run.result = kGigaFailed;
  run.error = e.description();
  NoteReportedError(e.description());
  WriteLog(routine + " Error; Last Error: " + std::to_string(e.systemError()) + "  Description: " + e.description());
  run.questions().Message(ConversionErrorLead(source, output) + "\r\n\r\n" + GetErrorReportText(name) +
          "\r\n\r\nError: " + std::to_string(e.number()) + " " + e.description(),
      kOKOnly | kCritical, "Translation Error");
}

int32_t FailGigaConversion(GigaConversionRun& run, const std::string& routine, const Error& e, const std::string& name,
                           const std::string& source, const std::string& target, const std::string& folder) {
  ShowGigaConversionError(run, routine, e, name, source, target.empty() ? folder : target);
  return run.result;
}

int32_t EndGigaConversion(GigaConversionRun& run, bool showFinished, const std::string& name) {
  // run.written is empty after a conversion that placed nothing; then there is no last file to
  // name.
  if (showFinished && !run.written.empty()) ShowGigaFinished(run, name, run.written.back());
  return run.result = kGigaDone;
}

int32_t ConvertIntoGiga(GigaConversionRun& run, const std::string& routine, const std::string& name,
                        const std::string& source, const std::string& folder, bool showFinished,
                        const std::string& finishedName,
                        const std::function<std::optional<int32_t>(std::string& target)>& body) {
  std::string target;
  try {
    // An early result bypasses EndGigaConversion, so run.result keeps what the body stored in it.
    if (const std::optional<int32_t> early = body(target)) return *early;
  } catch (const Error& e) {
    // target is read only now, so it names the file the body had reached when it threw.
    return FailGigaConversion(run, routine, e, name, source, target, folder);
  }
  return EndGigaConversion(run, showFinished, finishedName);
}

int32_t RunStoppableGigaConversion(GigaConversionRun& run, const std::string& routine, const std::string& name,
                                   const std::string& source, const std::string& output,
                                   const std::function<bool()>& body) {
  try {
    // A cancel ends as a failure, but without the error box and the log line.
    if (!body()) {
      run.error = "cancelled";
      return run.result = kGigaFailed;
    }
  } catch (const Cancelled&) {
    run.error = "cancelled";
    return run.result = kGigaFailed;
  } catch (const Error& e) {
    ShowGigaConversionError(run, routine, e, name, source, output);
    return run.result = kGigaFailed;
  }
  return run.result = kGigaDone;
}

void ShowGigaFinished(const GigaConversionRun& run, const std::string& name, const std::string& path) {
  run.questions().Message("Finished converting \"" + name + "\" to Giga file " + path + ".");
}

}  // namespace velunor::togiga
