/*
 * Reads a dialog's filter text in two passes of the same splitter, first at "|" into pairs and
 * then at "!" into description and pattern.
 */
#include "foundation/filedlg.h"

#include <cctype>

namespace velunor {

namespace {
std::string Trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return std::string(s.substr(a, b - a));
}
}  // namespace

std::vector<std::string> ParseString(std::string_view text, char delimiter) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(delimiter, start);
    if (at == std::string_view::npos) {
      parts.emplace_back(text.substr(start));
      return parts;
    }
    parts.emplace_back(text.substr(start, at - start));
    start = at + 1;
  }
}

std::vector<FileFilterEntry> ParseDialogFilter(std::string_view filter) {
  std::vector<FileFilterEntry> entries;
  if (filter.empty()) return entries;
  for (const std::string& part : ParseString(filter, '|')) {
    const std::vector<std::string> pair = ParseString(part, '!');
    // "A!*.a|B|C!*.c" gives only the A entry, as "B" is one piece. A trailing "|" leaves an empty
    // last piece, which ends here too.
    if (pair.size() != 2) break;
    entries.push_back({Trim(pair[0]), Trim(pair[1])});
  }
  return entries;
}

}  // namespace velunor
