// Kontakt XML text: names and values from other formats are escaped where written and decoded where read,
// and what is written parses as XML.
#include <gtest/gtest.h>

#include <fstream>

#include "formats/soft/kontakt_text.h"
#include "foundation/log.h"
#include "support/test_support.h"

namespace {

using namespace velunor;
namespace ts = testsupport;

TEST(KontaktText, ValuesAreEscapedAndDecoded) {
  // Holds an ampersand, double quotes and angle brackets, which would break the attribute or the
  // tag if written raw.
  const std::string hostile = "Kick & \"Snare\" <1>";
  std::string text = "<NiSS_Zone index=\"0\">\r";
  AddXMLValue(text, "name", hostile);
  // A decimal comma goes in and a point is read back, so number text does not survive unchanged
  // the way the name does.
  AddXMLValue(text, "volume", "0,5");
  text += "</NiSS_Zone>\r";
  EXPECT_EQ(GetXMLValue(text, 0, "name", true), hostile);
  EXPECT_EQ(GetXMLValue(text, 0, "volume", true), "0.5");
  std::vector<std::string> names, values;
  GetXMLValueList(text, 0, names, values);
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0], hostile);
  // The list holds decoded text, so a raw ampersand can be added here. Rebuilding must escape the
  // value exactly once, or the next read would not give the same string.
  values[0] += " & more";
  SetXMLValueList(text, 0, names, values);
  EXPECT_EQ(GetXMLValue(text, 0, "name", true), hostile + " & more");

  const ts::TempDir dir;
  const std::string file = (dir / "zone.xml").string();
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before Python opens it. Binary mode keeps the line ends as they are.
  std::ofstream(file, std::ios::binary) << text;
  const auto r = ts::Run({"python3", "-c",
                          "import sys, xml.etree.ElementTree as E; r = E.parse(sys.argv[1]).getroot(); "
                          "print([v.get('value') for v in r])",
                          file});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Python prints the list with each string quoted. As this value has double quotes but no single
  // ones, it is wrapped in single quotes and its own quotes appear without backslashes.
  EXPECT_NE(r.out.find("Kick & \"Snare\" <1> & more"), std::string::npos) << r.out;
  // Decoding is a single pass: "&amp;lt;" becomes "&lt;" and not "<". An unknown entity stays as
  // written.
  EXPECT_EQ(UnescapeXMLText("&amp;lt; &apos;&bogus;"), "&lt; '&bogus;");
}

TEST(KontaktText, ElementListItemsEndBehindTheirClosingTag) {
  for (const std::string child : {"NiSS_Group", "NiSS_Zone"}) {
    const std::string text = "<L>\r<" + child + " index=\"0\">a</" + child + ">\r<" + child + " index=\"1\">b</" +
                             child + ">\r</L>";
    std::vector<std::string> items;
    size_t start = 0, length = 0;
    GetXMLElementList(text, "L", child, items, start, length);
    ASSERT_EQ(items.size(), 2u) << child;
    // An item runs from its start tag through the line break behind its closing tag. The length
    // covers the whole list element, here the full text.
    EXPECT_EQ(items[1], "<" + child + " index=\"1\">b</" + child + ">\r");
    EXPECT_EQ(length, text.size());
  }
}

// A value entry whose value is empty stays an entry through read and rebuild when the caller keeps the
// entry marks; without them it becomes a plain tag line, as the two lists alone say.
TEST(KontaktText, AnEmptyValueEntryStaysAnEntryThroughTheRebuild) {
  const std::string original = "<Zone index=\"2\">\r<V name=\"a\" value=\"1\"/>\r<V name=\"b\" value=\"\"/>\r"
                               "<ModTable>\r</ModTable>\r</Zone>\r";
  std::string text = original;
  std::vector<std::string> names, values;
  std::vector<bool> entries;
  GetXMLValueList(text, 0, names, values, &entries);
  // Nested tags share the list with the values: ModTable and its closing tag are names whose entry
  // mark is false. This order is what lets the rebuild put them back in place.
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "ModTable", "/ModTable"}));
  EXPECT_EQ(entries, (std::vector<bool>{true, true, false, false}));
  SetXMLValueList(text, 0, names, values, &entries);
  // The rebuild writes its own line break after the closing tag, in front of the one already
  // there, hence two at the end. It also puts a blank before "/>".
  EXPECT_EQ(text, "<Zone index=\"2\">\r<V name=\"a\" value=\"1\" />\r<V name=\"b\" value=\"\" />\r<ModTable>\r"
                  "</ModTable>\r</Zone>\r\r");  // what followed the old closing tag stays
  GetXMLValueList(text, 0, names, values, &entries);
  EXPECT_EQ(values[1], "");
  EXPECT_TRUE(entries[1]);
}

