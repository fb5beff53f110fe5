#include <gtest/gtest.h>

#include "foundation/reporttext.h"

namespace {

using velunor::GetErrorReportText;

TEST(ErrorReportText, FourParagraphsEndingWithTheSourceFile) {
  const std::string named = GetErrorReportText("Grand Piano.sfz   ");
  size_t gaps = 0;
  for (size_t at = named.find("\r\n\r\n"); at != std::string::npos; at = named.find("\r\n\r\n", at + 4)) ++gaps;
  EXPECT_EQ(gaps, 3u);
  EXPECT_EQ(named.find("This error is usually the result of data that Velunor has not accounted for"), 0u);
  EXPECT_NE(named.find("The version of Velunor you are using is Version "), std::string::npos);
  const std::string tail =
      "please consider sending the source file, which is \"Grand Piano.sfz\", to us. Click Help below for details "
      "on how to do this.";
  EXPECT_EQ(named.substr(named.size() - tail.size()), tail);
  const std::string unnamed = GetErrorReportText("");
  const std::string last =
      "If you are using the latest version, please consider sending the source file to us. Click Help button below "
      "for details on how to do this.";
  EXPECT_EQ(unnamed.substr(unnamed.size() - last.size()), last);
}

}  // namespace
