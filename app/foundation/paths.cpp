// Path texts and file names; see paths.h for the path model.
#include "foundation/paths.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "foundation/foundation_options.h"

namespace velunor {
namespace {

constexpr std::string_view::size_type npos = std::string_view::npos;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The DOS character set of MakeDosFileName: ! # $ % & ' ( ) - 0-9 @ A-Z ^ _ ` a-z { } ~
bool IsDosChar(unsigned char c) {
  // The dot (46) and the blank (32) are outside the set, so each caller settles the dot itself:
  // MakeDosFileName turns it into '_', CleanTargetName keeps it by its own rules.
  return c == 33 || (c >= 35 && c <= 41) || c == 45 || (c >= 48 && c <= 57) || (c >= 64 && c <= 90) ||
         (c >= 94 && c <= 123) || c == 125 || c == 126;
}

bool IsReservedDosName(std::string_view name) {
  static constexpr std::string_view kReserved[] = {"CLOCK$", "CON",  "AUX",  "COM1", "COM2", "COM3",
                                                   "COM4",   "LPT1", "LPT2", "LPT3", "NUL",  "PRN"};
  return std::find(std::begin(kReserved), std::end(kReserved), name) != std::end(kReserved);
}

// A name that is nothing but dots ("." or "..") would name a folder, not a file: its dots become '_'.
void GuardDotNames(std::string& name) {
  // Only a name made entirely of dots is touched, and its length stays: ".." becomes "__", while
  // "..a" is left alone. Callers run this last, because dropping or replacing characters can
  // itself leave nothing but dots.
  if (!name.empty() && name.find_first_not_of('.') == std::string::npos) name.assign(name.size(), '_');
}

// Start of the search for separators: after the braced image name of a disk-image path.
std::string_view::size_type SearchStart(std::string_view path) {
  // In "{/img/disk.iso}\VOL" the closing brace is at index 14, so the search starts at 15 and the
  // slashes of the image name never split the path. Without a closing brace the text is searched
  // from its start.
  if (!path.empty() && path[0] == '{') {
    auto close = path.find('}');
    if (close != npos) return close + 1;
  }
  return 0;
}

}  // namespace

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  // The cast matters: std::tolower is undefined for negative values, which a plain char above 127
  // can be.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool IsLexicallyNormal(std::string_view t) {
  // "/" and "" also end here although they are already normal; LexicallyNormalText then merely
  // takes the slower way through std::filesystem to the same text.
  if (t.empty() || t.back() == '/' || t.find("//") != std::string_view::npos) return false;
  for (size_t at = 0; at <= t.size();) {
    size_t end = t.find('/', at);
    if (end == std::string_view::npos) end = t.size();
    const std::string_view part = t.substr(at, end - at);
    if (part == "." || part == "..") return false;
    at = end + 1;
  }
  return true;
}

std::string LexicallyNormalText(const std::string& t) {
  return IsLexicallyNormal(t) ? t : std::filesystem::path(t).lexically_normal().string();
}

bool IsHostPath(std::string_view path) { return !path.empty() && path[0] == '/'; }

char PathSeparator(std::string_view path) {
  if (IsHostPath(path)) return '/';
  // The search begins at index 2, so the ':' of a drive letter at index 1 never makes ':' the
  // separator. A late "\" wins over a late ':', and a text with neither gets "\": "c:x" gives "\",
  // "Macintosh HD:Samples" gives ':'.
  bool backslashLate = path.size() > 2 && path.find('\\', 2) != npos;
  bool colonLate = path.size() > 2 && path.find(':', 2) != npos;
  return (backslashLate || !colonLate) ? '\\' : ':';
}

