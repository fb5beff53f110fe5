/*
 * Parses JSON text into a tree of Json values by recursive descent and reads members back with
 * defaults. ParseJson runs one Parser over the text: Value chooses by the first character and
 * calls itself for nested arrays and objects, all methods sharing the offset i. A syntax error
 * throws with that offset, so the caller gets no partial tree.
 */
#include "json.h"

#include <cstdlib>

#include "foundation/error.h"

namespace probe {

namespace {

// s is a view, so the text must outlive the parser.
struct Parser {
  std::string_view s;
  size_t i = 0;

  [[noreturn]] void Fail(const std::string& what) {
    throw velunor::Error(velunor::err::kBadFormat, "JSON: " + what + " at offset " + std::to_string(i), "ParseJson");
  }
  void Space() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  }
  // Blanks are skipped even when c is not found, so i may move on a false result.
  bool Take(char c) {
    Space();
    if (i < s.size() && s[i] == c) {
      ++i;
      return true;
    }
    return false;
  }
  void Expect(char c) {
    if (!Take(c)) Fail(std::string("expected '") + c + "'");
  }
  std::string String() {
    Expect('"');
    std::string out;
    while (true) {
      if (i >= s.size()) Fail("unterminated string");
      const char c = s[i++];
      if (c == '"') return out;
      // Other bytes are copied unchanged, so UTF-8 in the text passes through.
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i >= s.size()) Fail("unterminated escape");
      const char e = s[i++];
      switch (e) {
        case '"': case '\\': case '/': out += e; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          if (i + 4 > s.size()) Fail("short \\u escape");
          const unsigned cp = static_cast<unsigned>(std::strtoul(std::string(s.substr(i, 4)).c_str(), nullptr, 16));
          i += 4;
          // The code point is written as UTF-8 in one or two bytes: 0xE9 gives 0xC0 | 3 = 0xC3,
          // then 0x80 | 0x29 = 0xA9.
          if (cp < 0x80) out += static_cast<char>(cp);
          else if (cp < 0x800) out += static_cast<char>(0xC0 | (cp >> 6)), out += static_cast<char>(0x80 | (cp & 0x3F));
          else Fail("\\u escape above 0x7FF");
          break;
        }
        default: Fail("bad escape");
      }
    }
  }
  Json Value(int depth) {
    // Value recurses for each level, so this limit bounds the stack that nested input can use.
    if (depth > 64) Fail("nesting too deep");
    Space();
    if (i >= s.size()) Fail("unexpected end");
    Json v;
    const char c = s[i];
    if (c == '{') {
      ++i;
      v.kind = Json::kObject;
      // The empty object is handled first because the loop requires a member, which also makes a
      // comma before the closing brace an error.
      if (Take('}')) return v;
      do {
        Space();
        const std::string key = String();
        Expect(':');
        // A repeated key overwrites the earlier value, so the last one wins.
        v.members[key] = Value(depth + 1);
      } while (Take(','));
      Expect('}');
    } else if (c == '[') {
      ++i;
      v.kind = Json::kArray;
      if (Take(']')) return v;
      do v.items.push_back(Value(depth + 1));
      while (Take(','));
      Expect(']');
    } else if (c == '"') {
      v.kind = Json::kString;
      v.text = String();
    } else if (s.substr(i, 4) == "true") {
      i += 4, v.kind = Json::kBool, v.boolean = true;
    } else if (s.substr(i, 5) == "false") {
      i += 5, v.kind = Json::kBool;
    } else if (s.substr(i, 4) == "null") {
      i += 4;
    } else {
      // strtod needs a terminated string, which a view does not promise, so up to 64 characters
      // are copied. The end pointer then tells how far to advance.
      const std::string rest(s.substr(i, 64));
      char* end = nullptr;
      v.number = std::strtod(rest.c_str(), &end);
      if (end == rest.c_str()) Fail("unexpected character");
      i += static_cast<size_t>(end - rest.c_str());
      v.kind = Json::kNumber;
    }
    return v;
  }
};

}  // namespace

// A missing key gives a shared null value, so lookups can be chained without testing each step.
const Json& Json::operator[](const std::string& key) const {
  static const Json null;
  auto it = members.find(key);
  return it == members.end() ? null : it->second;
}

// A bool counts as 1 or 0; text such as "5" is not converted and gives def.
double Json::Num(const std::string& key, double def) const {
  const Json& v = (*this)[key];
  return v.kind == kNumber ? v.number : v.kind == kBool ? (v.boolean ? 1 : 0) : def;
}

std::string Json::Str(const std::string& key, const std::string& def) const {
  const Json& v = (*this)[key];
  if (v.kind == kString) return v.text;
  // The fraction is dropped, so 2.9 reads as "2".
  if (v.kind == kNumber) return std::to_string(static_cast<long long>(v.number));
  return def;
}

bool Json::Bool(const std::string& key, bool def) const {
  const Json& v = (*this)[key];
  return v.kind == kBool ? v.boolean : v.kind == kNumber ? v.number != 0 : def;
}

Json ParseJson(std::string_view text) {
  Parser p{text};
  Json v = p.Value(0);
  p.Space();
  // Only blanks may follow the value: "1 2" fails here.
  if (p.i != text.size()) p.Fail("trailing text");
  return v;
}

}  // namespace probe
