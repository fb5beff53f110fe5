// Kontakt files: texts packed by a Python writer load, what is saved inflates (in Python) to the text up to
// its end tag plus one NUL, a text without the end tag is refused with the file left as it was, and a text
// longer than the first read buffer still loads.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "formats/soft/kontakt_xml.h"
#include "support/test_support.h"

namespace {

using namespace velunor;
namespace ts = testsupport;

std::string Py() { return (ts::FixturesDir() / "durnix_kontakt.py").string(); }

void WriteText(const ts::fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

std::string ReadText(const ts::fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Pack(const ts::TempDir& dir, const std::string& name, const std::string& text) {
  WriteText(dir / "in.txt", text);
  const std::string file = (dir / name).string();
  const auto r = ts::Run({"python3", Py(), "write", file, (dir / "in.txt").string(), "7FA89012", "le"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return file;
}

TEST(KontaktXml, LoadAndSaveThroughAPythonPacker) {
  const ts::TempDir dir;
  const std::string body = "<?xml version=\"1.0\"?><NiSS_Program><V name=\"n\" value=\"a &amp; b\"/></NiSS_Program>";
  const std::string nki = Pack(dir, "inst.nki", body);
  ASSERT_EQ(LoadKontaktXML(nki).substr(0, body.size()), body);

  ASSERT_EQ(SaveKontaktXML(nki, body + "\r\ntrailing junk"), 0);
  const auto r = ts::Run({"python3", Py(), "read", nki, (dir / "out.txt").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadText(dir / "out.txt"), body + std::string(1, '\0'));

  const std::string before = ReadText(nki);
  EXPECT_NE(SaveKontaktXML(nki, "<NiSS_Program><V name=\"n\" value=\"x\"/>"), 0);
  EXPECT_EQ(ReadText(nki), before);
  std::error_code ec;
  for (const auto& entry : ts::fs::directory_iterator(dir.path(), ec))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST(KontaktXml, TextLongerThanTheFirstBufferLoads) {
  const ts::TempDir dir;
  std::string body = "<NiSS_Program>";
  const std::string zone = "<NiSS_Zone index=\"0\"><V name=\"sampleName\" value=\"Piano C3.wav\"/></NiSS_Zone>\r";
  while (body.size() < 12'000'000) body += zone;
  body += "</NiSS_Program>";
  const std::string nki = Pack(dir, "big.nki", body);
  const std::string text = LoadKontaktXML(nki);
  EXPECT_EQ(text.size() >= body.size() ? text.substr(0, body.size()) == body : false, true) << text.size();
}

// The older container (a 170-byte head and a zlib stream, written here by Python) loads when the native
// reader does not know it; a damaged stream gives the empty text.
TEST(KontaktXml, TheOlderContainerLoads) {
  const ts::TempDir dir;
  const std::string body = "<NiSS_Program><V name=\"n\" value=\"old\"/></NiSS_Program>";
  WriteText(dir / "in.txt", body);
  const std::string old = (dir / "old.nki").string(), broken = (dir / "broken.nki").string();
  const auto r = ts::Run({"python3", "-c",
                          "import sys, zlib\n"
                          "text = open(sys.argv[1], 'rb').read()\n"
                          "head = bytes(range(170))\n"
                          "data = zlib.compress(text)\n"
                          "open(sys.argv[2], 'wb').write(head + data)\n"
                          "open(sys.argv[3], 'wb').write(head + data[:len(data) // 2])\n",
                          (dir / "in.txt").string(), old, broken});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(LoadKontaktXML(old), body);
  EXPECT_EQ(LoadKontaktXML(broken), "");
}


}  // namespace
