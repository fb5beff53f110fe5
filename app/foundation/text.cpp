/*
 * Byte-wise text helpers: search, replace, split, pad, quote and edit lists of strings. Case is
 * folded by LowerChar one byte at a time, so folded text keeps its length and its positions fit
 * the original. InsertText, DeleteText and InStrLast count positions from 1, leaving 0 for "not
 * found" or an invalid call. SplitText and ReplaceText refuse an empty search text through
 * CheckFind, since it would match everywhere.
 */
#include "foundation/text.h"

#include "foundation/error.h"

namespace velunor {

namespace {

void CheckFind(std::string_view find, const char* source) {
  if (find.empty()) throw Error(err::kInvalidCall, "Empty search text", source);
}

char LowerChar(char c) {
  auto u = static_cast<unsigned char>(c);
  // Covers A to Z and the accented capitals of the Latin-1 layout, where the small letter lies 32
  // higher: 0xC9 becomes 0xE9. 0xD7 is the multiplication sign and has no small form.
  if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7)) return static_cast<char>(u + 32);
  return c;
}

}  // namespace

std::string LowerCodePage(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = LowerChar(c);
  return s;
}

size_t SplitText(std::string_view text, std::string_view delimiter, std::vector<std::string>& list) {
  CheckFind(delimiter, "SplitText");
  // The text must not view a string held in list, since clearing destroys those before the text is
  // read.
  list.clear();
  size_t start = 0;
  for (size_t p; (p = text.find(delimiter, start)) != std::string_view::npos; start = p + delimiter.size())
    list.emplace_back(text.substr(start, p - start));
  // The rest after the last delimiter is added even when empty, so "a,,b" gives "a", "", "b" and
  // an empty text gives one empty piece.
  list.emplace_back(text.substr(start));
  return list.size();
}

std::string ReplaceText(std::string_view text, std::string_view find, std::string_view replacement,
                        bool caseSensitive) {
  CheckFind(find, "ReplaceText");
  std::string result(text);
  std::string lower = caseSensitive ? std::string() : LowerCodePage(text);
  std::string lowFind = caseSensitive ? std::string(find) : LowerCodePage(find);
  std::string& hay = caseSensitive ? result : lower;
  size_t from = 0;
  // The search resumes behind the inserted text, so replacing "a" with "aa" ends.
  for (size_t p; (p = hay.find(lowFind, from)) != std::string::npos; from = p + replacement.size()) {
    result.replace(p, find.size(), replacement);
    // The lowered copy gets the same edit, or the positions found in it would no longer fit
    // result.
    if (!caseSensitive) lower.replace(p, find.size(), replacement);
  }
  return result;
}

void ReplaceInPlace(std::string& text, std::string_view find, std::string_view replacement) {
  // Equal single-byte lengths need no new string. An empty replacement must take the other way, as
  // ReplaceChar ignores it.
  if (find.size() == 1 && replacement.size() == 1) {
    ReplaceChar(text, find, replacement);
    return;
  }
  text = ReplaceText(text, find, replacement, true);
}

void ReplaceChar(std::string& text, std::string_view ch, std::string_view replacement) {
  if (text.empty() || ch.empty() || replacement.empty()) return;
  for (char& c : text)
    if (c == ch[0]) c = replacement[0];
}

void AppendEscaped(std::string& out, std::string_view text, std::span<const CharEscape> table,
                   void (*other)(std::string& out, char c)) {
  for (const char c : text) {
    const CharEscape* e = nullptr;
    // The first row for a character wins. Characters without a row go to other, or are copied when
    // it is null.
    for (const CharEscape& row : table)
      if (row.c == c) {
        e = &row;
        break;
      }
    if (e) out += e->with;
    else if (other) other(out, c);
    else out += c;
  }
}

void AppendHexByte(std::string& out, uint8_t b) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += kHex[b >> 4];
  out += kHex[b & 15];
}

void InsertText(std::string& text, size_t position, std::string_view insert) {
  if (position < 1) throw Error(err::kInvalidCall, "Invalid procedure call or argument", "InsertText");
  // A position past the end appends: "X" at 2 in "abc" gives "aXbc", at 9 "abcX".
  text.insert(std::min(position - 1, text.size()), insert);
}

void DeleteText(std::string& text, size_t position, size_t count) {
  if (position < 1) throw Error(err::kInvalidCall, "Invalid procedure call or argument", "DeleteText");
  size_t at = position - 1;
  // A count reaching past the end removes just what is there.
  if (at < text.size()) text.erase(at, count);
}

