// Kontakt XML text: names and values from other formats are escaped where written and decoded where read,
// and what is written parses as XML.
#include <gtest/gtest.h>

#include <fstream>

#include "formats/soft/kontakt_text.h"
#include "support/test_support.h"

namespace {

using namespace velunor;
namespace ts = testsupport;

TEST(KontaktText, ValuesAreEscapedAndDecoded) {
  const std::string hostile = "Kick & \"Snare\" <1>";
  std::string text = "<NiSS_Zone index=\"0\">\r";
  AddXMLValue(text, "name", hostile);
  AddXMLValue(text, "volume", "0,5");
  text += "</NiSS_Zone>\r";
  EXPECT_EQ(GetXMLValue(text, 0, "name", true), hostile);
  EXPECT_EQ(GetXMLValue(text, 0, "volume", true), "0.5");
  std::vector<std::string> names, values;
  GetXMLValueList(text, 0, names, values);
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0], hostile);
  values[0] += " & more";
  SetXMLValueList(text, 0, names, values);
  EXPECT_EQ(GetXMLValue(text, 0, "name", true), hostile + " & more");

  const ts::TempDir dir;
  const std::string file = (dir / "zone.xml").string();
  std::ofstream(file, std::ios::binary) << text;
  const auto r = ts::Run({"python3", "-c",
                          "import sys, xml.etree.ElementTree as E; r = E.parse(sys.argv[1]).getroot(); "
                          "print([v.get('value') for v in r])",
                          file});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Kick & \"Snare\" <1> & more"), std::string::npos) << r.out;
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
    EXPECT_EQ(items[1], "<" + child + " index=\"1\">b</" + child + ">\r");
    EXPECT_EQ(length, text.size());
  }
}

}  // namespace
