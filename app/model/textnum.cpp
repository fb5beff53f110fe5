/*
 * Reads numbers and truth words from setting texts. NumberPrefix decides how much of a text is a
 * number, and strtod converts just that part, so forms that strtod alone would take, such as
 * hexadecimal or "inf", are refused. ToNumber and ToTruth build on ParseNumber and throw where it
 * returns nothing.
 */
#include "model/textnum.h"

#include <cctype>
#include <cstdlib>

#include "foundation/error.h"
#include "foundation/paths.h"

namespace velunor::model {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Length of the number at the start of s (0 when there is none).
size_t NumberPrefix(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  }
  // Digits on either side of the point suffice, so "5." and ".5" are numbers but "-" and "." are
  // not.
  if (digits == 0) return 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    size_t expDigits = 0;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j, ++expDigits;
    // The exponent counts only when it has digits: in "3e" the number ends after the 3, so
    // LeadingNumber gives 3 and ParseNumber gives nothing.
    if (expDigits > 0) i = j;
  }
  return i;
}

}  // namespace

double LeadingNumber(std::string_view text) {
  std::string_view s = text;
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  const size_t n = NumberPrefix(s);
  if (n == 0) return 0;
  // The copy supplies the terminating zero that strtod needs and a string_view does not promise.
  return std::strtod(std::string(s.substr(0, n)).c_str(), nullptr);
}

std::optional<double> ParseNumber(std::string_view text) {
  const std::string_view s = Trim(text);
  const size_t n = NumberPrefix(s);
  if (n == 0 || n != s.size()) return std::nullopt;
  return std::strtod(std::string(s).c_str(), nullptr);
}

double ToNumber(std::string_view text, std::string_view what) {
  if (auto v = ParseNumber(text)) return *v;
  const std::string_view s = Trim(text);
  // Tried after the number reading, which cannot accept these words, so the order does not affect
  // the result.
  if (EqualNoCase(s, "true")) return -1;
  if (EqualNoCase(s, "false")) return 0;
  throw Error(kTypeMismatch, "Type mismatch: " + std::string(what) + " \"" + std::string(text) + "\" is not a number");
}

bool ToTruth(std::string_view text, std::string_view what) {
  const std::string_view s = Trim(text);
  if (EqualNoCase(s, "true")) return true;
  if (EqualNoCase(s, "false")) return false;
  if (auto v = ParseNumber(s)) return *v != 0;
  throw Error(kTypeMismatch,
              "Type mismatch: " + std::string(what) + " \"" + std::string(text) + "\" is not a truth value");
}

}  // namespace velunor::model
