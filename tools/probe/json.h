// A small JSON reader for the probe's script inputs: objects, arrays, strings (with \" \\ \/ \b \f \n \r \t
// and \uXXXX escapes for code points below 0x800), numbers, true, false and null. A malformed text throws
// velunor::Error (format) with the offset.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace probe {

struct Json {
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  std::map<std::string, Json> members;

  bool Has(const std::string& key) const { return kind == kObject && members.count(key) != 0; }
  // The member, or a null value when absent.
  const Json& operator[](const std::string& key) const;
  // Typed reads with a default for an absent or null member.
  double Num(const std::string& key, double def) const;
  std::string Str(const std::string& key, const std::string& def) const;
  bool Bool(const std::string& key, bool def) const;
};

Json ParseJson(std::string_view text);

}  // namespace probe