int FamilyOfPath(std::string_view path, ImageFamilyFn imageFamily) {
  // This test has to precede IsDevicePath, which also accepts disk-image paths; those have no
  // leading digits and would end up as family 0 without imageFamily being asked.
  if (IsVirtualDrivePath(path)) return imageFamily ? imageFamily(GetDevicePart(path)) : 0;
  if (!IsDevicePath(path)) return 0;
  int64_t code = 0;
  for (char c : path) {
    if (!IsDigit(c)) break;
    code = code * 10 + (c - '0');
    // Checked after each digit, so neither code nor the final cast to int can overflow, however
    // many digits lead the path.
    if (code > 1'000'000'000) return 0;
  }
  // "704\VOLUME" gives 704 / 64 = 11, the family StripPath treats as E-mu; units 704 to 767 all
  // fall in it.
  return static_cast<int>(code / 64);
}

std::string StripPath(std::string_view path, int nameLimit, ImageFamilyFn imageFamily) {
  // Must come first: a host name may hold "\" or ':', which the rules below would take for
  // separators. The leading '/' guarantees that rfind finds something, and a path ending in '/'
  // gives "".
  if (IsHostPath(path)) return std::string(path.substr(path.rfind('/') + 1));
  if (path.find('\\') == npos && path.find(':') == npos) return std::string(path);
  // E-mu names may hold "\": the name starts after the k-th "\" of the path.
  if (FamilyOfPath(path, imageFamily) == 11) {
    // The default limit 45 gives k = 4, and so does 42; 43 gives 2. With k = 4, "704\A\B\C\D\E"
    // yields the name "D\E", its own "\" intact.
    int k = nameLimit <= 42 ? nameLimit - 38 : nameLimit - 41;
    std::string_view::size_type pos = npos;
    std::string_view::size_type from = 0;
    int found = 0;
    while (found < k) {
      auto next = path.find('\\', from);
      if (next == npos) break;
      pos = next;
      from = next + 1;
      ++found;
    }
    // A path with fewer than k separators ends the loop early and is cut after the last one found:
    // "704\VOL\X" gives "X". When k is 0, pos is still npos and pos + 1 wraps to 0, so the whole
    // path comes back.
    if (found == k || pos != npos) return std::string(path.substr(pos + 1));
  }
  char sep = PathSeparator(path);
  std::string text(path);
  // The replacement is made on the copy, so that "c:\a/b" yields "b".
  if (sep == '\\') std::replace(text.begin(), text.end(), '/', '\\');
  auto last = text.rfind(sep);
  return last == std::string::npos ? text : text.substr(last + 1);
}

std::string GetFolder(std::string_view path) {
  char sep = PathSeparator(path);
  std::string text(path);
  // A bare drive "c:" gets its root, so its folder is "c:\" and not "". A Macintosh volume such as
  // "Macintosh HD:" has ':' as separator and does not come here.
  if (sep == '\\' && !text.empty() && text.back() == ':') text += '\\';
  auto last = text.rfind(sep);
  return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

std::string GetExtension(std::string_view name) {
  auto dot = name.rfind('.');
  return dot == npos ? std::string() : LowerAscii(name.substr(dot));
}

std::string StripExtension(std::string_view name) {
  bool host = IsHostPath(name);
  for (size_t i = name.size(); i-- > 0;) {
    char c = name[i];
    // Stopping at a separator keeps a dot in a folder name from being taken for an extension:
    // "c:\a.b\kick" comes back whole.
    if (c == '\\' || (host && c == '/')) break;
    if (c == '.') {
      // A dot at index 0 starts the name and is no extension, so ".wav" stays as it is.
      if (i >= 1) return std::string(name.substr(0, i));
      break;
    }
  }
  return std::string(name);
}

std::string AddBackslash(std::string_view path) {
  char sep = IsHostPath(path) ? '/' : '\\';
  std::string out(path);
  if (out.empty() || out.back() != sep) out += sep;
  return out;
}

std::string WithSlash(std::string_view folder) {
  std::string f(folder);
  if (f.empty() || f.back() != '/') f += '/';
  return f;
}

std::string RemoveBackslash(std::string_view path) {
  if (IsHostPath(path)) {
    if (path.size() > 1 && path.back() == '/') return std::string(path.substr(0, path.size() - 1));
    return std::string(path);
  }
  // The length test is what keeps "c:\"; any other non-host text of up to three characters also
  // keeps its trailing "\".
  if (path.size() <= 3) return std::string(path);
  if (!path.empty() && path.back() == '\\') return std::string(path.substr(0, path.size() - 1));
  return std::string(path);
}

std::string StripTrailingBackslash(std::string_view path) {
  char sep = IsHostPath(path) ? '/' : '\\';
  // Only "/" is spared as a root; a lone "\" becomes "".
  if (path.size() > (sep == '/' ? 1u : 0u) && path.back() == sep)
    return std::string(path.substr(0, path.size() - 1));
  return std::string(path);
}

// The result holds at least one part, and empty parts are kept: "/a/b" gives "", "a", "b", and ""
// gives one empty part. MakeRelativePath relies on the first part being the root, drive or image.
// Macintosh paths are not split at ':'.
std::vector<std::string> SplitPath(std::string_view path) {
  char sep = IsHostPath(path) ? '/' : '\\';
  std::vector<std::string> parts;
  auto first = path.find(sep, SearchStart(path));
  if (first == npos) {
    parts.emplace_back(path);
    return parts;
  }
  parts.emplace_back(path.substr(0, first));
  std::string_view::size_type from = first + 1;
  while (true) {
    auto next = path.find(sep, from);
    if (next == npos) {
      parts.emplace_back(path.substr(from));
      break;
    }
    parts.emplace_back(path.substr(from, next - from));
    from = next + 1;
  }
  return parts;
}

std::vector<std::string> PathParts(std::string_view path) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : path) {
    if (c == '\\' || c == '/') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// The base names a file, and the reference is followed from its folder. With base "c:\bank\p.txt"
// and "..\wav\kick.wav", current starts as "c:\bank", ".." takes it to "c:\", and the other parts
// make "c:\wav\kick.wav".
std::string ResolveRelativePath(std::string_view base, std::string_view relative) {
  // An absolute reference (a drive path as the file stores it, or a host path) is returned unchanged.
  if (relative.size() >= 3 && relative[1] == ':' && relative[2] == '\\') return std::string(relative);
  if (IsHostPath(relative)) return std::string(relative);
  const bool host = IsHostPath(base);
  const char sep = host ? '/' : '\\';
  // References read from files separate with "\" (or '/'); both count as separators here.
  std::string rel(relative);
  std::replace(rel.begin(), rel.end(), host ? '\\' : '/', sep);
  std::string current = RemoveBackslash(GetFolder(base));
  // SplitPath picks its separator from the first character, so a host reference needs the added
  // '/' to be split at '/'. The empty part this creates is skipped in the loop.
  for (const std::string& part : SplitPath(host ? "/" + rel : rel)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // Never above the root ("c:\" or "/").
      if (host ? current.size() > 1 : current.size() > 3) current = RemoveBackslash(GetFolder(current));
      if (host && current.empty()) current = "/";
      continue;
    }
    // A root already ends with its separator, so none is added after "c:\" or "/".
    if (!current.empty() && current.back() != sep) current += sep;
    current += part;
  }
  return current;
}

// Drops the leading parts both paths share, then goes up once for each base folder left. For
// target "c:\a\s\k.wav" and base "c:\a\b\p.txt" two parts match, one folder is left, and the
// result is "..\s\k.wav".
std::string MakeRelativePath(std::string_view target, std::string_view base, int* levels) {
  const bool host = IsHostPath(target) && IsHostPath(base);
  const char sep = host ? '/' : '\\';
  // Host file systems tell letter case apart; the media's paths do not.
  auto same = [host](const std::string& a, const std::string& b) { return host ? a == b : EqualNoCase(a, b); };
  std::vector<std::string> t = SplitPath(target);
  std::vector<std::string> b = SplitPath(base);
  // Nothing relative can be written between different drives or images, so the target comes back
  // whole. *levels is not written here, so a caller that reads it must set it beforehand.
  if (t.empty() || b.empty() || !same(t[0], b[0])) return std::string(target);
  size_t i = 0;
  while (i < t.size() && i < b.size() && same(t[i], b[i])) ++i;
  // The last part of base is its file name and is not counted. The size test prevents the unsigned
  // subtraction from wrapping when every part of base matched, as with equal paths, where the
  // result is "".
  int up = b.size() > i + 1 ? static_cast<int>(b.size() - 1 - i) : 0;
  std::string out;
  if (levels) {
    *levels = up;
  } else {
    for (int n = 0; n < up; ++n) out += std::string("..") + sep;
  }
  for (size_t j = i; j < t.size(); ++j) {
    if (j > i) out += sep;
    out += t[j];
  }
  return out;
}

bool IsVirtualDrivePath(std::string_view path) {
  if (path.empty() || path[0] != '{') return false;
  auto close = path.find('}');
  // The brace must close the text or be followed by "\", so a name like "{a}b" is no disk-image
  // path.
  return close != npos && (close + 1 == path.size() || path[close + 1] == '\\');
}

bool IsDevicePath(std::string_view path) {
  if (IsVirtualDrivePath(path)) return true;
  size_t i = 0;
  while (i < path.size() && IsDigit(path[i])) ++i;
  // Digits count only when "\" or the end follows, so "808 kick.wav" is an ordinary name while
  // "704" alone is a device.
  return i > 0 && (i == path.size() || path[i] == '\\');
}

std::string GetDevicePart(std::string_view path) {
  // The braced name is taken whole, before looking for "\", since the image name may hold one.
  if (!path.empty() && path[0] == '{') {
    auto close = path.find('}');
    if (close != npos) return std::string(path.substr(0, close + 1));
  }
  auto bs = path.find('\\');
  return std::string(bs == npos ? path : path.substr(0, bs));
}

bool HasNoDriveLetter(std::string_view path) { return path.size() < 2 || path[1] != ':'; }

int InStrAfterImage(std::string_view text, std::string_view find) {
  auto close = text.find('}');
  auto from = close == npos ? 0 : close + 1;
  if (from > text.size()) return 0;
  auto at = text.find(find, from);
  // The position counts from the start of the whole text, not from the brace: "\" in "{a}\VOL" is
  // at 4.
  return at == npos ? 0 : static_cast<int>(at + 1);
}

std::string MakeLegalName(std::string_view name, bool strict) {
  std::string out(name);
  if (out.empty()) return out;
  // The narrower set, which also forbids ! ( ; and ^, needs both the caller's request and the user
  // option.
  bool strictSet = strict && CurrentOptions<FoundationOptions>().aksysNamingRestriction;
  std::string_view forbidden = strictSet ? std::string_view("!\"(*/:;<>?\\^|\x7f") : std::string_view("\"*/:<>?\\|\x7f");
  size_t i = 0;
  // Only leading blanks are replaced; the next loop goes on from the first other character, so
  // inner blanks stay: "  a b:c" becomes "__a b_c".
  for (; i < out.size() && out[i] == ' '; ++i) out[i] = '_';
  for (; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (c < 32 || forbidden.find(static_cast<char>(c)) != npos) out[i] = '_';
  }
  GuardDotNames(out);
  return out;
}

std::string MakeDosFileName(std::string_view name) {
  // An empty result tells the caller that the name is a reserved device name, so it must be
  // checked before use.
  if (IsReservedDosName(name)) return std::string();
  std::string out(name);
  for (char& c : out)
    if (!IsDosChar(static_cast<unsigned char>(c))) c = '_';
  return out;
}

std::string CleanTargetName(std::string_view name, int flags) {
  // Bits 0 to 2 hold the mode and bit 3 asks for a DOS name. Without bit 3 the mode has no effect;
  // with it, only mode 1 differs from the others.
  const int mode = flags & 7;
  const bool dos = (flags & 8) != 0;
  if (!dos) {
    // Separators and wildcards are removed, whatever the mode.
    std::string out;
    for (char c : name)
      if (std::string_view("\\/:*?\"<>|").find(c) == npos) out += c;
    GuardDotNames(out);
    return out;
  }
  // Only a host path carries a folder part; in any other text "\" and ':' are dropped like other characters.
  std::string folder = IsHostPath(name) ? GetFolder(name) : std::string();
  std::string file = folder.empty() ? std::string(name) : std::string(name.substr(folder.size()));
  if (IsReservedDosName(file)) {
    // A device name cannot be a file on the media; it gets a leading '_' instead.
    std::string out = "_" + LowerAscii(file);
    return folder + out.substr(0, 8);
  }
  std::string kept;
  bool dotKept = false;
  size_t dotAt = 0;
  for (size_t i = 0; i < file.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(file[i]);
    if (IsDosChar(c)) {
      kept += static_cast<char>(c);
    } else if (mode == 1) {
      // Mode 1 keeps every '.' and ';' and later cuts the name at 12 characters without regard to
      // an extension.
      if (c == '.' || c == ';') kept += static_cast<char>(c);
    } else if (c == '.' && !dotKept && i + 4 >= file.size()) {
      // Only a dot with at most three characters after it is taken as the extension's: in
      // "a.b.wav" the dot at index 1 fails (1 + 4 < 7), the one at index 3 passes, and the name
      // becomes "ab.wav".
      dotKept = true;
      dotAt = kept.size();
      kept += '.';
    }
  }
  // With a kept dot the stem is cut to 8 characters and the extension survives: "Big Bass
  // Drum.wav" is kept as "BigBassDrum.wav" with the dot at 11, giving "bigbassd.wav".
  std::string out;
  if (dotKept && mode != 1)
    out = kept.substr(0, std::min<size_t>(dotAt, 8)) + kept.substr(dotAt);
  else
    out = kept.substr(0, 12);
  out = LowerAscii(out);
  GuardDotNames(out);
  return folder + out;
}

std::string FitMacNameLength(std::string_view path) {
  if (!CurrentOptions<FoundationOptions>().macNameLengths) return std::string(path);
  std::string ext = GetExtension(path);
  std::string name = StripExtension(StripPath(path, kDefaultNameLimit, kNoImageFamily));
  // Name and extension share 31 characters, so ".wav" leaves 27 for the name. The extension is
  // never cut, and it comes back in lower case from GetExtension.
  size_t room = ext.size() < 31 ? 31 - ext.size() : 0;
  if (name.size() > room) name.resize(room);
  return GetFolder(path) + name + ext;
}

std::string AbbreviatePath(std::string_view path, double textWidth, double columnWidth, ImageFamilyFn imageFamily) {
  if (textWidth <= columnWidth || textWidth <= 0) return std::string(path);
  const char sep = IsHostPath(path) ? '/' : '\\';
  // Estimates how many characters fit from the average character width, then gives half to each
  // end. For "/home/user/music/drums/kick.wav" (31 characters) at width 310 in a column of 186, n
  // is 18 and h is 9; head shrinks to "/home/", tail to "kick.wav", giving "/home/../kick.wav".
  double fit = std::floor(columnWidth / textWidth * static_cast<double>(path.size()));
  size_t n = fit > 0 ? static_cast<size_t>(fit) : 0;
  size_t h = n / 2;
  std::string head = GetFolder(path.substr(0, h));
  std::string tail(path.substr(path.size() - std::min(h, path.size())));
  auto cut = tail.find(sep);
  // The tail starts after its first separator so that no part is shown cut off. When the last h
  // characters hold none, the whole name is kept, even if the result is then wider than the
  // column.
  tail = cut == std::string::npos ? StripPath(path, kDefaultNameLimit, imageFamily) : tail.substr(cut + 1);
  return head + ".." + sep + tail;
}

}  // namespace velunor
