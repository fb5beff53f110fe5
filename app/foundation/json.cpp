#include "foundation/json.h"

#include <cstdio>

#include "foundation/text.h"

namespace velunor {

namespace {

constexpr CharEscape kJsonEscapes[] = {{'"', "\\\""}, {'\\', "\\\\"}, {'\n', "\\n"}, {'\r', "\\r"}, {'\t', "\\t"}};

// The other control characters as \u escapes; everything else as it is.
void ControlOrPlain(std::string& out, char ch) {
  const auto c = static_cast<unsigned char>(ch);
  if (c < 0x20) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\u%04x", c);
    out += buf;
  } else {
    out += ch;
  }
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  AppendEscaped(out, text, kJsonEscapes, ControlOrPlain);
  return out + "\"";
}

}  // namespace velunor
