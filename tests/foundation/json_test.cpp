// JSON string literals: quotes, backslashes and control bytes escaped, everything else copied.
#include <gtest/gtest.h>

#include <string>

#include "foundation/json.h"

namespace velunor {
namespace {

TEST(JsonString, EscapesQuotesBackslashesAndControlBytes) {
  struct Row {
    std::string in, out;
  };
  const Row rows[] = {
      {"", "\"\""},
      {"plain", "\"plain\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\Samples\\kick.wav", "\"C:\\\\Samples\\\\kick.wav\""},
      {"a\nb\rc\td", "\"a\\nb\\rc\\td\""},
      {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
      {std::string("nul\0end", 7), "\"nul\\u0000end\""},
      {"\x7f/\xc3\xa9", "\"\x7f/\xc3\xa9\""},  // DEL, '/' and UTF-8 are copied
  };
  for (const auto& r : rows) EXPECT_EQ(JsonString(r.in), r.out) << r.in;
}

}  // namespace
}  // namespace velunor
