/*
 * Edits XML as plain text by searching for tags and quotes, so an element is known only by its
 * start offset and the first closing tag of its name. Nested elements of the same name are thus
 * not told apart. Values pass through the escape and unescape pair on the way out and in, while
 * tag texts are copied as written. GetXMLValueList and SetXMLValueList form a pair: the first
 * flattens an element into lines, the second writes those lines back in the same order. Any edit
 * shifts the offsets behind it.
 */
#include "formats/soft/kontakt_text.h"

#include <algorithm>
#include <cmath>
#include <charconv>

#include "foundation/log.h"
#include "foundation/text.h"

namespace velunor {

namespace {

constexpr char kCR = '\r';

// The text between the first double quote at or behind from and the next one; npos-safe.
std::string QuotedAfter(const std::string& text, size_t from, size_t* end = nullptr) {
  const size_t q1 = text.find('"', from);
  if (q1 == std::string::npos) return {};
  const size_t q2 = text.find('"', q1 + 1);
  if (q2 == std::string::npos) return {};
  // Set only when both quotes are found; otherwise the caller's value stays, which GetXMLValueList
  // depends on to keep moving.
  if (end) *end = q2 + 1;
  return text.substr(q1 + 1, q2 - q1 - 1);
}

// The tag text of the element at start (between "<" and ">") and its name (up to the first blank).
bool TagAt(const std::string& text, size_t start, std::string& tagText, std::string& tagName) {
  if (start >= text.size() || text[start] != '<' || text.find('>', start) == std::string::npos) return false;
  tagText = GetXMLTagText(text, start);
  tagName = tagText.substr(0, tagText.find(' '));
  while (!tagName.empty() && tagName.back() == ' ') tagName.pop_back();
  // Drops the slash of a self-closing tag, so that SetXMLValueList can write the same text as an
  // opening tag and put lines and a closing tag behind it.
  if (!tagText.empty() && tagText.back() == '/') tagText.pop_back();
  return true;
}

// The end (one past) of the element at start: through its closing tag, or its own ">" when it closes
// itself; npos when it has no end.
size_t ElementEnd(const std::string& text, size_t start, const std::string& tagName) {
  const size_t close = text.find('>', start);
  if (close == std::string::npos) return std::string::npos;
  if (close > start && text[close - 1] == '/') return close + 1;
  const std::string closing = "</" + tagName + ">";
  const size_t at = text.find(closing, start);
  return at == std::string::npos ? std::string::npos : at + closing.size();
}

}  // namespace

std::string EscapeXMLText(std::string_view text) {
  static constexpr CharEscape kEntities[] = {{'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}};
  std::string out;
  out.reserve(text.size());
  AppendEscaped(out, text, kEntities);
  return out;
}

// Decodes in a single pass, so a decoded "&" never starts another entity: "&amp;lt;" gives "&lt;"
// and not "<". An "&" that starts none of the five entities is copied unchanged.
std::string UnescapeXMLText(std::string_view text) {
  if (text.find('&') == std::string_view::npos) return std::string(text);
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    bool done = false;
    if (text[i] == '&')
      for (const auto& [entity, c] : kEntities)
        if (text.substr(i, entity.size()) == entity) {
          out.push_back(c);
          i += entity.size() - 1;
          done = true;
          break;
        }
    if (!done) out.push_back(text[i]);
  }
  return out;
}

std::string GetXMLValue(const std::string& text, size_t start, std::string_view name, bool asEntry) {
  std::string search;
  if (asEntry) {
    // The name goes into the search as given, so it must be spelled as in the file, entities
    // included, and the entry must have exactly this spacing and attribute order.
    search = "V name=\"" + std::string(name) + "\" value=";
  } else {
    search = std::string(name);
    if (search.empty() || search.back() != '=') search += '=';
  }
  const size_t at = text.find(search, start);
  if (at == std::string::npos) return {};
  return UnescapeXMLText(QuotedAfter(text, at + search.size()));
}

std::string GetQuotedValue(const std::string& text, std::string_view key, size_t& start, bool keep) {
  const size_t at = key.empty() ? std::string::npos : text.find(key, std::min(start, text.size()));
  // Repeated calls with the same start step from one occurrence to the next. A hit gives at least
  // 1, so 0 means that no further key was found; a loop must stop there or it begins again at the
  // top.
  if (!keep) start = at == std::string::npos ? 0 : at + 1;
  if (at == std::string::npos) return {};
  return QuotedAfter(text, at + key.size());
}

void GetXMLElementList(const std::string& text, std::string_view listTag, std::string_view childTag,
                       std::vector<std::string>& items, size_t& blockStart, size_t& blockLength) {
  items.clear();
  blockLength = 0;
  const std::string open = "<" + std::string(listTag) + ">";
  const std::string close = "</" + std::string(listTag) + ">";
  blockStart = text.find(open);
  if (blockStart == std::string::npos) return;
  const size_t contentEnd = text.find(close, blockStart + open.size());
  if (contentEnd == std::string::npos) {
    blockStart = std::string::npos;
    return;
  }
  blockLength = contentEnd + close.size() - blockStart;
  // The blank keeps a child tag from matching a longer tag name that begins the same way. It also
  // means that a child without attributes is not listed.
  const std::string childOpen = "<" + std::string(childTag) + " ";
  const std::string childClose = "</" + std::string(childTag) + ">";
  size_t pos = blockStart + open.size();
  while ((pos = text.find(childOpen, pos)) != std::string::npos && pos < contentEnd) {
    const size_t end = text.find(childClose, pos);
    // A child whose closing tag is missing or lies behind the list's end stops the scan; the items
    // found before it are kept.
    if (end == std::string::npos || end >= contentEnd) break;
    // The closing tag and the line break behind it.
    const size_t stop = std::min(end + childClose.size() + 1, contentEnd);
    items.push_back(text.substr(pos, stop - pos));
    pos = stop;
  }
}

// Flattens all levels into one list. The closing tag of a nested child becomes a line of its own,
// its name starting with "/", and SetXMLValueList turns it back into a closing tag. Character data
// between tags is not recorded and is lost in a rebuild. A self-closing element gives empty lists,
// as its end lies before the next tag.
void GetXMLValueList(const std::string& text, size_t start, std::vector<std::string>& names,
                     std::vector<std::string>& values, std::vector<bool>* entries) {
  names.clear();
  values.clear();
  if (entries) entries->clear();
  std::string tagText, tagName;
  if (!TagAt(text, start, tagText, tagName)) return;
  const size_t end = ElementEnd(text, start, tagName);
  const size_t stop = end == std::string::npos ? text.size() : end;
  const std::string ownClose = "/" + tagName;
  size_t pos = text.find('<', start + 1);
  while (pos != std::string::npos && pos < stop) {
    if (text.compare(pos, 3, "<V ") == 0) {
      // An entry without its quotes still moves the scan on.
      size_t after = pos + 1;
      // Goes by position, not by attribute name: the first quoted text is taken as the name and
      // the second as the value.
      std::string name = QuotedAfter(text, pos, &after);
      std::string value = QuotedAfter(text, after, &after);
      names.push_back(UnescapeXMLText(name));
      values.push_back(UnescapeXMLText(value));
      if (entries) entries->push_back(true);
      pos = text.find('<', after);
      continue;
    }
    const size_t close = text.find('>', pos);
    if (close == std::string::npos) break;
    std::string inner = text.substr(pos + 1, close - pos - 1);
    if (inner == ownClose) break;
    // Stored without decoding, since SetXMLValueList writes tag lines without escaping; value
    // entries are decoded here and escaped there.
    names.push_back(std::move(inner));
    values.emplace_back();
    if (entries) entries->push_back(false);
    pos = text.find('<', pos + 1);
  }
}

void SetXMLValueList(std::string& text, size_t start, const std::vector<std::string>& names,
                     const std::vector<std::string>& values, const std::vector<bool>* entries) {
  std::string tagText, tagName;
  if (!TagAt(text, start, tagText, tagName)) return;
  const size_t end = ElementEnd(text, start, tagName);
  // An element without an end is left alone, because the range to replace is unknown;
  // GetXMLValueList still reads such an element up to the end of the text.
  if (end == std::string::npos) return;
  std::string rebuilt = "<" + tagText + ">" + kCR;
  for (size_t i = 0; i < names.size(); ++i) {
    // A values list shorter than names counts as empty values for the rest, which then become
    // plain tags unless entries marks them.
    const std::string value = i < values.size() ? values[i] : std::string();
    const bool entry = !value.empty() || (entries && i < entries->size() && (*entries)[i]);
    if (entry)
      rebuilt += "<V name=\"" + EscapeXMLText(names[i]) + "\" value=\"" + EscapeXMLText(value) + "\" />";
    else
      rebuilt += "<" + names[i] + ">";
    rebuilt += kCR;
  }
  rebuilt += "</" + tagName + ">" + kCR;
  text.replace(start, end - start, rebuilt);
}

void AddXMLValue(std::string& text, std::string_view name, std::string_view value) {
  std::string v(value);
  // Turns a decimal comma into a point, "0,5" into "0.5", but applies to every comma, so text
  // values lose theirs too.
  std::replace(v.begin(), v.end(), ',', '.');
  text += "<V name=\"" + EscapeXMLText(name) + "\" value=\"" + EscapeXMLText(v) + "\"/>" + kCR;
}

std::string GetNextQuotedString(const std::string& text, size_t start) { return QuotedAfter(text, start); }

std::string GetXMLTagText(const std::string& text, size_t start) {
  if (start >= text.size() || text[start] != '<') return {};
  // The first ">" ends the tag even inside quotes, so attribute values must carry it as an entity.
  const size_t close = text.find('>', start);
  if (close == std::string::npos) return {};
  return text.substr(start + 1, close - start - 1);
}

std::string GetXMLElement(const std::string& text, size_t start) {
  // The name ends at the first blank (or at the ">" of a tag without attributes).
  const std::string tagText = GetXMLTagText(text, start);
  const std::string name = tagText.substr(0, tagText.find(' '));
  // An empty name skips the search and ends in the log branch, so a start outside the text never
  // reaches the substr below. A self-closing element without a later closing tag of its name ends
  // there too.
  const size_t at = name.empty() ? std::string::npos : text.find("</" + name + ">", start);
  if (at == std::string::npos) {
    WriteLog("Blank chunk: " + name, true);
    return {};
  }
  return text.substr(start, at - start);
}

void AddXMLStartTag(std::string& text, std::string_view tag, int32_t index, std::string_view attrValue,
                    std::string_view version, int32_t kind) {
  const std::string indexAttr = index >= 0 ? " index=\"" + std::to_string(index) + "\"" : std::string();
  const std::string quoted = "\"" + EscapeXMLText(attrValue) + "\"";
  text += "<" + std::string(tag);
  // The test for an empty attrValue comes first, so kinds 4 and 6 without a value get the index
  // attribute and no empty type. Index 3 with "Lead" and kind 1 gives index="3" name="Lead".
  if (attrValue.empty() || kind == 5 || kind == 7) text += indexAttr;
  else if (kind == 1 || kind == 2) text += indexAttr + " name=" + quoted;
  else if (kind == 4 || kind == 6) text += " type=" + quoted;
  else text += indexAttr + " groupIdx=" + quoted;
  if (!version.empty()) text += " version=\"" + EscapeXMLText(version) + "\"";
  text += ">";
  text += kCR;
}

void InsertXMLElement(std::string& text, std::string_view tag, const std::vector<std::string>& lines, size_t pos) {
  std::string block = "<" + std::string(tag) + ">" + kCR;
  // Lines go in as they are, without escaping, so they must be finished markup.
  for (const std::string& line : lines) block += line + kCR;
  block += "</" + std::string(tag) + ">" + kCR;
  // A pos behind the end, npos included, appends the block.
  text.insert(std::min(pos, text.size()), block);
}

namespace {

// Does not check that an element of this tag begins at start; the caller must pass such a
// position.
size_t BlockLength(const std::string& text, size_t start, std::string_view tag) {
  if (start >= text.size()) return 0;
  const size_t close = text.find('>', start);
  if (close == std::string::npos) return 0;
  if (close > start && text[close - 1] == '/') return close + 1 - start;
  const std::string closing = "</" + std::string(tag) + ">";
  const size_t at = text.find(closing, start);
  if (at == std::string::npos) return 0;
  // Counts the character behind the closing tag only if there is one. From start 10, with a
  // closing tag of 7 characters at 50, the length is 48, or 47 when the text ends at 57.
  return std::min(at + closing.size() + 1, text.size()) - start;
}

}  // namespace

std::string GetXMLElementBlock(const std::string& text, size_t start, std::string_view tag) {
  // The clamp matters because substr throws for a position behind the end; with it, such a start
  // gives "".
  return text.substr(std::min(start, text.size()), BlockLength(text, start, tag));
}

size_t GetXMLElementLength(const std::string& text, size_t start, std::string_view tag) {
  return BlockLength(text, start, tag);
}

bool ReplaceXMLElement(std::string& text, size_t pos, std::string_view tag, std::string_view newText) {
  const size_t n = BlockLength(text, pos, tag);
  if (n == 0) return false;
  // The old block includes the line break behind a closing tag but not the one behind a
  // self-closing tag, so newText must bring its own line break in the first case only.
  text.replace(pos, n, newText);
  return true;
}

std::string FormatXMLNumber(double value) {
  if (!std::isfinite(value)) return "0";
  // The largest double takes 309 digits, and a sign, the point and six decimals bring it to 317
  // characters, so the conversion always fits.
  char buf[400];
  // to_chars ignores the locale: the decimal point is always ".".
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
  std::string s(buf, r.ptr);
  while (!s.empty() && s.back() == '0') s.pop_back();
  // Six decimals are always written, so the zeros stripped above end at the point at the latest
  // and 1010 keeps its last 0.
  if (!s.empty() && s.back() == '.') s.pop_back();
  // A tiny negative value such as -0.0000001 is rounded to "-0.000000" and stripped to "-0".
  if (s == "-0") s = "0";
  return s;
}

}  // namespace velunor
