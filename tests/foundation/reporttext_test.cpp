/*
 * Checks the wording of the error report and of the sentence that opens a conversion error. Both
 * are built from optional parts, so the cases compare the text with a name or target present and
 * with it empty.
 */
#include <gtest/gtest.h>

#include "foundation/reporttext.h"

namespace {

using velunor::GetErrorReportText;

TEST(ErrorReportText, FourParagraphsEndingWithTheSourceFile) {
  // The trailing spaces must go: the expected ending has the closing quote directly after Grand
  // Piano.sfz.
  const std::string named = GetErrorReportText("Grand Piano.sfz   ");
  size_t gaps = 0;
  // Moving on by 4 skips the separator just found, so three separators mean four paragraphs.
  for (size_t at = named.find("\r\n\r\n"); at != std::string::npos; at = named.find("\r\n\r\n", at + 4)) ++gaps;
  EXPECT_EQ(gaps, 3u);
  EXPECT_EQ(named.find("This error is usually the result of data that Velunor has not accounted for"), 0u);
  EXPECT_NE(named.find("The version of Velunor you are using is Version "), std::string::npos);
  const std::string tail =
      "please consider sending the source file, which is \"Grand Piano.sfz\", to us.";
  // Compares the end of the text. Were the text shorter than the tail, the unsigned subtraction
  // would wrap and substr would throw.
  EXPECT_EQ(named.substr(named.size() - tail.size()), tail);
  const std::string unnamed = GetErrorReportText("");
  const std::string last =
      "If you are using the latest version, please consider sending the source file to us.";
  EXPECT_EQ(unnamed.substr(unnamed.size() - last.size()), last);
  // The boxes that show it have no Help button.
  EXPECT_EQ(named.find("Help"), std::string::npos);
  EXPECT_EQ(unnamed.find("Help"), std::string::npos);
}

TEST(ErrorReportText, ConversionLeadLeavesEmptyClausesOut) {
  struct Case {
    std::string what, target, want;
  };
  // An empty name drops the quotes along with it, and an empty target drops the word "to"; the
  // full stop stays in either case.
  const Case cases[] = {
      {velunor::NamedObject("SoundFont Patch", "Piano"), "/out/Piano.exs",
       "There was an error converting SoundFont Patch \"Piano\" to /out/Piano.exs."},
      {velunor::NamedObject("SoundFont Patch", ""), "", "There was an error converting SoundFont Patch."},
      {velunor::NamedObject("Giga file", "truncated.gig"), "", "There was an error converting Giga file \"truncated.gig\"."},
      {"", "", "There was an error converting."},
  };
  for (const Case& c : cases) EXPECT_EQ(velunor::ConversionErrorLead(c.what, c.target), c.want);
}

}  // namespace