TEST(KontaktText, StartTagsByKind) {
  struct Case {
    int32_t index;
    const char* attr;
    const char* version;
    int32_t kind;
    const char* line;
  };
  // The kind selects what the attribute text becomes: a name for 1 and 2, groupIdx for 3, type for
  // 4 and 6, nothing for 5 and 7. Kinds 4 and 6 also drop the index, as a negative index does, and
  // empty texts write no attribute.
  const Case cases[] = {
      {0, "Group 1", "2", 1, "<NiSS_Group index=\"0\" name=\"Group 1\" version=\"2\">\r"},
      {3, "Bass & Co", "", 2, "<NiSS_Group index=\"3\" name=\"Bass &amp; Co\">\r"},
      {1, "x", "1", 5, "<NiSS_Group index=\"1\" version=\"1\">\r"},
      {1, "x", "", 7, "<NiSS_Group index=\"1\">\r"},
      {1, "lfo", "0.3", 4, "<NiSS_Group type=\"lfo\" version=\"0.3\">\r"},
      {1, "lfo", "", 6, "<NiSS_Group type=\"lfo\">\r"},
      {2, "5", "", 3, "<NiSS_Group index=\"2\" groupIdx=\"5\">\r"},
      {-1, "", "0.0", 3, "<NiSS_Group version=\"0.0\">\r"},
      {4, "", "", 1, "<NiSS_Group index=\"4\">\r"},
  };
  for (const Case& c : cases) {
    // The prefix shows that the tag is appended and earlier text kept.
    std::string text = "before";
    AddXMLStartTag(text, "NiSS_Group", c.index, c.attr, c.version, c.kind);
    EXPECT_EQ(text, std::string("before") + c.line) << c.kind << " " << c.attr;
  }
}

TEST(KontaktText, TagTextElementsQuotedStringsAndBlockLengths) {
  const std::string text = "<Groups>\r<G a=\"1\" b=\"\">x<Self v=\"2\"/></G>\r</Groups>";
  const size_t g = text.find("<G "), self = text.find("<Self");
  EXPECT_EQ(GetXMLTagText(text, g), "G a=\"1\" b=\"\"");
  // Position 1 is inside the tag rather than on its "<", which gives an empty result.
  EXPECT_EQ(GetXMLTagText(text, 1), "");
  EXPECT_EQ(GetNextQuotedString(text, g), "1");
  EXPECT_EQ(GetNextQuotedString(text, text.find("b=")), "");
  EXPECT_EQ(GetNextQuotedString("no quotes", 0), "");
  // The element text stops just before its own closing tag: "</G>" is missing here, and
  // "</Groups>" is missing below. GetXMLElementBlock is the one that includes it.
  EXPECT_EQ(GetXMLElement(text, g), "<G a=\"1\" b=\"\">x<Self v=\"2\"/>");
  EXPECT_EQ(GetXMLElement(text, 0), "<Groups>\r<G a=\"1\" b=\"\">x<Self v=\"2\"/></G>\r");
  // A self-closing block ends with its "/>"; one with a closing tag takes the line break behind it.
  EXPECT_EQ(GetXMLElementLength(text, self, "Self"), std::string("<Self v=\"2\"/>").size());
  EXPECT_EQ(GetXMLElementBlock(text, g, "G"), "<G a=\"1\" b=\"\">x<Self v=\"2\"/></G>\r");
  EXPECT_EQ(GetXMLElementLength(text, g, "Missing"), 0u);

  // The log is read back below, so the temporary home has to be in place before the call that
  // writes to it.
  const ts::ScopedHome home;
  // Without a closing tag there is no element to return: the result is empty and the tag name goes
  // to the log.
  EXPECT_EQ(GetXMLElement("<Zone index=\"1\"><V/>", 0), "");
  EXPECT_NE(ts::ReadText(LogPath()).find("\t\t\tBlank chunk: Zone"), std::string::npos);
}

}  // namespace
