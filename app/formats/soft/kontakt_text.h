// Editing the XML text of Kontakt files without a document tree: finding value entries and attributes,
// cutting the child elements out of a list block, reading an element into name and value lists and
// rebuilding it from them, and writing new lines. Positions are 0-based offsets into the text;
// std::string::npos means "not found". Lines the routines write end with a carriage return alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velunor {

// Attribute values as these files store them: &, <, > and the double quote written as entities, and those
// (and &apos;) read back.
std::string EscapeXMLText(std::string_view text);
std::string UnescapeXMLText(std::string_view text);

// With asEntry, the value of the entry <V name="NAME" value="..."/>; without it, the quoted text after
// "NAME=" ("=" added unless name ends with it). Searched from start; "" when not found.
std::string GetXMLValue(const std::string& text, size_t start, std::string_view name, bool asEntry = false);

// The text between the double quote that follows the first key at or after start and the next double quote,
// as written (entities kept); "" when the key or its quotes are absent. Unless keep, start becomes one past
// the key's position (0 when the key is absent).
std::string GetQuotedValue(const std::string& text, std::string_view key, size_t& start, bool keep = false);

// The child elements "<childTag ..." ... "</childTag>" of the block "<listTag>" ... "</listTag>", each
// with the character behind its closing tag (its line break) when there is one. blockStart is the
// position of "<listTag>" (npos when the block is missing; items then stay empty), blockLength runs
// through the end of "</listTag>".
void GetXMLElementList(const std::string& text, std::string_view listTag, std::string_view childTag,
                       std::vector<std::string>& items, size_t& blockStart, size_t& blockLength);

// The element starting at start: each <V name="n" value="v"/> child gives n and v; any other child tag
// its text between "<" and ">" with the empty value. Ends at the element's own closing tag. The two lists
// cannot tell a value entry with an empty value from a plain tag: entries, when given, says which lines
// were value entries, so that SetXMLValueList writes such an entry back as one.
void GetXMLValueList(const std::string& text, size_t start, std::vector<std::string>& names,
                     std::vector<std::string>& values, std::vector<bool>* entries = nullptr);
// Rebuilds the element at start from the lists (an empty value writes the name as a tag of its own, unless
// entries marks the line as a value entry) in place of the old one; what followed its closing tag stays.
void SetXMLValueList(std::string& text, size_t start, const std::vector<std::string>& names,
                     const std::vector<std::string>& values, const std::vector<bool>* entries = nullptr);

// The text between the first double quote at or behind start and the next one ("" without both quotes).
std::string GetNextQuotedString(const std::string& text, size_t start);
// The text between the "<" at start and the first ">" behind it: the tag name with its attributes
// ("" when start is not a "<" or the tag has no end).
std::string GetXMLTagText(const std::string& text, size_t start);
// The element starting at start up to (not including) the first closing tag of its name behind start.
// Without such a closing tag the log gets "Blank chunk: " and the tag name, and the result is "".
std::string GetXMLElement(const std::string& text, size_t start);

// Appends <V name="NAME" value="VALUE"/> and a carriage return; "," in the value becomes "."; name and value
// are escaped. The readers above decode what they return, and SetXMLValueList escapes what it writes.
void AddXMLValue(std::string& text, std::string_view name, std::string_view value);
// Appends a start tag and a carriage return: "<TAG", the attributes kind and attrValue call for, the
// version attribute when version is given, ">". The index attribute (index="N") is written only for an index
// of 0 or more. An empty attrValue gives the index attribute alone; kind 1 or 2 the index and name="V";
// kind 5 or 7 the index alone; kind 4 or 6 type="V" alone; any other kind the index and groupIdx="V".
void AddXMLStartTag(std::string& text, std::string_view tag, int32_t index, std::string_view attrValue,
                    std::string_view version, int32_t kind);
// Inserts "<TAG>", each line, "</TAG>", each followed by a carriage return, at pos.
void InsertXMLElement(std::string& text, std::string_view tag, const std::vector<std::string>& lines, size_t pos);

// The block of the element "<TAG ..." at start: through its "/>" when it closes itself, else through the
// first "</TAG>" behind start and the one character (the line break) behind that. "" when it has no end.
std::string GetXMLElementBlock(const std::string& text, size_t start, std::string_view tag);
// Its length; 0 when the element has no end.
size_t GetXMLElementLength(const std::string& text, size_t start, std::string_view tag);
// Puts newText in place of that block; false (text unchanged) when the element has no end.
bool ReplaceXMLElement(std::string& text, size_t pos, std::string_view tag, std::string_view newText);

// A number as these files write it: no exponent, a decimal point, no trailing zeros ("1010", "-0.990099").
std::string FormatXMLNumber(double value);

}  // namespace velunor
