/*
 * Builds the wording of error boxes by joining strings, without keeping state. Optional parts are
 * tested for emptiness first, so that a missing name leaves no empty quotes or doubled blanks.
 */
#include "foundation/reporttext.h"

#include "foundation/version.h"

namespace velunor {

std::string GetErrorReportText(const std::string& sourceName) {
  const std::string gap = "\r\n\r\n";
  std::string text =
      "This error is usually the result of data that Velunor has not accounted for, or the source file may be "
      "corrupted. If you are sure it is a working file, please report this error (or, better yet, send the "
      "source file) to us.";
  text += gap + "We firstly suggest that you update to the latest version of Velunor, if you haven't done so yet. "
                "You can update at this URL: " + kUpdatePageAddress + ".";
  text += gap + "The version of Velunor you are using is Version " + VersionText();
  // Works on a copy, trimming blanks and tabs at the end only. A name made up solely of these
  // becomes empty and selects the wording without a file name.
  std::string name = sourceName;
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
  if (!name.empty())
    text += gap + "If you are using the latest version, please consider sending the source file, which is \"" + name +
            "\", to us.";
  else
    text += gap +
            "If you are using the latest version, please consider sending the source file to us.";
  return text;
}

// Each clause brings its own leading blank, so either can be dropped alone.
std::string ConversionErrorLead(const std::string& what, const std::string& target) {
  std::string text = "There was an error converting";
  if (!what.empty()) text += " " + what;
  if (!target.empty()) text += " to " + target;
  return text + ".";
}

// With an empty kind the quoted name stands alone, without a leading blank; with both empty the
// result is empty.
std::string NamedObject(const std::string& kind, const std::string& name) {
  if (name.empty()) return kind;
  return kind.empty() ? "\"" + name + "\"" : kind + " \"" + name + "\"";
}

}  // namespace velunor