size_t InStrLast(std::string_view text, std::string_view find) {
  if (find.empty()) return 0;
  size_t p = text.rfind(find);
  // Turns the 0-based result into a 1-based one: "bc" in "abcabc" is found at 4 and returned as 5.
  return p == std::string_view::npos ? 0 : p + 1;
}

std::string DropLastChar(std::string_view text) {
  return text.empty() ? std::string() : std::string(text.substr(0, text.size() - 1));
}

std::string TrimUnderscores(std::string_view text) {
  // Only trailing underscores go: "_a__" becomes "_a".
  size_t last = text.find_last_not_of('_');
  return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string Quote(std::string_view text) {
  // Trailing spaces are dropped before quoting, leading ones stay.
  size_t last = text.find_last_not_of(' ');
  std::string_view core = last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
  return "\"" + std::string(core) + "\"";
}

std::string Enclose(std::string_view text, std::string_view delimiter) {
  static constexpr std::pair<std::string_view, std::string_view> kPartners[] = {
      {"{", "}"}, {"}", "{"}, {"(", ")"}, {")", "("}, {"[", "]"}, {"]", "["}, {"<", ">"}, {">", "<"}};
  // A delimiter outside the table closes with itself. A closing bracket is paired with its opener,
  // so ")" around "x" gives ")x(".
  std::string_view partner = delimiter;
  for (const auto& [a, b] : kPartners)
    if (delimiter == a) partner = b;
  return std::string(delimiter) + std::string(text) + std::string(partner);
}

std::string StripOuterChars(std::string_view text, bool flag) {
  // Two characters or fewer come back whole, so a bare pair of quotes is not reduced to nothing.
  if (!flag || text.size() <= 2) return std::string(text);
  return std::string(text.substr(1, text.size() - 2));
}

std::string StripSpaces(std::string_view text) {
  const size_t b = text.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return std::string(text.substr(b, text.find_last_not_of(' ') - b + 1));
}

std::string CutAtNull(std::string_view text) {
  size_t z = text.find('\0');
  return std::string(z == std::string_view::npos ? text : text.substr(0, z));
}

// The unsigned cast keeps bytes from 0x80 up at 128 to 255 where char is signed.
int32_t AscOrZero(std::string_view text) { return text.empty() ? 0 : static_cast<unsigned char>(text[0]); }

void AppendToList(std::vector<std::string>& list, std::string_view text) { list.emplace_back(text); }

void RemoveFromList(std::vector<std::string>& list, int64_t index, std::optional<std::string_view> value,
                    bool blankOnly) {
  if (list.empty()) return;
  // With one entry left, index is not looked at; only a value that differs, ignoring case, keeps
  // the entry.
  if (list.size() == 1) {
    if (value && LowerCodePage(list[0]) != LowerCodePage(*value)) return;
    if (blankOnly) list[0].clear();
    else list.clear();
    return;
  }
  // A given value overrides index and selects its first match; no match leaves the list alone.
  if (value) {
    std::string want = LowerCodePage(*value);
    index = -1;
    for (size_t i = 0; i < list.size(); ++i) {
      if (LowerCodePage(list[i]) == want) {
        index = static_cast<int64_t>(i);
        break;
      }
    }
    if (index < 0) return;
  }
  if (index < 0 || index >= static_cast<int64_t>(list.size())) {
    // An index outside the list is passed over when blanking but throws when removing.
    if (blankOnly) return;
    throw Error(err::kSubscriptOutOfRange,
                "Subscript out of range: index " + std::to_string(index) + " of a list of " +
                    std::to_string(list.size()),
                "RemoveFromList");
  }
  // Blanking keeps the entry count, so the indexes of later entries do not shift.
  if (blankOnly) list[static_cast<size_t>(index)].clear();
  else list.erase(list.begin() + index);
}

void SizeFlatArray(std::span<const int64_t> upperBounds, std::vector<int32_t>& out, int32_t fill) {
  int64_t count = 1;
  // Bounds are inclusive and start from 0, so {2, 3} gives 3 * 4 = 12 elements. Bounds after the
  // tenth are ignored, a negative one empties the array, and no bounds at all give one element.
  for (int64_t ub : upperBounds.first(std::min<size_t>(upperBounds.size(), 10))) {
    if (ub < 0) {
      count = 0;
      break;
    }
    count *= ub + 1;
  }
  out.assign(static_cast<size_t>(count), fill);
}

std::string PadToLength(std::string_view text, int width) {
  if (width < 0) return std::string(text);
  // Cuts or fills to exactly width bytes: "abcde" at 3 is "abc", "ab" at 4 gains two spaces.
  std::string t(text.substr(0, static_cast<size_t>(width)));
  t.resize(static_cast<size_t>(width), ' ');
  return t;
}

}  // namespace velunor
