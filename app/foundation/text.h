// Text and list helpers shared by the whole program. Texts are byte strings in the code page; positions are
// 1-based character positions; lists are std::vector, an empty list being "undimensioned" (SafeUBound -1).
// Comparisons are case-sensitive by character code unless a routine says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velunor {

// Empties list and fills it with the parts between delimiters (empty parts included); returns their number.
// The empty text gives one empty part. delimiter must not be empty.
size_t SplitText(std::string_view text, std::string_view delimiter, std::vector<std::string>& list);
// Every occurrence replaced, searching on after each inserted replacement; case-insensitive unless
// caseSensitive. find must not be empty.
std::string ReplaceText(std::string_view text, std::string_view find, std::string_view replacement,
                        bool caseSensitive = false);
void ReplaceInPlace(std::string& text, std::string_view find, std::string_view replacement);  // case-sensitive
// Replaces every byte equal to the first character of ch by the first character of replacement.
void ReplaceChar(std::string& text, std::string_view ch, std::string_view replacement);
// A character and the text that stands for it in an escaped form.
struct CharEscape {
  char c;
  std::string_view with;
};
// Appends text to out with every character the table names replaced by its text. A character the table does
// not name is appended as it is, or handed to other where one is given.
void AppendEscaped(std::string& out, std::string_view text, std::span<const CharEscape> table,
                   void (*other)(std::string& out, char c) = nullptr);
// Appends the two upper-case hex digits of a byte.
void AppendHexByte(std::string& out, uint8_t b);
// text = Left(position - 1) + insert + the rest from position (position >= 1).
void InsertText(std::string& text, size_t position, std::string_view insert);
// text = Left(position - 1) + the rest after position + count - 1 (position >= 1).
void DeleteText(std::string& text, size_t position, size_t count);
size_t InStrLast(std::string_view text, std::string_view find);  // 1-based, 0 when none
std::string DropLastChar(std::string_view text);
std::string TrimUnderscores(std::string_view text);
// The text without the blanks (spaces only) at either end.
std::string StripSpaces(std::string_view text);
std::string Quote(std::string_view text);
// The text cut or padded with blanks to width characters; a negative width returns the text unchanged.
std::string PadToLength(std::string_view text, int width);  // "text" without its trailing spaces
// delimiter + text + partner: { } ( ) [ ] < > pair up, any other delimiter is its own partner.
std::string Enclose(std::string_view text, std::string_view delimiter);
std::string StripOuterChars(std::string_view text, bool flag);
std::string CutAtNull(std::string_view text);
int32_t AscOrZero(std::string_view text);
void AppendToList(std::vector<std::string>& list, std::string_view text);
// Lower case of a code-page text (ASCII and the Latin-1 letters).
std::string LowerCodePage(std::string_view text);

// Adds value to list: false (and, when asked, the index of the equal element) when it is already there
// unless allowDuplicates. With a positive limit and a list of more than one element the value goes in
// front and the list is cut back to limit + 1 elements; otherwise it goes at the end.
template <typename T, typename V>
bool AddToArray(std::vector<T>& list, const V& value, int64_t limit, bool allowDuplicates = false,
                int64_t* index = nullptr) {
  if (!allowDuplicates) {
    for (size_t i = list.size(); i-- > 0;) {
      if (list[i] == value) {
        if (index) *index = static_cast<int64_t>(i);
        return false;
      }
    }
  }
  if (limit <= 0 || list.empty()) {
    list.push_back(T(value));
    return true;
  }
  list.insert(list.begin(), T(value));
  if (list.size() > static_cast<size_t>(limit) + 1) list.resize(static_cast<size_t>(limit) + 1);
  return true;
}

// Removes (or, with blankOnly, blanks) the element at index, or the first element equal to value ignoring
// case when value is given. A list that loses its one element becomes empty.
void RemoveFromList(std::vector<std::string>& list, int64_t index, std::optional<std::string_view> value = {},
                    bool blankOnly = false);

template <typename C>
int64_t SafeUBound(const C& list) {
  return static_cast<int64_t>(std::size(list)) - 1;
}

// Sizes out to the product of (upper bound + 1) over the source's dimensions (no dimensions: 1 element)
// and fills it with fill.
void SizeFlatArray(std::span<const int64_t> upperBounds, std::vector<int32_t>& out, int32_t fill);

// Sorts list[low..high] ascending in place (values by value, texts by character code).
template <typename T>
void QuickSort(std::vector<T>& list, int64_t low, int64_t high) {
  if (list.empty() || low < 0 || high >= static_cast<int64_t>(list.size()) || low >= high) return;
  // The pivot index (low + high) / 2, a half going to the even neighbour.
  int64_t s = low + high;
  int64_t mid = s / 2;
  if (s % 2 != 0 && mid % 2 != 0) ++mid;
  T pivot = list[static_cast<size_t>(mid)];
  int64_t i = low, j = high;
  do {
    while (list[static_cast<size_t>(i)] < pivot) ++i;
    while (pivot < list[static_cast<size_t>(j)]) --j;
    if (i <= j) {
      std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
      ++i;
      --j;
    }
  } while (i <= j);
  if (low < j) QuickSort(list, low, j);
  if (i < high) QuickSort(list, i, high);
}

}  // namespace velunor
