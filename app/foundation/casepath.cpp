/*
 * Resolves a relative path against the real folder tree, trying each component's exact name before
 * it lists the folder for one that differs only in case.
 */
#include "foundation/casepath.h"

#include "foundation/paths.h"

namespace velunor {

namespace fs = std::filesystem;

std::string MatchEntryIgnoringCase(const fs::path& folder, std::string_view name) {
  if (name.empty()) return {};
  std::error_code ec;
  if (fs::exists(folder / fs::path(std::string(name)), ec)) return std::string(name);
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (EqualNoCase(entry, name)) return entry;
  }
  return {};
}

fs::path MatchPathIgnoringCase(const fs::path& base, std::string_view relative, bool* allFound) {
  fs::path cur = base;
  bool matching = true;
  size_t p = 0;
  while (p <= relative.size()) {
    const size_t s = relative.find_first_of("/\\", p);
    const std::string_view part = relative.substr(p, s == std::string_view::npos ? std::string_view::npos : s - p);
    if (!part.empty() && part != ".") {
      if (part == "..") {
        // For a path ending in a separator, parent_path only drops the separator, so "/a/b/"
        // becomes "/a/b" here and "/a" on the next line. At the root, ".." changes nothing.
        if (!cur.has_filename()) cur = cur.parent_path();  // a trailing separator
        if (cur.has_relative_path()) cur = cur.parent_path();
      } else {
        // After one miss the later folders are not listed, and matching never turns true again.
        std::string m = matching ? MatchEntryIgnoringCase(cur, part) : std::string();
        if (m.empty()) matching = false;
        cur /= m.empty() ? std::string(part) : m;
      }
    }
    if (s == std::string_view::npos) break;
    p = s + 1;
  }
  if (allFound) *allFound = matching;
  return cur;
}

}  // namespace velunor
