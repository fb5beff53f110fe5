// The Kontakt bulk tools on instruments packed by a Python writer: the template's block reaches the other
// files (and not the template), only the cc 1 to volume modulator has its table turned round, always with a
// decimal point, every file written parses as XML; and sample references of maps and kits.
#include <gtest/gtest.h>

#include <clocale>
#include <fstream>

#include "formats/soft/kontakt_tools.h"
#include "formats/soft/kontakt_xml.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "support/test_support.h"

namespace {

using namespace velunor;
namespace ts = testsupport;

std::string Pack(const ts::TempDir& dir, const std::string& name, const std::string& text) {
  // in.txt is reused by later calls in the same folder. That works because the stream closes at
  // the end of this statement and the packer has finished before Pack returns.
  std::ofstream(dir / "in.txt", std::ios::binary) << text;
  const std::string file = (dir / name).string();
  const auto r = ts::Run({"python3", (ts::FixturesDir() / "durnix_kontakt.py").string(), "write", file,
                          (dir / "in.txt").string(), "7FA89012", "le"});
  // An ASSERT would not compile in a function that returns a value, so a failed pack is only
  // recorded and the test goes on with the file name.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return file;
}

// Inflates the file in Python and parses it with xml.etree; the values of every <V> entry, one a line.
std::string ParsedValues(const ts::TempDir& dir, const std::string& file) {
  // Overwritten by each call, so the values are read from it before the next file is inflated.
  const std::string out = (dir / "parsed.txt").string();
  const auto inflate = ts::Run({"python3", (ts::FixturesDir() / "durnix_kontakt.py").string(), "read", file, out});
  EXPECT_EQ(inflate.exitCode, 0) << inflate.err;
  const auto r = ts::Run({"python3", "-c",
                          "import sys, xml.etree.ElementTree as E\n"
                          "t = open(sys.argv[1], 'rb').read().rstrip(b'\\0').replace(b'\\r', b'\\n')\n"
                          "r = E.fromstring(t)\n"
                          "print('\\n'.join(v.get('name') + '=' + v.get('value') for v in r.iter('V')))",
                          out});
  EXPECT_EQ(r.exitCode, 0) << file << ": " << r.err;
  return r.out;
}

// The envelope text goes into the attack value and mods is inserted unescaped before the closing
// tag, so it must already be well-formed XML. The name is given with its entity, and the parser
// returns it as "Bass & Drums".
std::string Program(const std::string& envelope, const std::string& mods) {
  return "<NiSS_Program version=\"1\">\r<V name=\"name\" value=\"Bass &amp; Drums\"/>\r<Envelope version=\"2\">\r"
         "<V name=\"attack\" value=\"" + envelope + "\"/>\r</Envelope>\r" + mods + "</NiSS_Program>";
}

// Target and source are fixed to volume and midiCC, so modulators built here differ only in index,
// controller number and first table value. The second value is fixed at 1, which turns to 0 when
// the table is inverted.
std::string ExtMod(int index, const std::string& cc, const std::string& t0) {
  return "<NiSS_ExtMod index=\"" + std::to_string(index) + "\">\r<V name=\"target\" value=\"volume\"/>\r"
         "<V name=\"source\" value=\"midiCC\"/>\r<V name=\"ccNumber\" value=\"" + cc + "\"/>\r<ModTable>\r"
         "<V name=\"t0\" value=\"" + t0 + "\"/>\r<V name=\"t1\" value=\"1\"/>\r</ModTable>\r</NiSS_ExtMod>\r";
}

TEST(KontaktTools, TemplateReachesTheOtherFiles) {
  const ts::ScopedHome home;
  const ts::TempDir dir;
  const std::string tmpl = Pack(dir, "template.nki", Program("5", ""));
  const std::string a = Pack(dir, "a.nki", Program("40", ""));
  const std::string b = Pack(dir, "b.NKI", Program("70", ""));
  // This program has no Envelope, so there is nothing to replace in it.
  const std::string none = Pack(dir, "none.nki", "<NiSS_Program version=\"1\">\r</NiSS_Program>");
  SaveOption("KontaktTemplateFile", tmpl, "Setup");
  SaveOption("KontaktParamName", "Envelope", "Setup");
  const std::string noneBefore = LoadKontaktXML(none);
  // Time and size are taken before the run, because equal content alone would not show whether the
  // template had been written again.
  const auto tmplTime = ts::fs::last_write_time(tmpl);
  const auto tmplSize = ts::fs::file_size(tmpl);
  // The template is put in the list on purpose, to check that it is passed over when it is among
  // the chosen files.
  std::vector<std::string> files{tmpl, a, b, none};
  BatchPrompter batch;
  PrompterAsker asker(batch);
  // Of four files only a and b count: the template is skipped and the last has no such element.
  // The list comes back empty, so a caller that still needs the names must keep a copy.
  EXPECT_EQ(ApplyKontaktTemplate(asker, files), 2);
  EXPECT_TRUE(files.empty());
  for (const std::string& f : {a, b, tmpl}) {
    const std::string values = ParsedValues(dir, f);
    EXPECT_NE(values.find("attack=5\n"), std::string::npos) << f << values;
    EXPECT_NE(values.find("name=Bass & Drums\n"), std::string::npos) << values;
  }
  EXPECT_EQ(LoadKontaktXML(none), noneBefore);  // no such element: left as it was
  EXPECT_EQ(ts::fs::last_write_time(tmpl), tmplTime);  // the template itself is not rewritten
  EXPECT_EQ(ts::fs::file_size(tmpl), tmplSize);
}

TEST(KontaktTools, ModWheelTurnsOnlyTheCc1VolumeTable) {
  const ts::ScopedHome home;
  const ts::TempDir dir;
  // The German locale uses a decimal comma, so number formatting that follows the locale would
  // write "0,75". If it is missing, setlocale returns null and leaves the locale alone, and the
  // test still runs to its end.
  const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  // Both modulators start with the same table and differ in controller number, so a change to the
  // second can only come from picking the wrong one.
  const std::string file = Pack(dir, "mods.nki", Program("1", ExtMod(0, "1", "0.25") + ExtMod(1, "2", "0.25")));
  const std::string plain = Pack(dir, "plain.nki", Program("1", ExtMod(0, "2", "0.5")));
  const std::string plainBefore = LoadKontaktXML(plain);
  std::vector<std::string> files{file, plain};
  BatchPrompter batch;
  PrompterAsker asker(batch);
  // The count is 2 although the plain file keeps its text, so here it does not tell how many files
  // were changed, unlike the result of ApplyKontaktTemplate.
  EXPECT_EQ(ConvertKontaktModWheels(asker, files), 2);
  // The locale belongs to the whole process. It is set back before the checks and the skip below,
  // so that later tests do not inherit it.
  std::setlocale(LC_ALL, "C");
  const std::string values = ParsedValues(dir, file);
  // The first modulator: 1 - 0.25 and 1 - 1; the second (cc 2) as it was.
  EXPECT_NE(values.find("t0=0.75\nt1=0\n"), std::string::npos) << values;
  EXPECT_NE(values.find("t0=0.25\nt1=1\n"), std::string::npos) << values;
  EXPECT_EQ(LoadKontaktXML(plain), plainBefore);
  // Skipping comes last, so the checks above have already run and can still fail. The skip only
  // reports that the decimal comma was not tried.
  if (!german) GTEST_SKIP() << "de_DE.UTF-8 is not installed (locales-all)";
}

// Every group's own element is replaced; a group without one is skipped, and the next group's is not
// replaced twice on its account.
TEST(KontaktTools, GroupScopeReplacesOnlyInsideEachGroup) {
  const ts::TempDir dir;
  auto group = [](int i, bool with) {
    return "<NiSS_Group index=\"" + std::to_string(i) + "\">\r" +
           (with ? "<SendLevels version=\"1\">\r<V name=\"s\" value=\"" + std::to_string(i) + "\"/>\r</SendLevels>\r"
                 : std::string()) +
           "</NiSS_Group>\r";
  };
  const std::string file = Pack(dir, "g.nki", "<NiSS_Program version=\"1\">\r<Groups>\r" + group(0, true) +
                                                 group(1, false) + group(2, true) + "</Groups>\r</NiSS_Program>");
  // The value 9 occurs in none of the groups, whose values are 0 and 2, so old and new blocks can
  // be told apart.
  const std::string block = "<SendLevels version=\"1\">\r<V name=\"s\" value=\"9\"/>\r</SendLevels>\r";
  // The last argument selects the scope: 2 works group by group, while the call with 1 at the end
  // of the test is not tied to groups.
  ASSERT_TRUE(ReplaceKontaktParameterBlock(file, "SendLevels", block, 2));
  const std::string text = LoadKontaktXML(file);
  EXPECT_EQ(text.find("value=\"0\""), std::string::npos);
  EXPECT_EQ(text.find("value=\"2\""), std::string::npos);
  const size_t g1 = text.find("<NiSS_Group index=\"1\">"), g2 = text.find("<NiSS_Group index=\"2\">");
  // Searching from group 1 and from group 2 must hit the same element. A block wrongly put into
  // group 1 would be found earlier and make the two differ.
  EXPECT_EQ(text.find("<SendLevels", g1), text.find("<SendLevels", g2));  // group 1 still has none
  // Exactly two entries are expected, one for group 0 and one for group 2, so a doubled or lost
  // block shows up here.
  EXPECT_EQ(ParsedValues(dir, file), "s=9\ns=9\n");
  EXPECT_FALSE(ReplaceKontaktParameterBlock(file, "Missing", block, 1));
}

TEST(KontaktTools, SampleReferences) {
  struct Case { const char *reference, *file, *path; };
  // A bare file name is looked for in a folder beside the kit, named after it plus " samples". A
  // path with a drive or a leading slash stays as it is, and "..\" climbs from the kit's folder,
  // so C:\Kits leads to C:\Drums.
  for (const Case& c : {Case{"snare.wav", "C:\\Kits\\Rock.kit", "C:\\Kits\\Rock samples\\snare.wav"},
                        Case{"D:\\Drums\\kick.wav", "C:\\Kits\\Rock.kit", "D:\\Drums\\kick.wav"},
                        Case{"..\\Drums\\kick.wav", "C:\\Kits\\Rock.kit", "C:\\Drums\\kick.wav"},
                        Case{"/srv/drums/kick.wav", "/home/u/Rock.kit", "/srv/drums/kick.wav"}})
    EXPECT_EQ(ResolveNISamplePath(c.reference, c.file), c.path) << c.reference;
}

}  // namespace
